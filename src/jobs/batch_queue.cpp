#include "jobs/batch_queue.h"

namespace kelvrane {

void BatchQueue::Load(const TextList& addresses) {
  items_.clear();
  for (const Text& address : addresses) {
    items_.push_back({address});
  }
  running_.reset();
  stoppedItem_.reset();
  stopped_ = false;
}

std::optional<std::size_t> BatchQueue::StartNext() {
  if (running_ || stopped_) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].state == BatchItemState::Waiting) {
      items_[i].state = BatchItemState::Running;
      running_ = i;
      return i;
    }
  }
  return std::nullopt;
}

void BatchQueue::Start(std::size_t index) {
  if (running_ || stopped_ || index >= items_.size() ||
      items_[index].state != BatchItemState::Waiting) {
    return;
  }
  items_[index].state = BatchItemState::Running;
  running_ = index;
}

void BatchQueue::PutBack(std::size_t index) {
  if (running_ != index) {
    return;
  }
  items_[index].state = BatchItemState::Waiting;
  running_.reset();
}

void BatchQueue::Finish(std::size_t index, int newFiles, std::vector<SaveFailure> failureList) {
  const int failures = static_cast<int>(failureList.size());
  if (running_ == index) {
    FinishRunning(newFiles, failures, std::move(failureList));
  } else if (stoppedItem_ == index) {
    FinishStopped(newFiles, failures, std::move(failureList));
  }
}

void BatchQueue::FinishRunning(int newFiles, int failures, std::vector<SaveFailure> failureList) {
  if (!running_) {
    return;
  }
  BatchItem& item = items_[*running_];
  item.newFiles = newFiles;
  item.failures = failures;
  item.failureList = std::move(failureList);
  item.state = failures > 0 ? BatchItemState::Failed : BatchItemState::Done;
  running_.reset();
}

void BatchQueue::Stop() {
  stopped_ = true;
  if (running_) {
    BatchItem& item = items_[*running_];
    item.state = BatchItemState::Failed;
    item.stopped = true;
    stoppedItem_ = running_;
    running_.reset();
  }
}

void BatchQueue::FinishStopped(int newFiles, int failures, std::vector<SaveFailure> failureList) {
  if (!stoppedItem_) {
    return;
  }
  BatchItem& item = items_[*stoppedItem_];
  if (item.stopped) {
    item.newFiles = newFiles;
    item.failures = failures;
    item.failureList = std::move(failureList);
  }
  stoppedItem_.reset();
}

bool BatchQueue::RetryFailed() {
  bool any = false;
  for (BatchItem& item : items_) {
    if (item.state == BatchItemState::Failed) {
      item = BatchItem{item.address};
      any = true;
    }
  }
  if (any) {
    stopped_ = false;
  }
  return any;
}

std::size_t BatchQueue::Finished() const {
  std::size_t finished = 0;
  for (const BatchItem& item : items_) {
    if (item.state == BatchItemState::Done || item.state == BatchItemState::Failed) {
      ++finished;
    }
  }
  return finished;
}

int BatchQueue::Percent() const {
  if (items_.empty()) {
    return 0;
  }
  return static_cast<int>(Finished() * 100 / items_.size());
}

TextList BatchQueue::FailedAddresses() const {
  TextList failed;
  for (const BatchItem& item : items_) {
    if (item.state == BatchItemState::Failed) {
      failed.push_back(item.address);
    }
  }
  return failed;
}

int BatchQueue::NewFiles() const {
  int files = 0;
  for (const BatchItem& item : items_) {
    files += item.newFiles;
  }
  return files;
}

int BatchQueue::Failures() const {
  int failures = 0;
  for (const BatchItem& item : items_) {
    failures += item.failures;
  }
  return failures;
}

}  // namespace kelvrane
