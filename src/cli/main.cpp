// kelvrane-cli: runs the download button's work for addresses given on the command line,
// against a console view of the window state.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "base/codepage.h"
#include "base/files.h"
#include "base/platform.h"
#include "cli/address_list.h"
#include "cli/arguments.h"
#include "cli/batch_summary.h"
#include "cli/console_view.h"
#include "cli/interrupt.h"
#include "cli/options.h"
#include "cli/terminal_text.h"
#include "jobs/address_box.h"
#include "jobs/batch_driver.h"
#include "jobs/cookies_file.h"
#include "jobs/failure_reasons.h"
#include "jobs/item_look_ahead.h"
#include "jobs/job_settings.h"
#include "jobs/launcher.h"
#include "jobs/save_folder.h"
#include "jobs/verification_pause.h"
#include "jobs/window_state.h"
#include "web/fetch.h"

namespace {

using namespace kelvrane;

constexpr int kAllTaken = 0;
constexpr int kRejected = 1;
constexpr int kCookiesExpired = 1;
constexpr int kUsageError = 2;
constexpr int kSavedWithFailures = 3;
constexpr int kListProblem = 1;
constexpr int kInterrupted = 130;  // as a shell reports a program that SIGINT ended

int UsageError(const std::string& message) {
  // The message may hold what the user typed.
  std::fprintf(stderr, "kelvrane-cli: %s\n\n%s", cli::TerminalText(message).c_str(),
               cli::UsageText().c_str());
  return kUsageError;
}

// The save folder as an absolute path; relative ones are taken from the current directory
// without resolving symbolic links. Empty when the folder is not there.
std::string SaveFolder(const std::string& given, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code code;
  // Paths go through UTF-8 both ways, which every system's paths take.
  fs::path folder =
      given.empty() ? fs::current_path(code) : fs::path(std::u8string(given.begin(), given.end()));
  if (code) {
    error = "cannot read the current directory";
    return {};
  }
  if (folder.is_relative()) {
    folder = fs::current_path(code) / folder;
  }
  if (code || !fs::is_directory(folder, code)) {
    error = "the save folder " + given + " is not a folder";
    return {};
  }
  const std::u8string utf8 = folder.u8string();
  const std::string name(utf8.begin(), utf8.end());
  // The jobs name files in GBK; a folder that GBK cannot name would swallow every write.
  if (GbkToUtf8(Utf8ToGbk(name)) != name) {
    error = "the save folder " + name + " has characters that GBK cannot hold";
    return {};
  }
  return name;
}

// Writes `lines` into the file at `utf8Path`, whole or not at all, as every file outside the
// save folder is written: under a fresh unfinished name beside it, renamed into place; a link
// or anything but a regular file at the name is refused. Empty, or why it was not written.
std::string WriteLines(const std::string& utf8Path, const std::vector<std::string>& lines) {
  const Text path = Utf8ToGbk(utf8Path);
  if (GbkToUtf8(path) != utf8Path) {
    return "文件名中有GBK无法表示的字符";
  }
  std::string all;
  for (const std::string& line : lines) {
    all += line;
    all += '\n';
  }
  if (const FileError error = ReplaceWholeFile(path, {all})) {
    return GbkToUtf8(WriteFailureReason(error));
  }
  return {};
}

// One item of the batch: an address from the command line or a line of an address file.
struct BatchItem {
  cli::ListLine line;
  std::string where;  // the file and line number, or empty for the command line
  Text boxText;       // an address as its job finds it in 编辑框4 (GBK)
};

// The items of the batch in order, the address files read as they go.
// After an interrupt no line of an address file is read any more: a read that waits on a pipe
// gives way at once, and where each file's rest begins is noted instead.
class BatchItems {
 public:
  BatchItems(const std::vector<std::string>& addresses, std::vector<cli::AddressFile>& files,
             const cli::InterruptWatch& interrupt)
      : addresses_(addresses), files_(files), interrupt_(interrupt) {}

  bool Next(BatchItem& item) {
    if (nextAddress_ < addresses_.size()) {
      item.line = {cli::LineKind::Address, addresses_[nextAddress_++]};
      item.where.clear();
      return true;
    }
    const auto stopped = [this] { return interrupt_.Requested(); };
    for (; nextFile_ < files_.size(); ++nextFile_) {
      cli::AddressFile& file = files_[nextFile_];
      std::int64_t number = 0;
      if (!stopped() && file.Next(item.line, number, stopped)) {
        item.where = "地址文件 " + file.path() + " 第" + std::to_string(number) + "行";
        return true;
      }
      if (!file.problem().empty()) {
        readProblem_ = "读取地址文件 " + file.path() + " 时出错，其后的行未读";
      }
      if (stopped()) {
        NoteUnread();
        return false;
      }
    }
    return false;
  }
  // Why an address file broke off part-way; empty when every file was read to its end.
  const std::string& readProblem() const { return readProblem_; }
  // After an interrupt: where the lines of the address files that were not read begin.
  const std::vector<std::string>& unread() const { return unread_; }

 private:
  void NoteUnread() {
    for (; nextFile_ < files_.size(); ++nextFile_) {
      const cli::AddressFile& file = files_[nextFile_];
      if (file.problem().empty() && !file.AtEnd()) {
        unread_.push_back("地址文件 " + file.path() + " 第" + std::to_string(file.nextLine()) +
                          "行");
      }
    }
  }

  const std::vector<std::string>& addresses_;
  std::vector<cli::AddressFile>& files_;
  const cli::InterruptWatch& interrupt_;
  std::size_t nextAddress_ = 0;
  std::size_t nextFile_ = 0;
  std::string readProblem_;
  std::vector<std::string> unread_;
};

// Opens the --input files before anything runs; they are read as the batch goes.
int OpenListFiles(const std::vector<std::string>& paths, std::vector<cli::AddressFile>& files) {
  files.reserve(paths.size());
  for (const std::string& path : paths) {
    files.emplace_back(path);
    if (!files.back().problem().empty()) {
      std::fprintf(stderr, "kelvrane-cli：无法读取地址文件 %s：%s\n",
                   cli::TerminalText(path).c_str(), files.back().problem().c_str());
      return kListProblem;
    }
  }
  return kAllTaken;
}

// Loads the --cookies file into the shared cookie store and says how many were taken.
int LoadCookies(const cli::Options& options, const JobSettings& settings) {
  if (options.cookiesFile.empty()) {
    return kAllTaken;
  }
  const CookiesImport cookies =
      ImportCookiesText(options.cookies, settings, static_cast<std::int64_t>(std::time(nullptr)));
  switch (cookies.outcome) {
    case CookiesOutcome::Loaded:
      break;
    case CookiesOutcome::AllExpired:
      std::fprintf(stderr,
                   "kelvrane-cli: every cookie for the marketplaces in the cookies file %s has "
                   "expired; sign in with the browser and export the file again\n",
                   cli::TerminalText(options.cookiesFile).c_str());
      return kCookiesExpired;
    case CookiesOutcome::NoMarketplaceCookie:
      return UsageError("the cookies file " + options.cookiesFile +
                        " holds no cookie for the marketplaces");
    default:
      return UsageError("the cookies file " + options.cookiesFile +
                        " holds no cookie in the Netscape format");
  }
  std::fprintf(stderr, "kelvrane-cli: %d cookies from %s", cookies.cookies,
               cli::TerminalText(options.cookiesFile).c_str());
  if (cookies.leftOut > 0) {
    std::fprintf(stderr, ", %d for other sites left out", cookies.leftOut);
  }
  if (cookies.expired > 0) {
    std::fprintf(stderr, ", %d expired left out", cookies.expired);
  }
  std::fputc('\n', stderr);
  return kAllTaken;
}

// What the batch shows and counts while it runs.
struct Console {
  std::shared_ptr<cli::ConsoleView> view;
  // Shared with the listener, which the state keeps after main returns.
  std::shared_ptr<cli::JobCount> jobCount;
  std::shared_ptr<std::atomic<bool>> anyFailure;
  bool terminal = false;  // stderr is a terminal: progress on one updating line
};

// Sets the window state as the options tick it and prints what the jobs write into it.
Console AttachConsole(WindowState& state, const std::string& saveFolder,
                      const cli::Options& options) {
  state.SetText(TextControl::编辑框2, Utf8ToGbk(saveFolder));
  state.SetTicked(TickControl::选择框1, options.pagePictures);
  state.SetTicked(TickControl::选择框2, options.classify);
  state.SetTicked(TickControl::选择框3, options.csv);
  state.SetTicked(TickControl::选择框4, options.removeLinks);
  Console console;
  console.terminal = cli::StderrIsTerminal();
  console.view = std::make_shared<cli::ConsoleView>(
      console.terminal ? cli::ProgressForm::StatusLine : cli::ProgressForm::Lines,
      cli::StdoutIsTerminal());
  cli::AttachConsoleView(state, console.view);
  console.jobCount = std::make_shared<cli::JobCount>();
  console.anyFailure = std::make_shared<std::atomic<bool>>(false);
  state.AddListener(
      [jobCount = console.jobCount, anyFailure = console.anyFailure](const StateChange& change) {
        jobCount->Observe(change);
        if (change.what == Changed::Failure) {
          *anyFailure = true;
        }
      });
  return console;
}

// The size of the batch, for the progress line: the files are read through once first.
// Unknown (0) when one of them is a pipe, and not counted when nobody watches the line.
std::int64_t BatchSize(const cli::Options& options, bool terminal) {
  std::int64_t total = static_cast<std::int64_t>(options.addresses.size());
  if (!terminal) {
    return total;
  }
  for (const std::string& path : options.inputFiles) {
    const std::int64_t lines = cli::CountListLines(path);
    if (lines < 0) {
      return 0;
    }
    total += lines;
  }
  return total;
}

// What the batch did, for the summary and the --failed file.
struct BatchOutcome {
  cli::BatchTally tally;
  // Not tried for a marketplace that asked for verification, and after an interrupt: for the
  // --failed file.
  std::vector<std::string> notDone;
  std::string readProblem;  // why an address file broke off part-way
};

// After an interrupt the items read ahead and the addresses of the command line are only counted
// and, for the --failed file, kept.
void CountNotStarted(const BatchItem& item, const cli::Options& options, BatchOutcome& outcome) {
  cli::BatchTally& tally = outcome.tally;
  if (!tally.interrupted) {
    tally.interrupted = true;
    tally.firstNotStarted = item.line.text;
    if (!item.where.empty()) {
      tally.firstNotStarted += "（" + item.where + "）";
    }
  }
  ++tally.notStarted;
  ++tally.items;
  if (!options.failedFile.empty() && item.line.kind == cli::LineKind::Address) {
    outcome.notDone.push_back(item.line.text);
  }
}

// The marketplaces that asked for verification in this run, and what is done about it.
struct Verification {
  VerificationPause pause;
  ItemLookAhead* lookAhead = nullptr;
};

// An item whose marketplace asked for verification earlier is not tried: it goes into the
// --failed file with the one that met the check.
bool SkipForVerification(const BatchItem& item, const cli::Options& options,
                         const Verification& verification, BatchOutcome& outcome) {
  if (!verification.pause.Paused(item.boxText)) {
    return false;
  }
  ++outcome.tally.items;
  ++outcome.tally.notTried;
  if (!options.failedFile.empty()) {
    outcome.notDone.push_back(item.line.text);
  }
  return true;
}

// After a job whose marketplace asked for verification: says once what happened and what to do,
// and asks that marketplace for nothing more in this run.
void PauseForVerification(const BatchItem& item, const Console& console, Verification& verification,
                          cli::BatchTally& tally) {
  if (!console.jobCount->askedForVerification()) {
    return;
  }
  if (const std::optional<VerificationScope> scope = verification.pause.Pause(item.boxText)) {
    console.view->Message(CliPauseLine(*scope));
    tally.askedForVerification.push_back(scope->name);
    if (verification.lookAhead != nullptr) {
      verification.lookAhead->DropScope(scope->key);
    }
  }
}

// One item as one press of the download button, counted into the tally. False when the save
// folder has gone: no item after it can be saved.
bool RunItem(const BatchItem& item, const BatchDriver::Item& driven, std::int64_t total,
             WindowState& state, BatchDriver& driver, DownloadLauncher& launcher,
             const Console& console, Verification& verification, cli::BatchTally& tally) {
  ++tally.items;
  if (item.line.kind == cli::LineKind::NotAnAddress) {
    console.view->Message(item.where + "不是网址，已跳过：" +
                          cli::CutToColumns(item.line.text, 60));
    ++tally.rejected;
    return true;
  }
  const std::string& address = item.line.text;
  console.view->StartItem(tally.items, total, cli::ItemName(address));
  console.jobCount->Reset();
  JobResult result;
  switch (driver.Run(driven, state, launcher, result)) {
    case LaunchOutcome::NoAddress:
      // As the download button says it.
      ShowMessage(ReadEntry(state.GetText(TextControl::编辑框4), driver.ItemSettings()).problem);
      ++tally.rejected;
      return true;
    case LaunchOutcome::NoSaveFolder:
      console.view->Message(GbkToUtf8(SaveFolderMessage(state.GetText(TextControl::编辑框2))));
      ++tally.rejected;
      return false;
    case LaunchOutcome::Started:
      break;
  }
  ++tally.done;
  const auto failures = static_cast<std::int64_t>(result.failures.size());
  tally.files += result.filesWritten;
  tally.failures += failures;
  if (failures > 0) {
    tally.failedAddresses.push_back(address);
  }
  PauseForVerification(item, console, verification, tally);
  // The log boxes have been printed; nothing reads them again, and a long batch would
  // otherwise keep every address it met.
  state.SetText(TextControl::编辑框3, {});
  state.SetText(TextControl::编辑框1, {});
  return true;
}

// Each job runs to its end before the next one starts, through the batch driver: its
// look-ahead fetches the pages and documents of the next items meanwhile, in the same transfer
// group, until an interrupt.
BatchOutcome RunBatch(WindowState& state, const JobSettings& settings, const cli::Options& options,
                      std::vector<cli::AddressFile>& listFiles, const Console& console) {
  const std::int64_t total = BatchSize(options, console.terminal);
  const cli::InterruptWatch interrupt;
  JobSettings batchSettings = settings;
  // Ctrl-C ends a wait for a retry at once; the item in progress still runs to its end.
  batchSettings.interrupted = [&interrupt] { return interrupt.Requested(); };
  DownloadLauncher launcher(state, batchSettings);
  BatchOutcome outcome;
  BatchItems listed(options.addresses, listFiles, interrupt);
  std::deque<BatchItem> read;  // what the driver has read, in its order
  BatchDriver driver(state, batchSettings, static_cast<std::size_t>(options.itemsAhead),
                     [&listed, &read, &batchSettings]() -> std::optional<BatchDriver::Item> {
                       BatchItem next;
                       if (!listed.Next(next)) {
                         return std::nullopt;
                       }
                       if (next.line.kind == cli::LineKind::Address) {
                         next.boxText = AddressAfterLeave(Utf8ToGbk(next.line.text), batchSettings);
                       }
                       read.push_back(std::move(next));
                       return BatchDriver::Item{0, read.back().boxText};
                     });
  Verification verification{VerificationPause(batchSettings), driver.LookAhead()};
  bool folderThere = true;
  while (const std::optional<BatchDriver::Item> driven = driver.Next()) {
    const BatchItem item = std::move(read.front());
    read.pop_front();
    if (interrupt.Requested()) {
      driver.StopLookingAhead();
      CountNotStarted(item, options, outcome);
    } else if (SkipForVerification(item, options, verification, outcome)) {
      continue;
    } else if (folderThere) {
      folderThere = RunItem(item, *driven, total, state, driver, launcher, console, verification,
                            outcome.tally);
      if (!folderThere) {
        outcome.readProblem = "保存位置已不能写入，其后的项未下载";
        break;
      }
    }
  }
  console.view->Finish();
  if (outcome.readProblem.empty()) {
    outcome.readProblem = listed.readProblem();
  }
  outcome.tally.unread = listed.unread();
  return outcome;
}

// The summary, the --failed file and the exit status.
int Finish(const cli::Options& options, const BatchOutcome& outcome, bool anyFailure) {
  const cli::BatchTally& tally = outcome.tally;
  int status = kAllTaken;
  if (tally.rejected > 0) {
    status = kRejected;
  } else if (anyFailure) {
    status = kSavedWithFailures;
  }
  if (!outcome.readProblem.empty()) {
    std::fprintf(stderr, "kelvrane-cli：%s\n", cli::TerminalText(outcome.readProblem).c_str());
    status = kListProblem;
  }
  std::fputs(cli::SummaryText(tally).c_str(), stderr);
  if (!options.failedFile.empty()) {
    std::vector<std::string> again = tally.failedAddresses;
    again.insert(again.end(), outcome.notDone.begin(), outcome.notDone.end());
    // A comment line, which a list read again skips: the rest of a list that was not read.
    for (const std::string& where : tally.unread) {
      again.push_back("# 中断时未读完：" + where + "起的网址未读，也未下载");
    }
    if (const std::string why = WriteLines(options.failedFile, again); !why.empty()) {
      std::fprintf(stderr, "kelvrane-cli：无法写入 %s：%s\n",
                   cli::TerminalText(options.failedFile).c_str(), why.c_str());
      status = kListProblem;
    }
  }
  return tally.interrupted ? kInterrupted : status;
}

}  // namespace

int main(int argc, char** argv) {
  const cli::ConsoleOutput output;
  const cli::ParseResult parsed = cli::ParseCommandLine(cli::CommandLineArguments(argc, argv));
  if (!parsed.error.empty()) {
    return UsageError(parsed.error);
  }
  const cli::Options& options = parsed.options;
  if (options.help) {
    std::fputs(cli::UsageText().c_str(), stdout);
    return kAllTaken;
  }
  std::string error;
  const std::string saveFolder = SaveFolder(options.saveFolder, error);
  if (saveFolder.empty()) {
    return UsageError(error);
  }
  std::vector<cli::AddressFile> listFiles;
  if (const int status = OpenListFiles(options.inputFiles, listFiles); status != kAllTaken) {
    return status;
  }
  JobSettings settings = DefaultJobSettings();
  settings.mainVideos = options.videos;
  settings.itemPagePacer =
      options.paceMilliseconds > 0
          ? std::make_shared<RequestPacer>(std::chrono::milliseconds(options.paceMilliseconds))
          : nullptr;
  if (const int status = LoadCookies(options, settings); status != kAllTaken) {
    return status;
  }
  // Lives until the process ends, as in the window program.
  static WindowState state;
  const Console console = AttachConsole(state, saveFolder, options);
  const BatchOutcome outcome = RunBatch(state, settings, options, listFiles, console);
  return Finish(options, outcome, *console.anyFailure);
}
