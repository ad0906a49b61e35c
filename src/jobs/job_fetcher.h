// Everything one job fetches goes through its JobFetcher: the page-like texts (item page,
// description document, style sheets) and every picture, each of which is fetched and written
// to its file on one path. Within the job each address is fetched once: a repeat of an address
// that was answered with success is served from the text held or from the file just written.
// The first text a job asks for is its item page: when that came from the internet, nothing
// the job fetches after it may go to this computer or its local network (NetworkReach); until
// then each fetch is kept to where its first request went.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string_view>

#include "base/files.h"
#include "base/types.h"
#include "jobs/job_settings.h"

namespace kelvrane {

// What became of one picture save.
enum class SaveOutcome {
  Written,      // the answer's bytes are in the file
  NoAnswer,     // no whole answer arrived: refused address, no connection, broken off, stalled
  ErrorStatus,  // a whole answer with a status of 400 or more; nothing written
  WriteFailed,  // the answer was good but the file could not be written
  // Left out by the job's budgets (JobBudgets); nothing written:
  TooManyPictures,  // the phase has saved its number of pictures; not fetched
  OverByteBudget,   // the job's picture bytes would pass its budget
  LowDiskSpace,     // the save folder's disk would keep less free space than it must
  NotVideo,         // a video's answer was no video (an error page, say); nothing written
  // The address led to this computer or its local network, which a page from the internet may
  // not make the job ask (NetworkReach); nothing was sent there, nothing written.
  LocalNetwork,
  // The job was abandoned (JobSettings::abandoned) before the save landed: its fetch was
  // ended or never sent, and nothing was written.
  Abandoned,
};

struct SaveResult {
  SaveOutcome outcome = SaveOutcome::NoAnswer;
  long status = 0;           // the final HTTP status, 0 when there was no answer
  FileError writeError = 0;  // WriteFailed: the errno value that stopped the write
  bool timedOut = false;     // NoAnswer: the transfer was given up by a time limit
  bool tooLarge = false;     // NoAnswer: the transfer was ended by its size limit
  bool written() const { return outcome == SaveOutcome::Written; }
};

// The error of a write that the free-space check (JobBudgets::keepFreeBytes) refused; no errno
// value, so that it is told apart from a disk that filled up during the write.
inline constexpr FileError kLowDiskSpaceError = -1;

// Texts fetched ahead of their use (JobFetcher::Prefetch), at most this many for one job.
inline constexpr std::size_t kMostPrefetches = 16;

// Called once per save, in the order the saves were asked for.
using SaveReport =
    std::function<void(std::string_view address, std::string_view path, const SaveResult&)>;

class JobFetcher {
 public:
  explicit JobFetcher(const JobSettings& settings);
  ~JobFetcher();  // waits for every save that is still under way
  JobFetcher(const JobFetcher&) = delete;
  JobFetcher& operator=(const JobFetcher&) = delete;

  // The body of the answer, whatever its status (FetchBytes with the settings' limits). A
  // repeat of an address answered with success earlier in the job is served from memory, within
  // a bounded amount of held text.
  Bytes FetchText(std::string_view address);
  FetchResult FetchTextChecked(std::string_view address);
  // FetchTextChecked of the job's item page (or a short link to it), which waits for the
  // settings' item-page pace of its marketplace. Every request the job makes after it names
  // it as the Referer.
  FetchResult FetchItemPage(std::string_view address);

  // Starts fetching a text that the job will ask for with FetchText later, ahead of the
  // pictures that wait, so that it is under way or there when it is asked for. Only a later
  // FetchText of the same address uses the answer, and reports on it then; a text that is
  // never asked for changes nothing. A few texts per job at most; nothing when the text is
  // held already.
  void Prefetch(std::string_view address);

  // The body of a successful answer to `address` that the job holds, or null. Stays valid as
  // long as the fetcher.
  const Bytes* HeldText(std::string_view address) const;

  // The one way a picture reaches a file: fetches `address` and writes the answer's bytes to
  // `path`, only when the answer was a success, so that a failed fetch leaves no file behind.
  // `path` lies below `saveFolder`, and no link below the save folder is written through or
  // entered (WriteWholeFileBelow). A save past the settings' budgets is left out, with the
  // outcome that says which (TooManyPictures, OverByteBudget, LowDiskSpace). The save may
  // finish later, concurrently with other saves; `report` hears of it in order. Saves to the
  // same path land in the order they were asked for.
  void SavePicture(std::string_view address, std::string_view saveFolder, std::string_view path,
                   SaveReport report = {});

  // As SavePicture for a main video: fetched within the video limits and written to its file
  // as it arrives, only when the answer is a video (IsVideoBody), else reported as NotVideo; a
  // body whose first bytes are no video's is given up there. It counts against the pictures of
  // the phase and the job's bytes as a picture does.
  void SaveVideo(std::string_view address, std::string_view saveFolder, std::string_view path,
                 SaveReport report = {});

  // The one way the job's other files (the local copy of the description, the CSV) are
  // written: once every save to `path` asked for so far has landed, writes the parts whole to
  // `path` below `saveFolder` (WriteWholeFileBelow). The first time the job looks in a folder
  // (PathExists) or writes to it, pictures included, the unfinished files that an earlier run
  // left there are removed. kLowDiskSpaceError when the disk would keep less free space than
  // the budgets ask.
  FileError WriteFile(std::string_view saveFolder, std::string_view path,
                      std::initializer_list<std::string_view> parts);

  // The folders `levels` below `saveFolder` (each the one before it and one level more, GBK)
  // are made when the job first writes a file into the last of them, and not before: a phase
  // that saves nothing leaves no empty folder behind. A level that cannot be made fails that
  // write with its error.
  void MakeOnFirstWrite(std::string_view saveFolder, std::initializer_list<Text> levels);

  // Starts a new phase of the job: the count of pictures against JobBudgets::picturesPerPhase
  // starts again.
  void StartPhase();

  // Whether `path` below `saveFolder` exists (PathExistsBelow) once every save to it that was
  // asked for has landed.
  bool PathExists(std::string_view saveFolder, std::string_view path);
  // Waits until every save to `path` asked for so far has landed.
  void Settle(std::string_view path);
  // Waits until every save asked for so far has landed and been reported.
  void Finish();
  // Once the job is abandoned, each save that has not landed ends as Abandoned as soon as the
  // fetcher next waits or is asked for a save; texts are still fetched.

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kelvrane
