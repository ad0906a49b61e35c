#include "jobs/job_fetcher.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/disk_space.h"
#include "base/files.h"
#include "base/folder_lookup.h"
#include "base/text.h"
#include "jobs/item_look_ahead.h"
#include "jobs/marketplace_hosts.h"
#include "jobs/pending_names.h"
#include "pages/main_videos.h"
#include "web/transfer_group.h"

namespace kelvrane {

namespace {

// Page-like texts held for repeats within one job, at most this many bytes in all.
constexpr std::size_t kHeldTextBytes = 16u * 1024 * 1024;
// How long a job that may be abandoned waits for its fetches before it looks at its flag.
constexpr int kAbandonCheckMilliseconds = 200;

using Ticket = TransferGroup::Ticket;

// The order numbers of the saves that wait at one path or for one address, first first. Mostly
// one: a list holds that in one small node, where a deque sets aside half a kilobyte, which
// adds up on a page that names ten thousand pictures.
using Orders = std::list<std::uint64_t>;

// A picture file this job wrote: enough to tell later whether it still holds those bytes.
struct WrittenFile {
  Text saveFolder;
  Text path;
  std::size_t size = 0;
  std::size_t digest = 0;
  long status = 0;
};

std::size_t Digest(std::string_view bytes) {
  return std::hash<std::string_view>{}(bytes);
}

// The file a path names, so that two spellings of one file count as one.
std::string PathKey(std::string_view path) {
  return NativePath(path);
}

// The folders that a job has looked in or written to, each cleared of the unfinished files that
// an earlier run left there the first time: before the job's own first write into it, so that
// none of its own files is ever taken for a leftover.
class ClearedFolders {
 public:
  // The folders to make before the first write into the last of `levels`.
  void MakeOnFirstWrite(std::string_view saveFolder, std::initializer_list<Text> levels) {
    if (levels.size() == 0) {
      return;
    }
    const std::string key = FolderKey(TextJoin({*(levels.end() - 1), "\\x"}));
    if (made_.count(key) != 0 || unmade_.count(key) != 0) {
      return;
    }
    unmade_[key] = Unmade{Text(saveFolder), std::vector<Text>(levels)};
  }
  // Makes the folders that a write of `path` waits for; 0 or the error of the level that could
  // not be made.
  FileError MakeFoldersOf(std::string_view path) {
    const std::string key = FolderKey(path);
    if (const auto made = made_.find(key); made != made_.end()) {
      return made->second;  // every later write into a folder that could not be made fails alike
    }
    const auto unmade = unmade_.find(key);
    if (unmade == unmade_.end()) {
      return 0;
    }
    FileError error = 0;
    for (const Text& level : unmade->second.levels) {
      if (error == 0) {
        error = MakeFolderBelow(unmade->second.saveFolder, level);
      }
    }
    unmade_.erase(unmade);
    made_.emplace(key, error);
    return error;
  }
  void Clear(std::string_view saveFolder, std::string_view path) {
    const std::string key = PathKey(path);
    if (cleared_.insert(key.substr(0, key.find_last_of('/') + 1)).second) {
      RemoveUnfinishedFilesBeside(saveFolder, path);
    }
  }
  FileError Write(std::string_view saveFolder, std::string_view path,
                  std::initializer_list<std::string_view> parts) {
    if (const FileError error = MakeFoldersOf(path)) {
      return error;
    }
    Clear(saveFolder, path);
    return WriteWholeFileBelow(saveFolder, path, parts);
  }

 private:
  struct Unmade {
    Text saveFolder;
    std::vector<Text> levels;
  };
  // The native folder of a file path, ending in '/'.
  static std::string FolderKey(std::string_view path) {
    const std::string key = PathKey(path);
    return key.substr(0, key.find_last_of('/') + 1);
  }

  std::unordered_set<std::string> cleared_;          // native folder paths, each ending in '/'
  std::unordered_map<std::string, Unmade> unmade_;   // by the native folder
  std::unordered_map<std::string, FileError> made_;  // and what making them gave
};

// Whether a write of `size` bytes below `saveFolder` would leave less free space on its disk
// than `keep`; never without a `keep`.
bool LacksFreeSpace(std::string_view saveFolder, std::uint64_t size,
                    std::optional<std::uint64_t> keep) {
  if (!keep) {
    return false;
  }
  const std::optional<std::uint64_t> free = FreeDiskBytes(saveFolder);
  return free && (*free < size || *free - size < *keep);
}

// The bytes of pictures and videos that one job puts on the disk, against its budget
// (JobBudgets::bytesPerJob): those of the files it wrote, and those that spilled bodies under
// way wrote so far. The latter count as they arrive, so that bodies that arrive side by side
// cannot together pass the budget before any of them lands.
struct JobBytes {
  std::uint64_t budget = 0;
  std::uint64_t written = 0;
  std::uint64_t arriving = 0;

  // Whether `more` bytes still fit.
  bool Fit(std::uint64_t more) const {
    const std::uint64_t taken = written + arriving;
    return taken <= budget && more <= budget - taken;
  }
};

// The unfinished file of a spilled body (past kSpillBytes, or a video's), written as the body
// arrives. Each piece counts against the job's bytes at once; one that would pass them ends the
// transfer and the file goes. The free space of its disk is looked at each mebibyte: once a
// piece would leave less than is kept, the same happens, before the disk fills. A video whose
// first bytes are not those of a video ends there too.
struct SpillFile {
  static constexpr std::uint64_t kCheckEvery = 1024 * 1024;

  SpillFile(std::shared_ptr<JobBytes> jobBytes, BodyKind kind)
      : jobBytes(std::move(jobBytes)), video(kind == BodyKind::Video) {}
  ~SpillFile() { Settle(); }
  SpillFile(const SpillFile&) = delete;
  SpillFile& operator=(const SpillFile&) = delete;

  std::shared_ptr<JobBytes> jobBytes;
  bool video = false;
  std::unique_ptr<FileBelowWriter> file;
  std::uint64_t written = 0;
  std::uint64_t nextCheck = 0;
  std::string start;  // a video's first bytes, until they tell whether it is one
  bool lowDiskSpace = false;
  bool overByteBudget = false;
  bool notVideo = false;

  // Its bytes no longer count as arriving: they are written or gone.
  void Settle() {
    jobBytes->arriving -= std::min(jobBytes->arriving, written);
    written = 0;
  }

  bool GiveUp(bool& why) {
    why = true;
    file.reset();
    Settle();
    return false;
  }

  bool Append(std::string_view saveFolder, std::string_view path, std::optional<std::uint64_t> keep,
              std::string_view bytes, ClearedFolders& folders) {
    if (video && start.size() < kVideoStartBytes) {
      start.append(bytes.substr(0, kVideoStartBytes - start.size()));
      if (start.size() == kVideoStartBytes && !StartsLikeVideo(start)) {
        return GiveUp(notVideo);
      }
    }
    if (!jobBytes->Fit(bytes.size())) {
      return GiveUp(overByteBudget);
    }
    if (keep && written >= nextCheck) {
      nextCheck = written + kCheckEvery;
      if (LacksFreeSpace(saveFolder, kCheckEvery, keep)) {
        return GiveUp(lowDiskSpace);
      }
    }
    if (!file) {
      // A folder that cannot be made shows as the writer's error when the body lands.
      folders.MakeFoldersOf(path);
      file = std::make_unique<FileBelowWriter>(saveFolder, path);
    }
    written += bytes.size();
    jobBytes->arriving += bytes.size();
    return file->Append(bytes) == 0;
  }
};

SaveResult Store(const FetchResult& answer, std::string_view saveFolder, std::string_view path,
                 ClearedFolders& folders) {
  if (!answer.complete || answer.status <= 0) {
    return {SaveOutcome::NoAnswer, answer.status, 0, answer.timedOut, answer.tooLarge};
  }
  if (!answer.succeeded()) {
    return {SaveOutcome::ErrorStatus, answer.status};
  }
  if (const FileError error = folders.Write(saveFolder, path, {answer.body.view()})) {
    return {SaveOutcome::WriteFailed, answer.status, error};
  }
  return {SaveOutcome::Written, answer.status};
}

}  // namespace

struct JobFetcher::State {
  // One picture save from the moment it is asked for until it is reported.
  struct Save {
    Text address;
    Text saveFolder;
    Text path;
    std::string pathKey;
    SaveReport report;
    BodyKind kind = BodyKind::Picture;
    // A body past kSpillBytes, written as it arrives; put in place when it lands.
    std::shared_ptr<SpillFile> spillFile;
    bool queuedBehindAddress = false;    // waits for an earlier save of the same address
    std::optional<Ticket> ticket;        // its fetch is under way
    std::optional<FetchResult> answer;   // arrived; waits for an earlier save to the same path
    std::optional<SaveResult> result;    // landed
    std::optional<SaveOutcome> leftOut;  // by a budget, before its fetch
  };

  JobSettings settings;
  // The group the job fetches in: the batch's look-ahead one, or one of its own made on the
  // first fetch over the network.
  TransferGroup* group = nullptr;
  std::unique_ptr<TransferGroup> ownGroup;

  std::unordered_map<std::string, FetchResult> heldTexts;  // address -> a successful answer
  std::size_t heldBytes = 0;
  std::unordered_map<std::string, WrittenFile> writtenFiles;  // address -> its file

  std::uint64_t firstOrder = 0;  // the order number of saves.front()
  std::deque<Save> saves;        // not yet reported, in the order asked for
  std::unordered_map<std::string, Orders> unlandedByPath;
  PendingNames unlandedNames;  // the paths of unlandedByPath, for names with wildcards
  FolderLookup folders;        // answers PathExists
  ClearedFolders clearedFolders;
  std::unordered_map<std::string, Orders> unlandedByAddress;
  std::unordered_map<Ticket, std::uint64_t> saveOfTicket;
  std::unordered_map<Ticket, std::optional<FetchResult>> textAnswers;
  std::unordered_map<std::string, Ticket> prefetched;  // address -> its fetch ahead of use
  std::size_t prefetchCount = 0;
  // Where the job's fetches may go: decided by the first text, the item page.
  NetworkReach reach = NetworkReach::AsFirstRequest;
  bool pageSeen = false;
  std::size_t phasePictures = 0;  // saves asked for in this phase
  std::shared_ptr<JobBytes> jobBytes = std::make_shared<JobBytes>();
  // The item page as it was asked for, the Referer of every request made after it.
  std::string referer;

  FetchCourtesy Courtesy() const { return FetchCourtesy{referer, nullptr, {}}; }

  // A text fetched as FetchTextChecked says; an item page waits for its pace.
  FetchResult FetchText(std::string_view address, bool itemPage);

  TransferGroup& Group() {
    if (group == nullptr && settings.lookAhead) {
      group = &settings.lookAhead->Group();
    } else if (group == nullptr) {
      ownGroup = MakeJobTransferGroup(settings);
      group = ownGroup.get();
    }
    return *group;
  }

  Save& SaveAt(std::uint64_t order) { return saves[order - firstOrder]; }

  // The bytes of an earlier successful answer to `address` in this job, if still at hand.
  bool Repeat(std::string_view address, FetchResult& answer) {
    const std::string key(address);
    if (const auto held = heldTexts.find(key); held != heldTexts.end()) {
      answer = held->second;
      return true;
    }
    const auto written = writtenFiles.find(key);
    if (written == writtenFiles.end()) {
      return false;
    }
    Bytes bytes = ReadWholeFileBelow(written->second.saveFolder, written->second.path);
    if (bytes.size() != written->second.size || Digest(bytes.view()) != written->second.digest) {
      writtenFiles.erase(written);  // changed since: fetch again
      return false;
    }
    answer = FetchResult{std::move(bytes), written->second.status, true};
    return true;
  }

  void Hold(std::string_view address, const FetchResult& answer) {
    if (!answer.succeeded() || heldBytes + answer.body.size() > kHeldTextBytes) {
      return;
    }
    if (heldTexts.emplace(std::string(address), answer).second) {
      heldBytes += answer.body.size();
    }
  }

  // Serves the save from what the job has, or sends its fetch out; once the job has written
  // its bytes, nothing more is fetched.
  void Begin(std::uint64_t order) {
    Save& save = SaveAt(order);
    save.queuedBehindAddress = false;
    FetchResult answer;
    if (!jobBytes->Fit(1)) {
      save.leftOut = SaveOutcome::OverByteBudget;
      Arrive(order, std::move(answer));
    } else if (Repeat(save.address, answer)) {
      Arrive(order, std::move(answer));
    } else if (settings.fetch) {
      Arrive(order, JobFetchFile(settings, save.address, save.kind));
    } else {
      // A large picture goes to its file as it arrives, as a video does, so that a transfer
      // never holds more than kSpillBytes of any picture, whatever its limit.
      save.spillFile = std::make_shared<SpillFile>(jobBytes, save.kind);
      BodySpill spill = [spill = save.spillFile, saveFolder = save.saveFolder, path = save.path,
                         keep = settings.budgets.keepFreeBytes,
                         folders = &clearedFolders](std::string_view bytes) {
        return spill->Append(saveFolder, path, keep, bytes, *folders);
      };
      const Ticket ticket =
          Group().Add(save.address, FetchPriority::InTurn, RequestCookies::Withheld, save.kind,
                      std::move(spill), Courtesy(), reach);
      save.ticket = ticket;
      saveOfTicket.emplace(ticket, order);
    }
  }

  void Arrive(std::uint64_t order, FetchResult answer) {
    Save& save = SaveAt(order);
    save.ticket.reset();
    save.answer = std::move(answer);
    if (unlandedByPath[save.pathKey].front() == order) {
      Land(order);
    }
  }

  // The budget that a write of `size` bytes below `saveFolder` would pass, if any. Bytes that
  // are on the disk already (a spilled body) take no more of its free space.
  std::optional<SaveOutcome> OverBudget(std::string_view saveFolder, std::uint64_t size,
                                        bool onDiskAlready) const {
    if (!jobBytes->Fit(size)) {
      return SaveOutcome::OverByteBudget;
    }
    if (LacksFreeSpace(saveFolder, onDiskAlready ? 0 : size)) {
      return SaveOutcome::LowDiskSpace;
    }
    return std::nullopt;
  }

  // Whether a write of `size` bytes below `saveFolder` would leave less free space on its disk
  // than the budgets keep.
  bool LacksFreeSpace(std::string_view saveFolder, std::uint64_t size) const {
    return kelvrane::LacksFreeSpace(saveFolder, size, settings.budgets.keepFreeBytes);
  }

  // The file that a spilled answer went to, put in place when the answer is whole and good.
  SaveResult PutSpilledInPlace(Save& save, const FetchResult& answer) {
    FileBelowWriter* file = save.spillFile ? save.spillFile->file.get() : nullptr;
    if (file != nullptr && file->error() != 0) {
      return {SaveOutcome::WriteFailed, answer.status, file->error()};
    }
    if (file == nullptr || !answer.complete || answer.status <= 0) {
      return {SaveOutcome::NoAnswer, answer.status, 0, answer.timedOut, answer.tooLarge};
    }
    if (!answer.succeeded()) {
      return {SaveOutcome::ErrorStatus, answer.status};
    }
    clearedFolders.Clear(save.saveFolder, save.path);
    if (const FileError error = file->Finish()) {
      return {SaveOutcome::WriteFailed, answer.status, error};
    }
    return {SaveOutcome::Written, answer.status};
  }

  // Writes the answer of a save whose turn at its path has come, then lets the saves that
  // waited behind it move on.
  void Land(std::uint64_t order) {
    Save& save = SaveAt(order);
    const FetchResult& answer = *save.answer;
    const bool spilled = answer.spilledBytes > 0;
    const std::uint64_t size = spilled ? answer.spilledBytes : answer.body.size();
    if (!save.leftOut && answer.refusedLocalNetwork) {
      save.leftOut = SaveOutcome::LocalNetwork;
    }
    if (save.spillFile) {
      // Given up while it arrived, or else on the disk already: counted below once it lands.
      const SpillFile& spill = *save.spillFile;
      if (!save.leftOut && spill.lowDiskSpace) {
        save.leftOut = SaveOutcome::LowDiskSpace;
      } else if (!save.leftOut && spill.overByteBudget) {
        save.leftOut = SaveOutcome::OverByteBudget;
      } else if (!save.leftOut && spill.notVideo) {
        save.leftOut = SaveOutcome::NotVideo;
      }
      save.spillFile->Settle();
    }
    if (!save.leftOut && answer.succeeded() && save.kind == BodyKind::Video &&
        !IsVideoBody(answer.contentType,
                     spilled ? std::string_view(answer.head) : answer.body.view())) {
      save.leftOut = SaveOutcome::NotVideo;
    }
    if (!save.leftOut && answer.succeeded()) {
      save.leftOut = OverBudget(save.saveFolder, size, spilled);
    }
    if (save.leftOut) {
      save.result = SaveResult{*save.leftOut, answer.status};
    } else if (spilled) {
      save.result = PutSpilledInPlace(save, answer);
    } else {
      save.result = Store(answer, save.saveFolder, save.path, clearedFolders);
    }
    save.spillFile.reset();  // a spilled body that was not put in place goes with its file
    if (save.result->written() && spilled) {
      jobBytes->written += size;  // too large to be served again from the file
    } else if (save.result->written()) {
      jobBytes->written += answer.body.size();
      writtenFiles[save.address] = WrittenFile{save.saveFolder, save.path, answer.body.size(),
                                               Digest(answer.body.view()), answer.status};
    }
    save.answer.reset();  // the body is dropped as soon as it is written

    Orders& atPath = unlandedByPath[save.pathKey];
    atPath.pop_front();
    if (atPath.empty()) {
      unlandedByPath.erase(save.pathKey);
      unlandedNames.Remove(save.pathKey);
    } else if (SaveAt(atPath.front()).answer) {
      Land(atPath.front());
    }

    const std::string address = save.address;
    Orders& ofAddress = unlandedByAddress[address];
    ofAddress.pop_front();
    if (ofAddress.empty()) {
      unlandedByAddress.erase(address);
    } else if (SaveAt(ofAddress.front()).queuedBehindAddress) {
      Begin(ofAddress.front());
    }
  }

  void ReportLanded() {
    while (!saves.empty() && saves.front().result) {
      Save done = std::move(saves.front());
      saves.pop_front();
      ++firstOrder;
      if (done.report) {
        done.report(done.address, done.path, *done.result);
      }
    }
  }

  void Take(std::vector<TransferGroup::Ended> endedFetches) {
    for (TransferGroup::Ended& ended : endedFetches) {
      if (const auto text = textAnswers.find(ended.ticket); text != textAnswers.end()) {
        text->second = std::move(ended.result);
      } else if (const auto save = saveOfTicket.find(ended.ticket); save != saveOfTicket.end()) {
        const std::uint64_t order = save->second;
        saveOfTicket.erase(save);
        Arrive(order, std::move(ended.result));
      } else if (settings.lookAhead) {
        settings.lookAhead->Arrived(std::move(ended));
      }
    }
    ReportLanded();
  }

  bool Abandoned() const { return IsAbandoned(settings); }

  // Ends every save that has not landed as Abandoned: its fetch is ended, what it spilled is
  // taken away, nothing is written.
  void AbandonSaves() {
    for (Save& save : saves) {
      if (save.result) {
        continue;
      }
      if (save.ticket) {
        group->Cancel(*save.ticket);
        saveOfTicket.erase(*save.ticket);
        save.ticket.reset();
      }
      save.answer.reset();
      save.spillFile.reset();
      save.result = SaveResult{SaveOutcome::Abandoned};
    }
    for (const auto& [pathKey, orders] : unlandedByPath) {
      unlandedNames.Remove(pathKey);
    }
    unlandedByPath.clear();
    unlandedByAddress.clear();
    ReportLanded();
  }

  // Runs the fetches under way until at least one has ended, and takes their answers. False
  // when nothing was under way. In a shared group what ended may all be the look-ahead's.
  bool Step() {
    if (!saves.empty() && Abandoned()) {
      AbandonSaves();
    }
    if (group == nullptr || group->Pending() == 0) {
      return false;
    }
    // A job that may be abandoned looks at its flag now and then also while nothing ends.
    Take(settings.abandoned ? group->WaitFor(kAbandonCheckMilliseconds) : group->Wait());
    return true;
  }

  // Queues one save of a picture or video (SavePicture, SaveVideo).
  void Ask(std::string_view address, std::string_view saveFolder, std::string_view path,
           SaveReport report, BodyKind kind);

  // Sends out the fetches just asked for and takes what has arrived, without waiting.
  void Nudge() {
    if (group != nullptr && group->Pending() != 0) {
      Take(group->Poll());
    }
  }
};

JobFetcher::JobFetcher(const JobSettings& settings) : state_(std::make_unique<State>()) {
  state_->settings = settings;
  state_->jobBytes->budget = settings.budgets.bytesPerJob;
}

JobFetcher::~JobFetcher() {
  Finish();
}

FetchResult JobFetcher::FetchTextChecked(std::string_view address) {
  return state_->FetchText(address, false);
}

FetchResult JobFetcher::FetchItemPage(std::string_view address) {
  State& s = *state_;
  FetchResult answer = s.FetchText(address, true);
  s.referer = MarketplaceRequest(s.settings, address).address;
  return answer;
}

FetchResult JobFetcher::State::FetchText(std::string_view address, bool itemPage) {
  State& s = *this;
  FetchResult answer;
  if (s.Repeat(address, answer)) {
    return answer;
  }
  if (s.settings.fetch) {
    answer = JobFetchChecked(s.settings, address);
  } else {
    // The job waits for this text: it goes before the pictures that wait for a connection,
    // unless it is under way already or was fetched ahead for the item.
    std::optional<Ticket> ticket;
    std::optional<ItemLookAhead::Claim> claim;
    if (const auto ahead = s.prefetched.find(std::string(address)); ahead != s.prefetched.end()) {
      ticket = ahead->second;
      s.prefetched.erase(ahead);
    } else if (s.settings.lookAhead && (claim = s.settings.lookAhead->Take(address))) {
      ticket = claim->ticket;
      s.Group();  // the look-ahead's, in which the claimed fetch runs
    } else {
      const TextRequest request = MarketplaceRequest(s.settings, address);
      FetchCourtesy courtesy =
          itemPage ? ItemPageCourtesy(s.settings, request.address) : s.Courtesy();
      courtesy.referer = s.referer;
      ticket = s.Group().Add(request.address, FetchPriority::Ahead, request.cookies, BodyKind::Text,
                             {}, std::move(courtesy), s.reach);
    }
    if (ticket) {
      auto& slot = s.textAnswers[*ticket];
      // A stopped job does not wait for a slow text any more than for its pictures.
      while (!slot && !s.Abandoned() && s.Step()) {
      }
      if (slot) {
        answer = std::move(*slot);
      } else if (s.Abandoned()) {
        s.Group().Cancel(*ticket);
      }
      s.textAnswers.erase(*ticket);
    } else if (claim->answer) {
      answer = std::move(*claim->answer);
    }
  }
  if (!s.pageSeen) {
    s.pageSeen = true;
    s.reach = answer.localNetwork ? NetworkReach::Anywhere : NetworkReach::InternetOnly;
  }
  s.Hold(address, answer);
  return answer;
}

void JobFetcher::Prefetch(std::string_view address) {
  State& s = *state_;
  if (s.settings.fetch || s.prefetchCount >= kMostPrefetches || address.empty()) {
    return;
  }
  std::string key(address);
  if (s.heldTexts.count(key) != 0 || s.prefetched.count(key) != 0 ||
      (s.settings.lookAhead && s.settings.lookAhead->Expect(address))) {
    return;
  }
  ++s.prefetchCount;
  const TextRequest request = MarketplaceRequest(s.settings, address);
  const Ticket ticket = s.Group().Add(request.address, FetchPriority::Ahead, request.cookies,
                                      BodyKind::Text, {}, s.Courtesy(), s.reach);
  s.textAnswers.emplace(ticket, std::nullopt);
  s.prefetched.emplace(std::move(key), ticket);
  s.Nudge();
}

const Bytes* JobFetcher::HeldText(std::string_view address) const {
  const auto held = state_->heldTexts.find(std::string(address));
  return held == state_->heldTexts.end() ? nullptr : &held->second.body;
}

Bytes JobFetcher::FetchText(std::string_view address) {
  return std::move(FetchTextChecked(address).body);
}

void JobFetcher::SavePicture(std::string_view address, std::string_view saveFolder,
                             std::string_view path, SaveReport report) {
  state_->Ask(address, saveFolder, path, std::move(report), BodyKind::Picture);
}

void JobFetcher::SaveVideo(std::string_view address, std::string_view saveFolder,
                           std::string_view path, SaveReport report) {
  state_->Ask(address, saveFolder, path, std::move(report), BodyKind::Video);
}

void JobFetcher::State::Ask(std::string_view address, std::string_view saveFolder,
                            std::string_view path, SaveReport report, BodyKind kind) {
  State& s = *this;
  const std::uint64_t order = s.firstOrder + s.saves.size();
  State::Save& save = s.saves.emplace_back();
  save.address = Text(address);
  save.saveFolder = Text(saveFolder);
  save.path = Text(path);
  save.pathKey = PathKey(path);
  save.report = std::move(report);
  save.kind = kind;
  if (s.Abandoned()) {
    s.AbandonSaves();  // this one with those that wait
    return;
  }
  // Videos count with the pictures: a page that names endless videos fetches no more of them.
  if (++s.phasePictures > s.settings.budgets.picturesPerPhase) {
    // Left out at once: it neither fetches nor waits for anything. The fetches under way move
    // on meanwhile, however many pictures a page names past the cap.
    save.result = SaveResult{SaveOutcome::TooManyPictures};
    s.Nudge();
    s.ReportLanded();
    return;
  }
  Orders& atPath = s.unlandedByPath[save.pathKey];
  if (atPath.empty()) {
    s.unlandedNames.Add(save.pathKey);
  }
  atPath.push_back(order);
  Orders& ofAddress = s.unlandedByAddress[save.address];
  ofAddress.push_back(order);
  if (ofAddress.size() > 1) {
    save.queuedBehindAddress = true;  // decided once the earlier save has landed
  } else {
    s.Begin(order);
  }
  s.Nudge();
  s.ReportLanded();
}

FileError JobFetcher::WriteFile(std::string_view saveFolder, std::string_view path,
                                std::initializer_list<std::string_view> parts) {
  Settle(path);
  std::uint64_t size = 0;
  for (std::string_view part : parts) {
    size += part.size();
  }
  if (state_->LacksFreeSpace(saveFolder, size)) {
    return kLowDiskSpaceError;
  }
  return state_->clearedFolders.Write(saveFolder, path, parts);
}

void JobFetcher::MakeOnFirstWrite(std::string_view saveFolder, std::initializer_list<Text> levels) {
  state_->clearedFolders.MakeOnFirstWrite(saveFolder, levels);
}

void JobFetcher::StartPhase() {
  state_->phasePictures = 0;
}

bool JobFetcher::PathExists(std::string_view saveFolder, std::string_view path) {
  Settle(path);
  state_->clearedFolders.Clear(saveFolder, path);
  return state_->folders.PathExistsBelow(saveFolder, path);
}

void JobFetcher::Settle(std::string_view path) {
  State& s = *state_;
  const std::string key = PathKey(path);
  const std::size_t cut = key.find_last_of("/\\") + 1;  // 0 when there is no folder
  const std::string_view name = std::string_view(key).substr(cut);
  if (name.find_first_of("*?") == std::string_view::npos) {
    while (s.unlandedByPath.count(key) != 0 && s.Step()) {
    }
    return;
  }
  // A name with wildcards stands for every file in its folder that it matches.
  while (s.unlandedNames.AnyMatches(key) && s.Step()) {
  }
}

void JobFetcher::Finish() {
  State& s = *state_;
  do {
    s.ReportLanded();
  } while (!s.saves.empty() && s.Step());
}

}  // namespace kelvrane
