// The local clock.
#include "base/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "support/system.h"

namespace kelvrane {
namespace {

// Tuples compare from the first element on, so with the year first and the second last, their
// order is the order of time.
std::tuple<int, int, int, int, int, int> Fields(const Moment& m) {
  return {m.year, m.month, m.day, m.hour, m.minute, m.second};
}

Moment LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  // The two functions take their arguments in opposite order. Both fill the caller's own tm
  // instead of a shared one.
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  Moment m;
  // tm counts years from 1900 and months from 0.
  m.year = local.tm_year + 1900;
  m.month = local.tm_mon + 1;
  m.day = local.tm_mday;
  m.hour = local.tm_hour;
  m.minute = local.tm_min;
  m.second = local.tm_sec;
  return m;
}

TEST(ClockTest, NowIsTheLocalTimeToTheSecond) {
  // Taking the time on both sides lets the second change between the calls without failing the
  // test, where asking for equality would not.
  const Moment before = LocalNow();
  const Moment now = Now();
  const Moment after = LocalNow();
  EXPECT_LE(Fields(before), Fields(now));
  EXPECT_LE(Fields(now), Fields(after));
  EXPECT_GE(now.year, 2020);
}

// A changed TZ must be read in explicitly, because localtime_r is not bound to look at the
// variable again.
void ReadZone() {
#ifdef _WIN32
  _tzset();
#else
  tzset();
#endif
}

// Sets the time zone for the life of the object.
class ZoneChange {
 public:
  // The variable is set in the initializer list, before the body reads the zone.
  explicit ZoneChange(const char* zone) : change_("TZ", zone) { ReadZone(); }

 private:
  // The zone is read again once the variable is back: members go in reverse order.
  struct ReadAtEnd {
    ~ReadAtEnd() { ReadZone(); }
  } readAtEnd_;
  test::EnvironmentChange change_;
};

TEST(ClockTest, LocalMomentHoldsYearsAtTheLimits) {
  struct Case {
    const char* zone;
    std::int64_t seconds;
    std::tuple<int, int, int, int, int, int> expected;
  };
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  // TZ offsets count westwards, so "CST-8" is eight hours ahead of UTC and second 0 falls at
  // 08:00. 253402300799 is the last second of 9999; one more would begin the year 10000 and is
  // held at that last second. Early moments are held at the start of the year 100 in the same way.
  const std::vector<Case> cases = {
      {"UTC0", 0, {1970, 1, 1, 0, 0, 0}},
      {"CST-8", 0, {1970, 1, 1, 8, 0, 0}},
      {"UTC0", 951782400, {2000, 2, 29, 0, 0, 0}},
      {"UTC0", 253402300799, {9999, 12, 31, 23, 59, 59}},
      {"UTC0", 253402300800, {9999, 12, 31, 23, 59, 59}},  // the year 10000
      {"UTC0", -59011459200, {100, 1, 1, 0, 0, 0}},
      {"UTC0", -62135596800, {100, 1, 1, 0, 0, 0}},  // the year 1
      {"UTC0", kMax, {9999, 12, 31, 23, 59, 59}},
      {"UTC0", kMin, {100, 1, 1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.seconds));
    // This needs a name: a temporary would be gone, and the old zone back, before LocalMoment
    // runs.
    const ZoneChange zone(c.zone);
    EXPECT_EQ(Fields(LocalMoment(c.seconds)), c.expected);
  }
}

TEST(ClockTest, DatePartGivesEachField) {
  // All six values differ, so a field taken for another one shows up.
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
