// What one harvest job's phases share.
#pragma once

#include "base/types.h"
#include "jobs/job_fetcher.h"
#include "jobs/job_settings.h"
#include "jobs/window_state.h"

namespace kelvrane {

struct HarvestContext {
  WindowState& state;
  const JobSettings& settings;
  Text jobFolderName;       // empty, or "\\" + a folder name
  Text pageText;            // the item page with every ")" replaced by "\""
  int downloadCounter = 0;  // files written
  // Whether a description locator showed this job's own description in 编辑框5; otherwise the
  // box may still hold the one of an earlier job.
  bool ownDescription = false;
  int failureCounter = 0;        // fetches and writes that failed
  JobFetcher fetcher{settings};  // every fetch of the job
};

// Runs one whole harvest job on the calling thread.
void RunHarvestJob(WindowState& state, const JobSettings& settings);

}  // namespace kelvrane
