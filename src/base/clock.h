// The local clock, to the second.
#pragma once

#include <cstdint>
#include <ctime>

namespace kelvrane {

struct Moment {
  int year = 100;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The limits at which moments are held.
constexpr Moment kEarliestMoment{100, 1, 1, 0, 0, 0};
constexpr Moment kLatestMoment{9999, 12, 31, 23, 59, 59};

enum class DatePartKind { Year, Month, Day, Hour, Minute, Second };

Moment Now();
// The local date and time of a moment given in seconds since 1970-01-01 00:00 UTC; years
// outside 100..9999 are held at those limits.
Moment LocalMoment(std::int64_t secondsSinceEpoch);
// The moment of a local calendar time as the C library fills it in; years outside 100..9999
// are held at those limits, and a leap second (60) at 59 so that the second stays in 0..59.
Moment MomentOfCalendar(const std::tm& local);
int DatePart(const Moment& moment, DatePartKind part);

}  // namespace kelvrane
