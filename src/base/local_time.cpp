// Local time through the C library.
#include <ctime>

#include "base/clock.h"

namespace kelvrane {

Moment LocalMoment(std::int64_t secondsSinceEpoch) {
  const auto time = static_cast<std::time_t>(secondsSinceEpoch);
  std::tm local{};
  if (localtime_r(&time, &local) == nullptr) {
    // Beyond what the C library can express: only the direction is known.
    return secondsSinceEpoch > 0 ? kLatestMoment : kEarliestMoment;
  }
  return MomentOfCalendar(local);
}

}  // namespace kelvrane
