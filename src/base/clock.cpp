#include "base/clock.h"

#include <ctime>

namespace kelvrane {

Moment Now() {
  return LocalMoment(static_cast<std::int64_t>(std::time(nullptr)));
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
