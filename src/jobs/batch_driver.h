// A batch's items run one after another on one thread, each as one press of 立即下载 runs its
// job, while the item pages and documents of the next items are fetched ahead (ItemLookAhead)
// in the same transfer group, so within the same connection limits. The files, log lines and
// numbering are what the items give one after another. kelvrane-cli and the batch window both
// run their batches through it.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "base/types.h"
#include "jobs/job_settings.h"
#include "jobs/launcher.h"
#include "jobs/window_state.h"

namespace kelvrane {

class ItemLookAhead;

// The items fetched ahead of the one that runs, unless told otherwise.
inline constexpr std::size_t kItemsAhead = 2;

class BatchDriver {
 public:
  struct Item {
    std::size_t key = 0;  // the caller's own, handed back as given
    // What the item's job finds in 编辑框4 (GBK); empty for an item that runs no job (a line
    // that is no address), which keeps its place in the order.
    Text boxText;
  };
  // The next item of the batch, or nothing at its end. Called ahead of the item's turn.
  using Source = std::function<std::optional<Item>()>;

  // Everything here runs on the thread that runs the jobs. `itemsAhead` 0: nothing is fetched
  // ahead.
  BatchDriver(const WindowState& state, const JobSettings& settings, std::size_t itemsAhead,
              Source source);
  ~BatchDriver();
  BatchDriver(const BatchDriver&) = delete;
  BatchDriver& operator=(const BatchDriver&) = delete;

  // The next item to run; the one given before has run or was passed over.
  std::optional<Item> Next();
  // From now on nothing more is fetched ahead (Ctrl-C, 停止); the items still come.
  void StopLookingAhead() { lookingAhead_ = false; }

  // Runs `item`'s job on this thread as an item of the batch: 编辑框4 := its address, then
  // the launcher's job with the batch's settings (and `abandoned`, when given).
  LaunchOutcome Run(const Item& item, WindowState& state, DownloadLauncher& launcher,
                    JobResult& result,
                    std::shared_ptr<const std::atomic<bool>> abandoned = nullptr);

  // The settings the batch's jobs run with: the look-ahead's group and texts in them.
  const JobSettings& ItemSettings() const { return settings_; }
  // The look-ahead; null when nothing is fetched ahead.
  ItemLookAhead* LookAhead() const { return settings_.lookAhead.get(); }

 private:
  struct Upcoming {
    Item item;
    bool lookedAhead = false;
  };

  Source source_;
  std::size_t ahead_;
  JobSettings settings_;
  std::deque<Upcoming> upcoming_;
  bool frontLookedAhead_ = false;
  bool lookingAhead_ = true;
};

}  // namespace kelvrane
