// Saving the one picture that 编辑框4 names into the save folder.
#pragma once

#include "jobs/job_settings.h"
#include "jobs/window_state.h"

namespace kelvrane {

// Runs on the calling thread; reads everything it needs from `state` when it needs it. Gives
// what it reported at its end.
JobResult RunSinglePictureDownload(WindowState& state, const JobSettings& settings);

}  // namespace kelvrane
