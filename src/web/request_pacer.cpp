#include "web/request_pacer.h"

namespace kelvrane {

RequestPacer::RequestPacer(std::chrono::milliseconds interval, double jitter)
    : interval_(interval), jitter_(jitter), random_(std::random_device{}()) {}

RequestPacer::Clock::time_point RequestPacer::ReadyAt(std::string_view key) const {
  const std::lock_guard lock(mutex_);
  const auto found = next_.find(key);
  return found == next_.end() ? Clock::time_point{} : found->second;
}

bool RequestPacer::TryStart(std::string_view key, Clock::time_point now) {
  const std::lock_guard lock(mutex_);
  auto found = next_.find(key);
  if (found != next_.end() && found->second > now) {
    return false;
  }
  if (found == next_.end()) {
    found = next_.emplace(std::string(key), now).first;
  }
  std::uniform_real_distribution<double> extra(0.0, jitter_);
  const auto gap = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double, std::milli>(interval_.count() * (1.0 + extra(random_))));
  found->second = now + gap;
  return true;
}

}  // namespace kelvrane
