#include "base/clock.h"

#include <ctime>

namespace kelvrane {

Moment Now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr) {
    return {};
  }
  Moment moment;
  const long year = static_cast<long>(local.tm_year) + 1900;
  moment.year = static_cast<int>(year < 100 ? 100 : (year > 9999 ? 9999 : year));
  moment.month = local.tm_mon + 1;
  moment.day = local.tm_mday;
  moment.hour = local.tm_hour;
  moment.minute = local.tm_min;
  // A leap second (60) is held at 59 so that the second stays in 0..59.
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
