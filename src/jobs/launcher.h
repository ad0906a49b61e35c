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

// What became of a press or a batch item.
enum class LaunchOutcome {
  Started,       // its job ran or runs
  NoAddress,     // the address box holds no address: nothing started
  NoSaveFolder,  // the save folder is gone or cannot be written (SaveFolderUsable): nothing started
};

class DownloadLauncher {
 public:
  // `showSurvey` shows the survey modally and returns when it has closed; may be empty.
  // `startWorker` defaults to StartWorker; tests may run the routine in place.
  DownloadLauncher(WindowState& state, JobSettings settings, std::function<void()> showSurvey = {},
                   std::function<bool(std::function<void()>)> startWorker = {});

  // One press of 按钮2. Returns false when the address or the save folder was rejected, each
  // with its message; such a press is not counted.
  bool Press();

  // A batch counts as one press, which offers the survey only once the batch has ended.
  // Counts it; true when the survey is due with it.
  bool CountPress();
  // Shows the survey, when there is one to show.
  void ShowSurvey();
  // Runs the job of the address in 编辑框4 on the calling thread, as an item of a batch, with
  // `settings` (the batch's look-ahead and stop among them): no press is counted, no survey
  // offered and no message shown. `result` gets how the job ended.
  LaunchOutcome RunBatchItem(const JobSettings& settings, JobResult& result);
  // Starts `routine` as the launcher starts a job (on a worker thread unless told otherwise).
  bool StartWorker(std::function<void()> routine);

  // The settings a press runs its job with.
  const JobSettings& settings() const { return settings_; }
  int PressCount() const { return pressCount_; }

 private:
  LaunchOutcome Check() const;

  WindowState& state_;
  JobSettings settings_;
  std::function<void()> showSurvey_;
  std::function<bool(std::function<void()>)> startWorker_;
  int pressCount_ = 0;
  // The job folders of this launcher's jobs: its run. Shared with the jobs on their threads.
  std::shared_ptr<RunJobFolders> jobFolders_ = std::make_shared<RunJobFolders>();
};

}  // namespace kelvrane
