#include "jobs/batch_run.h"

#include <atomic>
#include <string_view>
#include <utility>
#include <vector>

#include "base/codepage.h"
#include "base/platform.h"
#include "base/text.h"
#include "jobs/batch_driver.h"
#include "jobs/save_folder.h"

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
}

BatchRun::~BatchRun() {
  link_->run = nullptr;
  if (stop_) {
    stop_->store(true);  // nothing is left to show the batch: it ends with its window
  }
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
  if (threadRunning_ || addresses.empty() || !SaveFolderReady()) {
    return false;
  }
  queue_.Load(addresses);
  return Go();
}

bool BatchRun::RetryFailed() {
  if (threadRunning_ || queue_.FailedAddresses().empty() || !SaveFolderReady()) {
    return false;
  }
  queue_.RetryFailed();
  return Go();
}

bool BatchRun::SaveFolderReady() {
  problem_.clear();
  const Text saveFolder = state_.GetText(TextControl::编辑框2);
  if (SaveFolderUsable(saveFolder)) {
    return true;
  }
  problem_ = SaveFolderMessage(saveFolder);
  ShowMessage(problem_);
  Changed();
  return false;
}

void BatchRun::Stop() {
  if (stop_) {
    stop_->store(true);
  }
  queue_.Stop();
  Changed();
}

void BatchRun::Changed() {
  if (changed_) {
    changed_();
  }
}

bool BatchRun::Go() {
  settings_ = CurrentBatchSettings(state_);
  sellersAddress_ = state_.GetText(TextControl::编辑框4);
  // A batch and a retry are a press each; the survey waits for their end.
  surveyDue_ = launcher_.CountPress() || surveyDue_;

  struct Planned {
    std::size_t index;
    Text address;
  };
  std::vector<Planned> plan;
  for (std::size_t i = 0; i < queue_.items().size(); ++i) {
    if (queue_.items()[i].state == BatchItemState::Waiting) {
      plan.push_back({i, queue_.items()[i].address});
    }
  }
  stop_ = std::make_shared<std::atomic<bool>>(false);
  threadRunning_ = true;
  std::weak_ptr<Link> weak = link_;
  auto tell = [weak](auto routine) {
    const std::shared_ptr<Link> link = weak.lock();
    if (!link) {
      return;
    }
    link->post([weak, routine = std::move(routine)]() mutable {
      const std::shared_ptr<Link> owner = weak.lock();
      if (owner && owner->run) {
        routine(*owner->run);
      }
    });
  };
  WindowState& state = state_;
  DownloadLauncher& launcher = launcher_;
  const bool started =
      launcher_.StartWorker([&state, &launcher, plan = std::move(plan), stop = stop_, tell] {
        std::size_t next = 0;
        BatchDriver driver(state, launcher.settings(), kItemsAhead,
                           [&plan, &next]() -> std::optional<BatchDriver::Item> {
                             if (next == plan.size()) {
                               return std::nullopt;
                             }
                             const Planned& planned = plan[next++];
                             return BatchDriver::Item{planned.index, planned.address};
                           });
        while (const std::optional<BatchDriver::Item> item = driver.Next()) {
          if (stop->load()) {
            break;
          }
          const std::size_t index = item->key;
          tell([index](BatchRun& run) { run.OnItemStarts(index); });
          JobResult result;
          const LaunchOutcome outcome = driver.Run(*item, state, launcher, result, stop);
          tell([index, outcome, result = std::move(result)](BatchRun& run) mutable {
            run.OnItemEnds(index, outcome, std::move(result));
          });
          if (outcome == LaunchOutcome::NoSaveFolder) {
            break;  // every item after it would meet the same folder
          }
        }
        tell([](BatchRun& run) { run.OnThreadEnds(); });
      });
  if (!started) {
    threadRunning_ = false;
  }
  Changed();
  return started;
}

void BatchRun::OnItemStarts(std::size_t index) {
  queue_.Start(index);
  Changed();
}

void BatchRun::OnItemEnds(std::size_t index, LaunchOutcome outcome, JobResult result) {
  switch (outcome) {
    case LaunchOutcome::NoSaveFolder:
      // The item did not run: it waits for the batch to go on once the folder is back.
      queue_.PutBack(index);
      queue_.Stop();
      problem_ = SaveFolderMessage(settings_.saveFolder);
      ShowMessage(problem_);
      break;
    case LaunchOutcome::NoAddress:
      queue_.Finish(
          index, 0,
          {{queue_.items()[index].address, {}, Gbk("网址格式不对"), FailureKind::PageNotLoaded}});
      break;
    case LaunchOutcome::Started:
      queue_.Finish(index, result.filesWritten, std::move(result.failures));
      break;
  }
  Changed();
}

void BatchRun::OnThreadEnds() {
  threadRunning_ = false;
  stop_.reset();
  // The address box is the seller's again.
  state_.SetText(TextControl::编辑框4, sellersAddress_);
  Changed();
  if (std::exchange(surveyDue_, false)) {
    launcher_.ShowSurvey();
  }
}

}  // namespace kelvrane
