// Conversions between texts, numbers and bytes, and the small arithmetic helpers.
#include "base/convert.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/codepage.h"
#include "support/system.h"
#include "support/test_environment.h"

namespace kelvrane {
namespace {

using namespace std::string_literals;

// printf takes its decimal sign from the process locale. The tests use this as the reference under
// the C locale, and CommaLocale uses it to see whether a comma is in force. Thirteen digits with
// sign, point and exponent fit easily in 64 bytes.
std::string PrintfG13(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.13g", value);
  return buffer;
}

TEST(AsTextTest, Integers) {
  struct Case {
    std::int32_t value;
    std::string expected;
  };
  // The smallest value is worth its own row, since its positive counterpart does not fit an
  // int32_t.
  const std::vector<Case> cases = {
      {0, "0"},
      {7, "7"},
      {-7, "-7"},
      {123456, "123456"},
      {std::numeric_limits<std::int32_t>::max(), "2147483647"},
      {std::numeric_limits<std::int32_t>::min(), "-2147483648"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AsText(c.value), c.expected);
  }
}

const std::vector<double>& RealTable() {
  static const std::vector<double> values = {3.0,
                                             0.5,
                                             9.0,
                                             -1.0,
                                             0.0,
                                             -0.0,
                                             0.1,
                                             1.0 / 3,
                                             2.0 / 3,
                                             3.5,
                                             100.0,
                                             1234567.891,
                                             0.30000000000000004,
                                             1e13,
                                             9999999999999.0,
                                             99999999999999.0,
                                             1e12,
                                             1e-4,
                                             1e-5,
                                             0.000123456789,
                                             123456789012345.0,
                                             1e100,
                                             -1e-100,
                                             5e-324,
                                             2.2250738585072014e-308,
                                             std::numeric_limits<double>::max(),
                                             1e21,
                                             12.5,
                                             2.9999999999995,
                                             0.99999999999995,
                                             std::numeric_limits<double>::infinity(),
                                             -std::numeric_limits<double>::infinity(),
                                             std::numeric_limits<double>::quiet_NaN()};
  return values;
}

TEST(AsTextTest, RealsPrintLikePercentPoint13G) {
  struct Case {
    double value;
    std::string expected;
  };
  // The exponent form begins below 1e-4 and from 1e13 on: 1e12 is written out, 1e13 is not.
  // 2.99999999999995 has fifteen digits and rounds to "3" at thirteen.
  const std::vector<Case> cases = {
      {3.0, "3"},
      {0.5, "0.5"},
      {9.0, "9"},
      {-1.0, "-1"},
      {1e13, "1e+13"},
      {1e12, "1000000000000"},
      {1e-5, "1e-05"},
      {1e-4, "0.0001"},
      {1.0 / 3, "0.3333333333333"},
      {12.5, "12.5"},
      {2.99999999999995, "3"},
      {9999999999999.0, "9999999999999"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AsText(c.value), c.expected);
  }
  // The test program runs under the C locale, so printf is the reference here.
  for (double value : RealTable()) {
    SCOPED_TRACE(PrintfG13(value));
    EXPECT_EQ(AsText(value), PrintfG13(value));
  }
  std::mt19937_64 random(20240601);
  for (int i = 0; i < 2000; ++i) {
    // Random bits rather than random values reach every range of exponents, and can also form
    // NaNs. memcpy turns them into a double without breaking the aliasing rules; the bits are
    // printed on failure, so that the exact value can be rebuilt.
    std::uint64_t bits = random();
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    ASSERT_EQ(AsText(value), PrintfG13(value)) << bits;
  }
  // Prices and the results of arithmetic on them, where rounding to 13 digits matters.
  for (int k = -1000; k < 20000; ++k) {
    // k / 100.0 runs from -10.00 to 199.99 in steps of a cent. The products below carry binary
    // rounding errors that must vanish at thirteen digits.
    const double price = k / 100.0;
    ASSERT_EQ(AsText(price), PrintfG13(price)) << k;
    ASSERT_EQ(AsText(price * 1.1), PrintfG13(price * 1.1)) << k;
    ASSERT_EQ(AsText(k * 0.1), PrintfG13(k * 0.1)) << k;
  }
}

// Sets a locale whose decimal separator is a comma for the life of the object: one that the
// machine has, or else one compiled into a temporary folder when the locale sources are there.
class CommaLocale {
 public:
  // If no named locale works and none can be compiled, the object stays inactive and the process
  // stays in the C locale, so the caller must ask active() first.
  CommaLocale() {
    // Windows names its locales in its own way.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8",
                             "German_Germany.1252"}) {
      if (Use(name)) {
        return;
      }
    }
    // With an error_code, exists() reports a failure as false instead of throwing.
    std::error_code error;
    if (!std::filesystem::exists("/usr/share/i18n/locales/de_DE", error)) {
      return;
    }
    const std::string folder = test::MakeTempFolder("locale");
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
      return;
    }
    const char* previous = std::getenv("LOCPATH");
    // Remembers whether the variable existed at all, since an empty oldLocPath_ could also be the
    // value it had.
    hadLocPath_ = previous != nullptr;
    if (hadLocPath_) {
      // Copied before SetEnv runs, because changing the environment may invalidate the pointer
      // from getenv.
      oldLocPath_ = previous;
    }
    test::SetEnv("LOCPATH", folder.c_str());
    // Set whether or not the next call succeeds, so that the destructor puts LOCPATH back in both
    // cases.
    changedLocPath_ = true;
    Use("de_DE.UTF-8");
  }
  ~CommaLocale() {
    // Goes back to "C" outright, the locale the other tests count on for their printf reference.
    std::setlocale(LC_ALL, "C");
    if (changedLocPath_) {
      test::SetEnv("LOCPATH", hadLocPath_ ? oldLocPath_.c_str() : nullptr);
    }
  }
  bool active() const { return active_; }

 private:
  // Succeeds only if numbers really come out with a comma. A null result from setlocale leaves the
  // locale unchanged; one that was set but prints "3.5" is undone, so a failed try leaves nothing
  // behind for the next name.
  bool Use(const char* name) {
    if (std::setlocale(LC_ALL, name) == nullptr) {
      return false;
    }
    active_ = PrintfG13(3.5) == "3,5";
    if (!active_) {
      std::setlocale(LC_ALL, "C");
    }
    return active_;
  }

  bool active_ = false;
  bool changedLocPath_ = false;
  bool hadLocPath_ = false;
  std::string oldLocPath_;
};

TEST(AsTextTest, RealsIgnoreTheProcessLocale) {
  // The expected texts must be made before CommaLocale exists, since PrintfG13 would write "0,5"
  // for 0.5 afterwards.
  std::vector<std::string> inC;
  for (double value : RealTable()) {
    inC.push_back(PrintfG13(value));
  }
  const CommaLocale locale;
  if (!locale.active()) {
    GTEST_SKIP() << "no locale with a decimal comma on this machine";
  }
  for (std::size_t i = 0; i < RealTable().size(); ++i) {
    EXPECT_EQ(AsText(RealTable()[i]), inC[i]);
  }
  EXPECT_EQ(AsText(3.5), "3.5");
  EXPECT_DOUBLE_EQ(AsNumber("3.5"), 3.5);
  // The comma ends the number even where the locale has it as decimal sign, leaving 3.
  EXPECT_DOUBLE_EQ(AsNumber("3,5"), 3.0);
  // German writes 1234 as "1.234"; the point must not be taken as such a grouping sign.
  EXPECT_EQ(AsInteger("1.234"), 1);
}

TEST(AsTextTest, BytesUpToTheFirstNul) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ab\0c"s, "ab"}, {"abc", "abc"}, {"\0abc"s, ""}, {"", ""}, {"a\0\0"s, "a"}};
  for (const auto& [bytes, text] : cases) {
    const Bytes kept(bytes);
    EXPECT_EQ(AsText(kept), text);
    EXPECT_EQ(kept.str(), bytes) << "read, not taken";
    EXPECT_EQ(AsText(Bytes(bytes)), text);  // taken over
  }
  EXPECT_EQ(AsText("xy"), "xy");
  EXPECT_EQ(AsText(static_cast<const char*>(nullptr)), "");
}

TEST(AsBytesTest, TextsAndIntegers) {
  EXPECT_TRUE(AsBytes("").empty());
  EXPECT_EQ(AsBytes("ab").str(), "ab");
  // The low byte comes first: 0x12345678 becomes 78 56 34 12, and the smallest integer,
  // 0x80000000, becomes 00 00 00 80.
  EXPECT_EQ(AsBytes(std::int32_t{0x12345678}).str(), "\x78\x56\x34\x12"s);
  EXPECT_EQ(AsBytes(std::int32_t{-1}).str(), "\xFF\xFF\xFF\xFF"s);
  EXPECT_EQ(AsBytes(std::int32_t{0}).str(), std::string(4, '\0'));
  EXPECT_EQ(AsBytes(std::numeric_limits<std::int32_t>::min()).str(), "\0\0\0\x80"s);
}

TEST(AsNumberTest, LeadingDecimalNumberAfterFolding) {
  struct Case {
    std::string t;
    double expected;
  };
  const double huge = HUGE_VAL;
  // The longest beginning that forms a decimal number counts. In "  -7.5e2x" the blanks are
  // skipped, -7.5e2 gives -750 and the "x" ends it. An exponent without digits is left out, so
  // "1e+" is 1; without any digits in front the result is 0. Too large values become infinite, too
  // small ones 0. Full-width signs, digits and blanks count like their ASCII forms.
  const std::vector<Case> cases = {
      {"6.0", 6.0},
      {"", 0.0},
      {"  -7.5e2x", -750.0},
      {"\t\n\v\f\r 3", 3.0},
      {"+.5", 0.5},
      {"5.", 5.0},
      {".", 0.0},
      {"-", 0.0},
      {"e5", 0.0},
      {"1e", 1.0},
      {"1e+", 1.0},
      {"1E3", 1000.0},
      {"2e-2", 0.02},
      {"12abc", 12.0},
      {"1,5", 1.0},
      {"x1", 0.0},
      {"007.50", 7.5},
      // Decimal numbers only: no hexadecimal, infinity or not-a-number words.
      {"0x10", 0.0},
      {"inf", 0.0},
      {"nan", 0.0},
      {"1e400", huge},
      {"-1e400", -huge},
      {"1e-400", 0.0},
      {"0.0000000001e-400", 0.0},
      {std::string(400, '9'), huge},
      {"0." + std::string(400, '0') + "1", 0.0},
      {std::string(1000, '0') + "42", 42.0},
      {Gbk("１２．５"), 12.5},
      {Gbk("－３"), -3.0},
      {Gbk("　３"), 3.0},
      {Gbk("＋４ｅ２"), 400.0},
      {Gbk("３元"), 3.0},
  };
  for (const Case& c : cases) {
    // Only the first 40 bytes go into the trace, as some rows are hundreds of bytes long.
    SCOPED_TRACE(testing::PrintToString(c.t.substr(0, 40)));
    EXPECT_EQ(AsNumber(c.t), c.expected);
  }
  // -0.0 equals 0.0 in a comparison, so only the sign bit shows that the minus was kept.
  EXPECT_TRUE(std::signbit(AsNumber("-0")));
}

TEST(AsIntegerTest, LeadingDecimalIntegerAfterFolding) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  struct Case {
    std::string t;
    std::int32_t expected;
  };
  // Reading stops at the first character that does not fit: "1.9" gives 1 and "0x1A" gives 0. A
  // sign must stand right before its digits, hence 0 for " + 5". Length alone is no overflow: 5000
  // zeros followed by 17 are still 17.
  const std::vector<Case> cases = {
      {"65", 65},
      {"  -7x", -7},
      {"&#65", 0},
      {"x41", 0},
      {Gbk("６５"), 65},
      {Gbk("－５"), -5},
      {Gbk("　　１２３abc"), 123},
      {"+12", 12},
      {"007", 7},
      {"1.9", 1},
      {"", 0},
      {"-", 0},
      {" + 5", 0},
      {"0x1A", 0},
      {"\t42", 42},
      // Beyond the range of an Integer the value is held at its limit.
      {"2147483647", kMax},
      {"2147483648", kMax},
      {"-2147483648", kMin},
      {"-2147483649", kMin},
      {"99999999999999999999999", kMax},
      {"-" + std::string(5000, '9'), kMin},
      {std::string(5000, '0') + "17", 17},
      // A lead byte at the end is left alone.
      {"5\xA3", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.t.substr(0, 40)));
    EXPECT_EQ(AsInteger(c.t), c.expected);
  }
}

TEST(FloorToIntTest, FloorsWithATolerance) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  struct Case {
    double value;
    std::int32_t expected;
  };
  // 2.9999999999995 lies 5e-13 below 3 and counts as 3, while 0.999999999998 lies 2e-12 below 1
  // and is floored to 0; the tolerance has to fall between the two. Negative values go down, so
  // -1.5 gives -2. Values beyond the range are held at the limits and NaN gives 0, as a plain cast
  // of these would be undefined in C++.
  const std::vector<Case> cases = {
      {1.5, 1},
      {2.9999999999995, 3},
      {3.0, 3},
      {0.0, 0},
      {0.999999999998, 0},
      {2.0000000000001, 2},
      {-1.5, -2},
      {-0.5, -1},
      {-2.9999999999995, -3},
      {-0.9999999999995, -1},
      {1e20, kMax},
      {-1e20, kMin},
      {std::numeric_limits<double>::infinity(), kMax},
      {-std::numeric_limits<double>::infinity(), kMin},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(PrintfG13(c.value));
    EXPECT_EQ(FloorToInt(c.value), c.expected);
  }
}

TEST(RemainderTest, SignFollowsTheDividend) {
  struct Case {
    double a;
    double b;
    double expected;
  };
  // -7 by 3 leaves -1, not 2, and 7 by -3 leaves 1: the divisor's sign has no effect. Fractions
  // are kept, so 7.5 by 3 leaves 1.5.
  const std::vector<Case> cases = {
      {6, 3, 0},  {7, 3, 1},     {25, 10, 5}, {-7, 3, -1},
      {7, -3, 1}, {7.5, 3, 1.5}, {0, 10, 0},  {30.000000001, 3, 0.000000001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(PrintfG13(c.a) + " by " + PrintfG13(c.b));
    // 30.000000001 has no exact double, so its remainder cannot be compared for equality.
    EXPECT_NEAR(Remainder(c.a, c.b), c.expected, 1e-7);
  }
  // NaN differs even from itself, so it takes isnan to check for it.
  EXPECT_TRUE(std::isnan(Remainder(1, 0)));
}

TEST(Md5HexTest, KnownDigests) {
  struct Case {
    std::string bytes;
    std::string expected;
  };
  // Digests are 32 lower-case hexadecimal digits. The 80-digit row is longer than MD5's 64-byte
  // block and so needs more than one. The last row is a single NUL byte: its digest differs from
  // that of the empty input, which shows that NULs are hashed and do not end the data.
  const std::vector<Case> cases = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      {"\0"s, "93b885adfe0da089cdf634904fd59f71"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(Md5Hex(c.bytes), c.expected);
  }
}

}  // namespace
}  // namespace kelvrane
