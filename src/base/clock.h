// The local clock, to the second.
#pragma once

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
int DatePart(const Moment& moment, DatePartKind part);

}  // namespace kelvrane
