// Everything one job fetches goes through its JobFetcher: the page-like texts (item page,
// description document, style sheets) and every picture, each of which is fetched and written
// to its file on one path. Within the job each address is fetched once: a repeat of an address
// that was answered with success is served from the text held or from the file just written.
#pragma once

#include <functional>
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
};

struct SaveResult {
  SaveOutcome outcome = SaveOutcome::NoAnswer;
  long status = 0;           // the final HTTP status, 0 when there was no answer
  FileError writeError = 0;  // WriteFailed: the errno value that stopped the write
  bool timedOut = false;     // NoAnswer: the transfer was given up by a time limit
  bool written() const { return outcome == SaveOutcome::Written; }
};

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
  // entered (WriteWholeFileBelow). The save may finish later, concurrently with other saves;
  // `report` hears of it in order. Saves to the same path land in the order they were asked
  // for.
  void SavePicture(std::string_view address, std::string_view saveFolder, std::string_view path,
                   SaveReport report = {});

  // Whether `path` below `saveFolder` exists (PathExistsBelow) once every save to it that was
  // asked for has landed.
  bool PathExists(std::string_view saveFolder, std::string_view path);
  // Waits until every save to `path` asked for so far has landed.
  void Settle(std::string_view path);
  // Waits until every save asked for so far has landed and been reported.
  void Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kelvrane
