// What one harvest job's phases share.
#pragma once

#include <set>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/types.h"
#include "jobs/job_fetcher.h"
#include "jobs/job_settings.h"
#include "jobs/window_state.h"

namespace kelvrane {

struct HarvestContext {
  WindowState& state;
  const JobSettings& settings;
  Text jobFolderName;       // empty, or "\\" + a folder name
  Text pageText;            // PhasesPageText of the item page
  int downloadCounter = 0;  // files written
  // Whether a description locator showed this job's own description in 编辑框5; otherwise the
  // box may still hold the one of an earlier job.
  bool ownDescription = false;
  int failureCounter = 0;  // addresses whose fetch or write failed
  // Each address that failed, once, in the order it failed; the window lists them at the end.
  std::vector<SaveFailure> failures{};
  std::unordered_set<Text> failedAddresses{};  // the addresses of `failures`
  // The address and path of every failure told so far: the same fetch or save failing again
  // is told once.
  std::set<std::pair<Text, Text>> toldFailures{};
  // The item page could not be fetched, or is no item page: the job writes no data package.
  bool itemPageFailed = false;
  // A text of the job came back as the marketplace's sign-in page or its check: the job runs
  // no further phase, and a batch asks that marketplace for no further item.
  bool loginPage = false;
  // The item page did not come at all: the job runs no phase either.
  bool pageNotLoaded = false;
  // Every fetch of the job. Last, so that the saves it still reports while it is destroyed
  // find the fields above alive.
  JobFetcher fetcher{settings};
};

// The item page as the job's phases read it: with every ")" replaced by "\"".
Text PhasesPageText(Text page);

class RunJobFolders;

// Runs one whole harvest job on the calling thread, one of the run whose job folders `run`
// holds. Gives what it reported at its end.
JobResult RunHarvestJob(WindowState& state, const JobSettings& settings, RunJobFolders& run);

// Runs one whole harvest job on the calling thread, a run of its own.
JobResult RunHarvestJob(WindowState& state, const JobSettings& settings);

}  // namespace kelvrane
