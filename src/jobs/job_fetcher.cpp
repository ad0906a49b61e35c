#include "jobs/job_fetcher.h"

#include <deque>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/files.h"
#include "jobs/pending_names.h"
#include "web/transfer_group.h"

namespace kelvrane {

namespace {

// Page-like texts held for repeats within one job, at most this many bytes in all.
constexpr std::size_t kHeldTextBytes = 16u * 1024 * 1024;
// Texts fetched ahead of their use, at most this many in one job.
constexpr std::size_t kMostPrefetches = 16;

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

SaveResult Store(const FetchResult& answer, std::string_view saveFolder, std::string_view path) {
  if (!answer.complete || answer.status <= 0)
    return {SaveOutcome::NoAnswer, answer.status, 0, answer.timedOut};
  if (!answer.succeeded())
    return {SaveOutcome::ErrorStatus, answer.status};
  if (const FileError error = WriteWholeFileBelow(saveFolder, path, {answer.body.view()}))
    return {SaveOutcome::WriteFailed, answer.status, error};
  return {SaveOutcome::Written, answer.status};
}

// The file a path names, so that two spellings of one file count as one.
std::string PathKey(std::string_view path) {
  return NativePath(path);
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
    bool queuedBehindAddress = false;   // waits for an earlier save of the same address
    std::optional<Ticket> ticket;       // its fetch is under way
    std::optional<FetchResult> answer;  // arrived; waits for an earlier save to the same path
    std::optional<SaveResult> result;   // landed
  };

  JobSettings settings;
  std::unique_ptr<TransferGroup> group;  // made on the first fetch over the network

  std::unordered_map<std::string, FetchResult> heldTexts;  // address -> a successful answer
  std::size_t heldBytes = 0;
  std::unordered_map<std::string, WrittenFile> writtenFiles;  // address -> its file

  std::uint64_t firstOrder = 0;  // the order number of saves.front()
  std::deque<Save> saves;        // not yet reported, in the order asked for
  std::unordered_map<std::string, Orders> unlandedByPath;
  PendingNames unlandedNames;  // the paths of unlandedByPath, for names with wildcards
  FolderLookup folders;        // answers PathExists
  std::unordered_map<std::string, Orders> unlandedByAddress;
  std::unordered_map<Ticket, std::uint64_t> saveOfTicket;
  std::unordered_map<Ticket, std::optional<FetchResult>> textAnswers;
  std::unordered_map<std::string, Ticket> prefetched;  // address -> its fetch ahead of use
  std::size_t prefetchCount = 0;

  TransferGroup& Group() {
    if (!group)
      group = std::make_unique<TransferGroup>(settings.connections, settings.fetchLimits);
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
    if (written == writtenFiles.end())
      return false;
    Bytes bytes = ReadWholeFileBelow(written->second.saveFolder, written->second.path);
    if (bytes.size() != written->second.size || Digest(bytes.view()) != written->second.digest) {
      writtenFiles.erase(written);  // changed since: fetch again
      return false;
    }
    answer = FetchResult{std::move(bytes), written->second.status, true};
    return true;
  }

  void Hold(std::string_view address, const FetchResult& answer) {
    if (!answer.succeeded() || heldBytes + answer.body.size() > kHeldTextBytes)
      return;
    if (heldTexts.emplace(std::string(address), answer).second)
      heldBytes += answer.body.size();
  }

  // Serves the save from what the job has, or sends its fetch out.
  void Begin(std::uint64_t order) {
    Save& save = SaveAt(order);
    save.queuedBehindAddress = false;
    FetchResult answer;
    if (Repeat(save.address, answer)) {
      Arrive(order, std::move(answer));
    } else if (settings.fetch) {
      Arrive(order, JobFetchChecked(settings, save.address));
    } else {
      const Ticket ticket = Group().Add(save.address);
      save.ticket = ticket;
      saveOfTicket.emplace(ticket, order);
    }
  }

  void Arrive(std::uint64_t order, FetchResult answer) {
    Save& save = SaveAt(order);
    save.ticket.reset();
    save.answer = std::move(answer);
    if (unlandedByPath[save.pathKey].front() == order)
      Land(order);
  }

  // Writes the answer of a save whose turn at its path has come, then lets the saves that
  // waited behind it move on.
  void Land(std::uint64_t order) {
    Save& save = SaveAt(order);
    save.result = Store(*save.answer, save.saveFolder, save.path);
    if (save.result->written()) {
      writtenFiles[save.address] =
          WrittenFile{save.saveFolder, save.path, save.answer->body.size(),
                      Digest(save.answer->body.view()), save.answer->status};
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
      if (done.report)
        done.report(done.address, done.path, *done.result);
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
      }
    }
    ReportLanded();
  }

  // Runs the fetches under way until at least one has ended, and takes their answers. False
  // when nothing was under way.
  bool Step() {
    if (!group || group->Pending() == 0)
      return false;
    Take(group->Wait());
    return true;
  }

  // Sends out the fetches just asked for and takes what has arrived, without waiting.
  void Nudge() {
    if (group && group->Pending() != 0)
      Take(group->Poll());
  }
};

JobFetcher::JobFetcher(const JobSettings& settings) : state_(std::make_unique<State>()) {
  state_->settings = settings;
}

JobFetcher::~JobFetcher() {
  Finish();
}

FetchResult JobFetcher::FetchTextChecked(std::string_view address) {
  State& s = *state_;
  FetchResult answer;
  if (s.Repeat(address, answer))
    return answer;
  if (s.settings.fetch) {
    answer = JobFetchChecked(s.settings, address);
  } else {
    // The job waits for this text: it goes before the pictures that wait for a connection,
    // unless it is under way already.
    Ticket ticket = 0;
    if (const auto ahead = s.prefetched.find(std::string(address)); ahead != s.prefetched.end()) {
      ticket = ahead->second;
      s.prefetched.erase(ahead);
    } else {
      ticket = s.Group().Add(address, true);
    }
    auto& slot = s.textAnswers[ticket];
    while (!slot && s.Step()) {
    }
    if (slot)
      answer = std::move(*slot);
    s.textAnswers.erase(ticket);
  }
  s.Hold(address, answer);
  return answer;
}

void JobFetcher::Prefetch(std::string_view address) {
  State& s = *state_;
  if (s.settings.fetch || s.prefetchCount >= kMostPrefetches || address.empty())
    return;
  std::string key(address);
  if (s.heldTexts.count(key) != 0 || s.prefetched.count(key) != 0)
    return;
  ++s.prefetchCount;
  const Ticket ticket = s.Group().Add(address, true);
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
  State& s = *state_;
  const std::uint64_t order = s.firstOrder + s.saves.size();
  State::Save& save = s.saves.emplace_back();
  save.address = Text(address);
  save.saveFolder = Text(saveFolder);
  save.path = Text(path);
  save.pathKey = PathKey(path);
  save.report = std::move(report);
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

bool JobFetcher::PathExists(std::string_view saveFolder, std::string_view path) {
  Settle(path);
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
