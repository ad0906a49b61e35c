#include "jobs/batch_run.h"

#include <atomic>
#include <string_view>
#include <utility>

#include "base/codepage.h"
#include "base/text.h"

namespace kelvrane {

namespace {

// The options as the batch window names them, in the order of 选择框1..4.
constexpr std::array<std::string_view, kTickControlCount> kOptionNames = {
    "下载宝贝图片", "智能分类保存", "导出CSV数据包", "自动删除超链接"};

}  // namespace

struct BatchRun::Link {
  Post post;
  // Read and cut on the owner's thread only.
  BatchRun* run = nullptr;
};

BatchSettings CurrentBatchSettings(const WindowState& state) {
  BatchSettings settings;
  settings.saveFolder = state.GetText(TextControl::编辑框2);
  for (std::size_t i = 0; i < kTickControlCount; ++i) {
    settings.ticks[i] = state.IsTicked(static_cast<TickControl>(i));
  }
  return settings;
}

Text BatchSettingsLine(const BatchSettings& settings) {
  Text options;
  for (std::size_t i = 0; i < kTickControlCount; ++i) {
    if (settings.ticks[i]) {
      options += options.empty() ? Text() : Gbk("、");
      options += Gbk(kOptionNames[i]);
    }
  }
  if (options.empty()) {
    options = Gbk("无");
  }
  return TextJoin({Gbk("保存位置："), settings.saveFolder, Gbk("　选项："), options});
}

BatchRun::BatchRun(WindowState& state, DownloadLauncher& launcher, Post post,
                   std::function<void()> changed)
    : state_(state),
      launcher_(launcher),
      changed_(std::move(changed)),
      link_(std::make_shared<Link>()) {
  link_->post = std::move(post);
  link_->run = this;
  // The state keeps its listeners for as long as it lives: this one reaches the run only while
  // the link is held.
  std::weak_ptr<Link> weak = link_;
  state_.AddListener([weak](const StateChange& change) {
    if (change.what != Changed::JobEnd) {
      return;
    }
    const std::shared_ptr<Link> link = weak.lock();
    if (!link) {
      return;
    }
    const int files = change.filesWritten;
    const int failures = static_cast<int>(change.failures.size());
    link->post([weak, files, failures] {
      const std::shared_ptr<Link> owner = weak.lock();
      if (owner && owner->run) {
        owner->run->OnJobEnd(files, failures);
      }
    });
  });
}

BatchRun::~BatchRun() {
  link_->run = nullptr;
}

bool BatchRun::Active() const {
  if (queue_.stopped()) {
    return false;
  }
  for (const BatchItem& item : queue_.items()) {
    if (item.state == BatchItemState::Waiting || item.state == BatchItemState::Running) {
      return true;
    }
  }
  return false;
}

bool BatchRun::Start(const TextList& addresses) {
  if (jobInFlight_ || addresses.empty()) {
    return false;
  }
  queue_.Load(addresses);
  Go(true);
  return true;
}

bool BatchRun::RetryFailed() {
  if (jobInFlight_ || !queue_.RetryFailed()) {
    return false;
  }
  // A retry is a press of its own.
  Go(true);
  return true;
}

void BatchRun::Stop() {
  if (queue_.running() && abandonItem_) {
    abandonItem_->store(true);
  }
  queue_.Stop();
  if (changed_) {
    changed_();
  }
}

void BatchRun::Go(bool countPress) {
  settings_ = CurrentBatchSettings(state_);
  pressCounted_ = !countPress;
  StartNextItem();
}

void BatchRun::StartNextItem() {
  for (;;) {
    const std::optional<std::size_t> next = queue_.StartNext();
    if (!next) {
      break;
    }
    // Each item runs with the folder and options of the batch's start, whatever the window
    // was changed to meanwhile.
    if (state_.GetText(TextControl::编辑框2) != settings_.saveFolder) {
      state_.SetText(TextControl::编辑框2, settings_.saveFolder);
    }
    for (std::size_t i = 0; i < kTickControlCount; ++i) {
      const auto tick = static_cast<TickControl>(i);
      if (state_.IsTicked(tick) != settings_.ticks[i]) {
        state_.SetTicked(tick, settings_.ticks[i]);
      }
    }
    state_.SetText(TextControl::编辑框4, queue_.items()[*next].address);
    jobInFlight_ = true;
    const bool first = !pressCounted_;
    pressCounted_ = true;
    abandonItem_ = std::make_shared<std::atomic<bool>>(false);
    if (launcher_.PressBatchItem(first, abandonItem_)) {
      break;
    }
    // The launcher turned the address down: the item fails, the batch goes on.
    jobInFlight_ = false;
    queue_.FinishRunning(0, 1);
  }
  if (changed_) {
    changed_();
  }
}

void BatchRun::OnJobEnd(int filesWritten, int failures) {
  if (!jobInFlight_) {
    return;  // a job of the main window's own button
  }
  jobInFlight_ = false;
  if (queue_.running()) {
    queue_.FinishRunning(filesWritten, failures);
  } else {
    queue_.FinishStopped(filesWritten, failures);
  }
  StartNextItem();
}

}  // namespace kelvrane
