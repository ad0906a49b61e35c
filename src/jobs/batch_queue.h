// The items of a batch and where each stands: they run one after another, each through one
// job; a batch that was stopped starts no new item; retrying puts the failed items back.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "base/types.h"
#include "jobs/window_state.h"

namespace kelvrane {

enum class BatchItemState { Waiting, Running, Done, Failed };

struct BatchItem {
  Text address;
  BatchItemState state = BatchItemState::Waiting;
  int newFiles = 0;      // files the item's job wrote
  int failures = 0;      // addresses its job could not fetch or save
  bool stopped = false;  // failed because the batch was stopped while it ran
  // What its job could not save, once per address, in the order they failed.
  std::vector<SaveFailure> failureList{};
};

class BatchQueue {
 public:
  // The items of `addresses`, all waiting, in that order; the batch is not stopped.
  void Load(const TextList& addresses);

  const std::vector<BatchItem>& items() const { return items_; }

  // The first waiting item, now running; none while an item runs, when the batch was stopped
  // or when no item waits.
  std::optional<std::size_t> StartNext();
  // The waiting item `index` runs, unless another one does or the batch was stopped.
  void Start(std::size_t index);
  // The running item `index` did not run after all: it waits again.
  void PutBack(std::size_t index);
  // The running item's job ended: done when it failed at nothing, failed otherwise.
  void FinishRunning(int newFiles, int failures, std::vector<SaveFailure> failureList = {});
  // The job of item `index` ended, the running item or the one failed as stopped: each as its
  // Finish… says, with `failureList` as its failures.
  void Finish(std::size_t index, int newFiles, std::vector<SaveFailure> failureList);
  // Starts no new item; the running one is failed as stopped.
  void Stop();
  // The job of the item failed as stopped ended after all: its counts are kept, it stays
  // failed.
  void FinishStopped(int newFiles, int failures, std::vector<SaveFailure> failureList = {});
  // The failed items wait again, their counts cleared, and the batch may go on. False when no
  // item had failed.
  bool RetryFailed();

  bool stopped() const { return stopped_; }
  // Whether an item runs.
  bool running() const { return running_.has_value(); }
  // Items done or failed, and all items.
  std::size_t Finished() const;
  // Finished items as a share of all, 0 to 100.
  int Percent() const;
  // The addresses of the failed items, in list order.
  TextList FailedAddresses() const;
  // Files written and failures over all items.
  int NewFiles() const;
  int Failures() const;

 private:
  std::vector<BatchItem> items_;
  std::optional<std::size_t> running_;
  std::optional<std::size_t> stoppedItem_;  // the item failed as stopped whose job runs on
  bool stopped_ = false;
};

}  // namespace kelvrane
