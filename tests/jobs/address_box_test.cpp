// The address box: the "http://" rule when it is left, and the placeholder of an empty box.
#include "jobs/address_box.h"

#include <gtest/gtest.h>

#include <string>

#include "base/codepage.h"

namespace kelvrane::test {
namespace {

struct LeaveCase {
  std::string typed;
  std::string kept;
};

TEST(AddressAfterLeaveTest, HttpRule) {
  const LeaveCase cases[] = {
      {"a.b/c.htm?id=1", "http://a.b/c.htm?id=1"},
      {"http://a.b/c.htm?id=1", "http://a.b/c.htm?id=1"},
      {"x.cn/?u=http://y.cn", "http://x.cn/?u=y.cn"},
      // Secure addresses keep their scheme, in any letter case.
      {"https://a.b/c", "https://a.b/c"},
      {"HTTPS://a.b/c", "HTTPS://a.b/c"},
      {"hTTpS://a.b/c?u=http://d", "hTTpS://a.b/c?u=http://d"},
      // "HTTP://" in any letter case counts as "http://".
      {"HTTP://a.b/c", "http://a.b/c"},
      {"Http://a.b/c?u=hTTp://d", "http://a.b/c?u=d"},
      // A secure address behind a plain prefix is not given a second scheme.
      {"http://https://a.b", "https://a.b"},
      {"abc", "http://abc"},
  };
  const JobSettings settings = DefaultJobSettings();
  for (const LeaveCase& c : cases) {
    EXPECT_EQ(AddressAfterLeave(c.typed, settings), c.kept) << c.typed;
    // Leaving the box again changes nothing.
    EXPECT_EQ(AddressAfterLeave(AddressAfterLeave(c.typed, settings), settings), c.kept) << c.typed;
  }
}

TEST(AddressAfterLeaveTest, PlaceholderComesBackWhenEmpty) {
  const JobSettings settings = DefaultJobSettings();
  EXPECT_EQ(GbkToUtf8(AddressPlaceholder()), "请粘贴淘宝、天猫、阿里巴巴宝贝详情页的网址");
  EXPECT_EQ(AddressAfterLeave("", settings), AddressPlaceholder());
  EXPECT_EQ(AddressAfterLeave(AddressPlaceholder(), settings), AddressPlaceholder());
}

}  // namespace
}  // namespace kelvrane::test
