// The local clock.
#include "base/clock.h"

#include <gtest/gtest.h>

#include <ctime>
#include <tuple>

namespace kelvrane {
namespace {

std::tuple<int, int, int, int, int, int> Fields(const Moment& m) {
  return {m.year, m.month, m.day, m.hour, m.minute, m.second};
}

Moment LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  Moment m;
  m.year = local.tm_year + 1900;
  m.month = local.tm_mon + 1;
  m.day = local.tm_mday;
  m.hour = local.tm_hour;
  m.minute = local.tm_min;
  m.second = local.tm_sec;
  return m;
}

TEST(ClockTest, NowIsTheLocalTimeToTheSecond) {
  const Moment before = LocalNow();
  const Moment now = Now();
  const Moment after = LocalNow();
  EXPECT_LE(Fields(before), Fields(now));
  EXPECT_LE(Fields(now), Fields(after));
  EXPECT_GE(now.year, 2020);
}

TEST(ClockTest, DatePartGivesEachField) {
  Moment m;
  m.year = 2024;
  m.month = 2;
  m.day = 29;
  m.hour = 23;
  m.minute = 5;
  m.second = 7;
  EXPECT_EQ(DatePart(m, DatePartKind::Year), 2024);
  EXPECT_EQ(DatePart(m, DatePartKind::Month), 2);
  EXPECT_EQ(DatePart(m, DatePartKind::Day), 29);
  EXPECT_EQ(DatePart(m, DatePartKind::Hour), 23);
  EXPECT_EQ(DatePart(m, DatePartKind::Minute), 5);
  EXPECT_EQ(DatePart(m, DatePartKind::Second), 7);
  const Moment now = Now();
  EXPECT_GE(DatePart(now, DatePartKind::Month), 1);
  EXPECT_LE(DatePart(now, DatePartKind::Month), 12);
  EXPECT_LE(DatePart(now, DatePartKind::Second), 59);
}

}  // namespace
}  // namespace kelvrane
