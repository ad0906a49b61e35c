// Keeps requests to one server apart in time, as a person reading one page after another would.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <string_view>

namespace kelvrane {

// The starts of the paced requests of one key (a marketplace) at least `interval` apart, each
// gap with a random extra of up to `jitter` times the interval, so that they do not come like
// a clock's ticks. One pacer serves every group of a run, on any thread.
class RequestPacer {
 public:
  using Clock = std::chrono::steady_clock;

  explicit RequestPacer(std::chrono::milliseconds interval, double jitter = 0.25);

  // The earliest moment a request of `key` may start; `now` or earlier when it may start now.
  Clock::time_point ReadyAt(std::string_view key) const;
  // Takes the start of a request of `key` at `now` when its time has come (false otherwise),
  // and sets when the next one may start.
  bool TryStart(std::string_view key, Clock::time_point now);

  std::chrono::milliseconds interval() const { return interval_; }

 private:
  std::chrono::milliseconds interval_;
  double jitter_;
  mutable std::mutex mutex_;
  std::map<std::string, Clock::time_point, std::less<>> next_;
  std::minstd_rand random_;
};

}  // namespace kelvrane
