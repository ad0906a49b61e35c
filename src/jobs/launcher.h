// The download button's handler: checks the address, counts the press, offers the survey
// and starts the single-picture download or the harvest job on a worker thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string_view>

#include "jobs/job_folder.h"
#include "jobs/job_settings.h"
#include "jobs/window_state.h"
#include "pages/item_address.h"

namespace kelvrane {

class DownloadLauncher {
 public:
  // `showSurvey` shows the survey modally and returns when it has closed; may be empty.
  // `startWorker` defaults to StartWorker; tests may run the routine in place.
  DownloadLauncher(WindowState& state, JobSettings settings, std::function<void()> showSurvey = {},
                   std::function<bool(std::function<void()>)> startWorker = {});

  // One press of 按钮2. Returns false when the address was rejected.
  bool Press();
  // One item of a batch, started as a press starts its job. A batch counts as one press: only
  // its first item counts and may offer the survey. The job is abandoned once `abandoned`
  // holds true.
  bool PressBatchItem(bool firstOfBatch, std::shared_ptr<const std::atomic<bool>> abandoned);
  int PressCount() const { return pressCount_; }

 private:
  bool Launch(bool countPress, std::shared_ptr<const std::atomic<bool>> abandoned);

  WindowState& state_;
  JobSettings settings_;
  std::function<void()> showSurvey_;
  std::function<bool(std::function<void()>)> startWorker_;
  int pressCount_ = 0;
  // The job folders of this launcher's jobs: its run. Shared with the jobs on their threads.
  std::shared_ptr<RunJobFolders> jobFolders_ = std::make_shared<RunJobFolders>();
};

}  // namespace kelvrane
