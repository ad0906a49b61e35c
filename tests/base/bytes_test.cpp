// Bytes operations count plain bytes and keep NUL bytes.
#include "base/bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvrane {
namespace {

using namespace std::string_literals;

TEST(BytesTest, LeftAndRightKeepNulBytes) {
  // Five bytes, thanks to the s suffix. In the table, 9 is past the end and gives the whole, while
  // 0 and -1 give nothing.
  const Bytes b("a\0b\0c"s);
  struct Case {
    int n;
    std::string left;
    std::string right;
  };
  const std::vector<Case> cases = {
      {1, "a", "c"}, {2, "a\0"s, "\0c"s}, {5, "a\0b\0c"s, "a\0b\0c"s}, {9, "a\0b\0c"s, "a\0b\0c"s},
      {0, "", ""},   {-1, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(BytesLeft(b, c.n).str(), c.left);
    EXPECT_EQ(BytesRight(b, c.n).str(), c.right);
  }
  EXPECT_TRUE(BytesLeft(Bytes(), 3).empty());
  EXPECT_TRUE(BytesRight(Bytes(), 3).empty());
  EXPECT_EQ(BytesLen(b), 5);
  EXPECT_EQ(BytesLen(Bytes()), 0);
}

TEST(BytesTest, JoinAndZeros) {
  // Both NULs next to the empty middle part must survive, so the result has four bytes.
  EXPECT_EQ(BytesJoin({"a\0"s, "", "\0b"s}).str(), "a\0\0b"s);
  EXPECT_TRUE(BytesJoin({"", ""}).empty());
  EXPECT_TRUE(BytesJoin({}).empty());
  EXPECT_EQ(BytesOfZeros(3).str(), std::string(3, '\0'));
  EXPECT_TRUE(BytesOfZeros(0).empty());
  EXPECT_TRUE(BytesOfZeros(-2).empty());
}

TEST(BytesTest, CompareLooksAtTheFirstNBytesUnsigned) {
  struct Case {
    std::string a;
    std::string b;
    int n;
    int expected;
  };
  // A count of zero or less compares nothing and gives 0. "\x80" against "\x7F" is 128 against 127
  // and gives 1; with signed chars it would be -128 against 127 and the order would turn round.
  // The "a\0b" row shows that a NUL does not end the comparison.
  const std::vector<Case> cases = {
      {"abc", "abd", 2, 0},
      {"abc", "abd", 3, -1},
      {"abd", "abc", 3, 1},
      {"abc", "xyz", 0, 0},
      {"abc", "xyz", -3, 0},
      {"\x80", "\x7F", 1, 1},
      {"a\0b"s, "a\0c"s, 3, -1},
      // Past the end of the shorter one: it sorts first, and nothing is read beyond it.
      {"ab", "abc", 10, -1},
      {"abc", "abc", 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.a) + " vs " + testing::PrintToString(c.b));
    EXPECT_EQ(BytesCompare(c.a, c.b, c.n), c.expected);
  }
}

}  // namespace
}  // namespace kelvrane
