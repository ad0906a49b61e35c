// A batch run through the download launcher: each item is one job, started as a press of
// 立即下载 starts it, with the item's address in the address box; the next item starts once the
// window state tells the job's end. So the window's log, counter and description panel follow
// the item in progress. The batch runs with the save folder and options the window showed
// when it started.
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
  // Runs a routine later on the thread that owns the batch; it is called from the listener of
  // the window state, on a job's thread, and must not run the routine in place.
  using Post = std::function<void(std::function<void()>)>;

  // `changed` runs on the owner's thread after every change of the batch.
  BatchRun(WindowState& state, DownloadLauncher& launcher, Post post,
           std::function<void()> changed);
  ~BatchRun();
  BatchRun(const BatchRun&) = delete;
  BatchRun& operator=(const BatchRun&) = delete;

  // Starts a batch of `addresses` with the folder and options the window shows now; a batch
  // counts as one press. False while a job of an earlier batch has not ended, or for no
  // address.
  bool Start(const TextList& addresses);
  // No new item starts; the item in flight is abandoned: failed as stopped, its job starts no
  // further phase.
  void Stop();
  // Runs the failed items again, with the folder and options the window shows now. False
  // while a job of the batch has not ended or when no item had failed.
  bool RetryFailed();

  const BatchQueue& queue() const { return queue_; }
  const BatchSettings& settings() const { return settings_; }
  // A job this batch started has not ended yet (also after 停止).
  bool JobInFlight() const { return jobInFlight_; }
  // The batch has items that wait or run and was not stopped.
  bool Active() const;

 private:
  struct Link;

  void Go(bool countPress);
  void StartNextItem();
  void OnJobEnd(int filesWritten, int failures);

  WindowState& state_;
  DownloadLauncher& launcher_;
  std::function<void()> changed_;
  BatchQueue queue_;
  BatchSettings settings_;
  bool jobInFlight_ = false;
  bool pressCounted_ = false;
  // Set by 停止: the job of the item in flight starts no further phase.
  std::shared_ptr<std::atomic<bool>> abandonItem_;
  // What the state's listener reaches this run through; cut when the run ends.
  std::shared_ptr<Link> link_;
};

}  // namespace kelvrane
