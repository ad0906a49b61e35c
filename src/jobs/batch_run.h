// A batch run on a thread of its own: its items run one after another through the batch
// driver (jobs/batch_driver.h), each as a press of 立即下载 runs its job, with the item's address
// in the address box, while the next items' pages are fetched ahead. So the window's log,
// counter and description panel follow the item in progress. The batch runs with the save
// folder and options the window showed when it started; the address box gets back what the
// seller had typed when the batch ends.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>

#include "base/types.h"
#include "jobs/batch_queue.h"
#include "jobs/launcher.h"
#include "jobs/window_state.h"

namespace kelvrane {

// The save folder and the four options a batch runs with.
struct BatchSettings {
  Text saveFolder;
  std::array<bool, kTickControlCount> ticks{};
};

BatchSettings CurrentBatchSettings(const WindowState& state);
// "保存位置：… 选项：…" naming the folder and the ticked options (GBK).
Text BatchSettingsLine(const BatchSettings& settings);

class BatchRun {
 public:
  // Runs a routine later on the thread that owns the batch; it is called from the batch's
  // thread and must not run the routine in place.
  using Post = std::function<void(std::function<void()>)>;

  // `changed` runs on the owner's thread after every change of the batch.
  BatchRun(WindowState& state, DownloadLauncher& launcher, Post post,
           std::function<void()> changed);
  ~BatchRun();
  BatchRun(const BatchRun&) = delete;
  BatchRun& operator=(const BatchRun&) = delete;

  // Starts a batch of `addresses` with the folder and options the window shows now; a batch
  // counts as one press, whose survey is offered once the batch has ended. False while the
  // thread of an earlier batch has not ended, for no address, and when the save folder is gone
  // or cannot be written (its message is shown, problem() holds it).
  bool Start(const TextList& addresses);
  // No new item starts; the item in flight is abandoned: failed as stopped, its job starts no
  // further phase and its fetches end.
  void Stop();
  // Runs the failed items again, with the folder and options the window shows now. False
  // while the batch's thread has not ended, when no item had failed or when the save folder
  // is refused.
  bool RetryFailed();

  const BatchQueue& queue() const { return queue_; }
  const BatchSettings& settings() const { return settings_; }
  // The batch's thread has not ended yet (also after 停止).
  bool JobInFlight() const { return threadRunning_; }
  // The batch has items that wait or run and was not stopped.
  bool Active() const;
  // Why the batch did not start or stopped on its own (the save folder's message, GBK); empty
  // when it did not.
  const Text& problem() const { return problem_; }

 private:
  struct Link;

  // Whether the save folder can take the batch's files; tells its message when it cannot.
  bool SaveFolderReady();
  bool Go();
  void OnItemStarts(std::size_t index);
  void OnItemEnds(std::size_t index, LaunchOutcome outcome, JobResult result);
  void OnThreadEnds();
  void Changed();

  WindowState& state_;
  DownloadLauncher& launcher_;
  std::function<void()> changed_;
  BatchQueue queue_;
  BatchSettings settings_;
  Text sellersAddress_;  // what the address box held when the batch started
  Text problem_;
  bool threadRunning_ = false;
  bool surveyDue_ = false;
  // Set by 停止: the item in flight is abandoned and no further item starts.
  std::shared_ptr<std::atomic<bool>> stop_;
  // What the batch's thread reaches this run through; cut when the run ends.
  std::shared_ptr<Link> link_;
};

}  // namespace kelvrane
