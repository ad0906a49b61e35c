// The local clock, to the second.
#pragma once

#include <cstdint>

namespace kelvrane {

struct Moment {
  int year = 100;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

enum class DatePartKind { Year, Month, Day, Hour, Minute, Second };

Moment Now();
// The local date and time of a moment given in seconds since 1970-01-01 00:00 UTC; years
// outside 100..9999 are held at those limits.
Moment LocalMoment(std::int64_t secondsSinceEpoch);
int DatePart(const Moment& moment, DatePartKind part);

}  // namespace kelvrane
