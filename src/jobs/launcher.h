// The download button's handler: checks the address, counts the press, offers the survey
// and starts the single-picture download or the harvest job on a worker thread.
#pragma once

#include <functional>

#include "jobs/job_settings.h"
#include "jobs/window_state.h"

namespace kelvrane {

class DownloadLauncher {
 public:
  // `showSurvey` shows the survey modally and returns when it has closed; may be empty.
  // `startWorker` defaults to StartWorker; tests may run the routine in place.
  DownloadLauncher(WindowState& state, JobSettings settings, std::function<void()> showSurvey = {},
                   std::function<bool(std::function<void()>)> startWorker = {});

  // One press of 按钮2. Returns false when the address was rejected.
  bool Press();
  int PressCount() const { return pressCount_; }

 private:
  WindowState& state_;
  JobSettings settings_;
  std::function<void()> showSurvey_;
  std::function<bool(std::function<void()>)> startWorker_;
  int pressCount_ = 0;
};

}  // namespace kelvrane
