#include "jobs/batch_driver.h"

#include <utility>

#include "jobs/item_look_ahead.h"

namespace kelvrane {

BatchDriver::BatchDriver(const WindowState& state, const JobSettings& settings,
                         std::size_t itemsAhead, Source source)
    : source_(std::move(source)), ahead_(itemsAhead), settings_(settings) {
  if (ahead_ > 0) {
    settings_.lookAhead = std::make_shared<ItemLookAhead>(state, settings);
  }
}

BatchDriver::~BatchDriver() = default;

std::optional<BatchDriver::Item> BatchDriver::Next() {
  ItemLookAhead* lookAhead = settings_.lookAhead.get();
  if (frontLookedAhead_) {
    lookAhead->Done();
    frontLookedAhead_ = false;
  }
  // The item that runs next and `ahead_` after it are read, those with an address handed to the
  // look-ahead as they come.
  while (upcoming_.size() <= ahead_) {
    std::optional<Item> next = source_();
    if (!next) {
      break;
    }
    Upcoming upcoming{std::move(*next)};
    upcoming.lookedAhead = lookAhead != nullptr && lookingAhead_ && !upcoming.item.boxText.empty();
    if (upcoming.lookedAhead) {
      lookAhead->Add(upcoming.item.boxText);
    }
    upcoming_.push_back(std::move(upcoming));
  }
  if (upcoming_.empty()) {
    return std::nullopt;
  }
  Upcoming front = std::move(upcoming_.front());
  upcoming_.pop_front();
  frontLookedAhead_ = front.lookedAhead;
  return std::move(front.item);
}

LaunchOutcome BatchDriver::Run(const Item& item, WindowState& state, DownloadLauncher& launcher,
                               JobResult& result,
                               std::shared_ptr<const std::atomic<bool>> abandoned) {
  state.SetText(TextControl::编辑框4, item.boxText);
  if (!abandoned) {
    return launcher.RunBatchItem(settings_, result);
  }
  JobSettings settings = settings_;
  settings.abandoned = std::move(abandoned);
  return launcher.RunBatchItem(settings, result);
}

}  // namespace kelvrane
