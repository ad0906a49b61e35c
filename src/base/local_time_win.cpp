// Local time on Windows. _localtime64_s covers 1970 to 3000 only; beyond that the date is
// worked out from the day count with the zone's standard offset.
#include <ctime>

#include "base/clock.h"

namespace kelvrane {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// 3001-01-01 00:00:00 UTC less a day, within the range of _localtime64_s in every zone.
constexpr std::int64_t kEndOfLocalTime = 32535216000 - kSecondsPerDay;

// The civil date of a day count since 1970-01-01 in the proleptic Gregorian calendar, filled
// in as the C library fills a std::tm.
void CivilFromDays(std::int64_t days, std::tm& calendar) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  const int month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  calendar.tm_mday = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  calendar.tm_mon = month - 1;
  calendar.tm_year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0) - 1900);
}

Moment FromCalendar(std::int64_t secondsSinceEpoch) {
  _tzset();
  const long westOfUtc = _timezone;  // the zone's standard offset, in seconds west of UTC
  // Years 100 and 9999 lie well inside what 64 bits hold; farther out only the direction counts.
  constexpr std::int64_t kFarOut = 400000000000;
  if (secondsSinceEpoch > kFarOut) {
    return kLatestMoment;
  }
  if (secondsSinceEpoch < -kFarOut) {
    return kEarliestMoment;
  }
  const std::int64_t local = secondsSinceEpoch - westOfUtc;
  std::int64_t days = local / kSecondsPerDay;
  std::int64_t second = local % kSecondsPerDay;
  if (second < 0) {
    second += kSecondsPerDay;
    --days;
  }
  std::tm calendar{};
  CivilFromDays(days, calendar);
  calendar.tm_hour = static_cast<int>(second / 3600);
  calendar.tm_min = static_cast<int>(second / 60 % 60);
  calendar.tm_sec = static_cast<int>(second % 60);
  return MomentOfCalendar(calendar);
}

}  // namespace

Moment LocalMoment(std::int64_t secondsSinceEpoch) {
  if (secondsSinceEpoch < 0 || secondsSinceEpoch >= kEndOfLocalTime) {
    return FromCalendar(secondsSinceEpoch);
  }
  const __time64_t time = secondsSinceEpoch;
  std::tm local{};
  if (_localtime64_s(&local, &time) != 0) {
    return FromCalendar(secondsSinceEpoch);
  }
  return MomentOfCalendar(local);
}

}  // namespace kelvrane
