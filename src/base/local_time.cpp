// Local time through the C library.
#include <ctime>

#include "base/clock.h"

namespace kelvrane {

Moment LocalMoment(std::int64_t secondsSinceEpoch) {
  const auto time = static_cast<std::time_t>(secondsSinceEpoch);
  std::tm local{};
  if (localtime_r(&time, &local) == nullptr) {
    // Beyond what the C library can express: only the direction is known.
    Moment limit;
    if (secondsSinceEpoch > 0) {
      limit = Moment{9999, 12, 31, 23, 59, 59};
    }
    return limit;
  }
  Moment moment;
  const long long year = static_cast<long long>(local.tm_year) + 1900;
  if (year < 100) {
    return moment;  // the earliest moment: 100-01-01 00:00:00
  }
  if (year > 9999) {
    return Moment{9999, 12, 31, 23, 59, 59};
  }
  moment.year = static_cast<int>(year);
  moment.month = local.tm_mon + 1;
  moment.day = local.tm_mday;
  moment.hour = local.tm_hour;
  moment.minute = local.tm_min;
  // A leap second (60) is held at 59 so that the second stays in 0..59.
  moment.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  return moment;
}

}  // namespace kelvrane
