/*
 * Turns calendar fields of the C library into a Moment and reads single fields back; the current
 * time goes through LocalMoment in whole seconds.
 */
#include "base/clock.h"

#include <ctime>

namespace kelvrane {

Moment Now() {
  return LocalMoment(static_cast<std::int64_t>(std::time(nullptr)));
}

Moment MomentOfCalendar(const std::tm& local) {
  // tm_year counts from 1900; widening it first keeps the sum from overflowing.
  const long long year = static_cast<long long>(local.tm_year) + 1900;
  // The whole moment is replaced, not just the year: any date in year 99 becomes midnight on 1
  // January 100.
  if (year < kEarliestMoment.year) {
    return kEarliestMoment;
  }
  if (year > kLatestMoment.year) {
    return kLatestMoment;
  }
  Moment moment;
  moment.year = static_cast<int>(year);
  moment.month = local.tm_mon + 1;
  moment.day = local.tm_mday;
  moment.hour = local.tm_hour;
  moment.minute = local.tm_min;
  moment.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  return moment;
}

int DatePart(const Moment& moment, DatePartKind part) {
  switch (part) {
    case DatePartKind::Year:
      return moment.year;
    case DatePartKind::Month:
      return moment.month;
    case DatePartKind::Day:
      return moment.day;
    case DatePartKind::Hour:
      return moment.hour;
    case DatePartKind::Minute:
      return moment.minute;
    case DatePartKind::Second:
      return moment.second;
  }
  return 0;
}

}  // namespace kelvrane
