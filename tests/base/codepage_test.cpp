// GBK conversions: round trips, what GBK lacks and invalid input.
#include "base/codepage.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

namespace kelvrane {
namespace {

using namespace std::string_literals;

const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

struct RoundTrip {
  std::string utf8;
  std::string gbk;
};

const std::vector<RoundTrip>& RoundTrips() {
  static const std::vector<RoundTrip> cases = {
      {"", ""},
      {"abc 123\r\n", "abc 123\r\n"},
      {"中", "\xD6\xD0"},
      {"宝贝描述", "\xB1\xA6\xB1\xB4\xC3\xE8\xCA\xF6"},
      {"價格", "\x83\x72\xB8\xF1"},  // traditional characters are in GBK
      {"€", "\x80"},                 // code page 936 has the euro sign at 0x80
      {"　", "\xA1\xA1"},            // full-width space
      {"６５", "\xA3\xB6\xA3\xB5"},  // full-width digits
      {"昞", "\x95\\"},              // a second byte that looks like a backslash
      {"é", "\xA8\xA6"},
      {"a\0b"s, "a\0b"s},
  };
  return cases;
}

TEST(CodepageTest, Utf8AndGbkRoundTrip) {
  for (const RoundTrip& c : RoundTrips()) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk);
    EXPECT_EQ(Gbk(c.utf8), c.gbk);
    EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8);
  }
}

TEST(CodepageTest, Utf16LeAndGbkRoundTrip) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"A\0"s, "A"},
      {"\x2D\x4E"s, "\xD6\xD0"},  // U+4E2D
      {"\xAC\x20"s, "\x80"},      // U+20AC
      {"a\0\x2D\x4E"
       "b\0"s,
       "a\xD6\xD0"
       "b"},
  };
  for (const auto& [utf16, gbk] : cases) {
    SCOPED_TRACE(testing::PrintToString(gbk));
    EXPECT_EQ(Utf16LeToGbk(utf16), gbk);
    EXPECT_EQ(GbkToUtf16Le(gbk), utf16);
  }
}

TEST(CodepageTest, QuestionMarkForWhatGbkLacksOrInvalidUtf8) {
  struct Case {
    std::string utf8;
    std::string gbk;
  };
  const std::vector<Case> cases = {
      {"😀", "?"},
      {"a😀b", "a?b"},
      {"\u0E01\u00FF", "??"},  // Thai and y-diaeresis are not in GBK
      {"\xFF", "?"},
      {"a\xFF"
       "b",
       "a?b"},
      {"a\xC3", "a?"},    // cut short at the end
      {"\xE4\xB8", "?"},  // one replacement for a cut character
      {"\xE4\xB8"
       "a",
       "?a"},                   // and the byte after it is kept
      {"\xC0\x80", "??"},       // over-long form
      {"\xED\xA0\x80", "???"},  // an encoded surrogate
      {"\x80"
       "a",
       "?a"},                        // a stray continuation byte
      {"\xF4\x90\x80\x80", "????"},  // beyond U+10FFFF
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.utf8));
    EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk);
  }
}

TEST(CodepageTest, ReplacementCharacterForInvalidGbk) {
  struct Case {
    std::string gbk;
    std::string utf8;
  };
  const std::vector<Case> cases = {
      {"\xFF", kReplacement},
      {"a\xFF"
       "b",
       "a" + kReplacement + "b"},
      {"a\xD6", "a" + kReplacement},    // a lead byte at the end
      {"\x81 x", kReplacement + " x"},  // no trail byte: the space is kept
      {"\xAA\xA1"
       "a",
       kReplacement + "a"},  // an unassigned unit is one character
      {"\xD6\xD0\xFF\xD6\xD0", "中" + kReplacement + "中"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.gbk));
    EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8);
  }
  EXPECT_EQ(GbkToUtf16Le("\xFF"
                         "a"),
            "\xFD\xFF"
            "a\0"s);
}

TEST(CodepageTest, NamesWithoutSeparatorsHoldNoneOnceConverted) {
  struct Case {
    std::string name;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"a\\b/c", "a_b_c"},
      {"x\x80\\y", "x\x80_y"},      // the euro sign stands alone
      {"x\xFF/y", "x\xFF_y"},       // so does 0xFF
      {"x\x81/y", "x\x81_y"},       // "/" is no second byte
      {"\x95\\y", "\x95\\y"},       // a double-byte character ending in 0x5C stays
      {"\x81\x81\\", "\x81\x81_"},  // a double-byte character, then a backslash of its own
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WithoutSeparators(c.name), c.expected) << testing::PrintToString(c.name);
  }

  const std::string alphabet = "\\/a.\x80\x81\x95\xFF\xB0\xA1";
  std::mt19937 random(3);
  for (int round = 0; round < 20000; ++round) {
    std::string name;
    for (std::size_t i = random() % 8; i > 0; --i) {
      name += alphabet[random() % alphabet.size()];
    }
    const std::string converted = GbkToUtf8(WithoutSeparators(name));
    ASSERT_EQ(converted.find_first_of("\\/"), std::string::npos) << testing::PrintToString(name);
  }
}

TEST(CodepageTest, Utf16LeOddByteAndSurrogates) {
  struct Case {
    std::string utf16;
    std::string gbk;
  };
  const std::vector<Case> cases = {
      {"A\0B"s, "A"},              // an odd last byte is ignored
      {"\x3D\xD8\x00\xDE"s, "?"},  // U+1F600 as a surrogate pair, not in GBK
      {"\x00\xD8"
       "A\0"s,
       "?A"},  // a lone high surrogate
      {"\x00\xDC"
       "A\0"s,
       "?A"},              // a lone low surrogate
      {"\x01\x0E"s, "?"},  // Thai
      {"A"s, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.utf16));
    EXPECT_EQ(Utf16LeToGbk(c.utf16), c.gbk);
  }
}

TEST(CodepageTest, LongTextsConvertWhole) {
  std::string utf8;
  std::string gbk;
  for (int i = 0; i < 20000; ++i) {
    utf8 += "中a€";
    gbk +=
        "\xD6\xD0"
        "a\x80";
  }
  EXPECT_EQ(Utf8ToGbk(utf8), gbk);
  EXPECT_EQ(GbkToUtf8(gbk), utf8);
  EXPECT_EQ(Utf16LeToGbk(GbkToUtf16Le(gbk)), gbk);
  // A text whose every byte takes three in UTF-8 outgrows any room made up front.
  const std::string euros(20000, '\x80');
  std::string utf8Euros;
  for (int i = 0; i < 20000; ++i) {
    utf8Euros += "€";
  }
  EXPECT_EQ(GbkToUtf8(euros), utf8Euros);
  EXPECT_EQ(Utf8ToGbk(utf8Euros), euros);
}

TEST(CodepageTest, ThreadsConvertAtTheSameTime) {
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &failures]() {
      for (int i = 0; i < 500; ++i) {
        for (const RoundTrip& c : RoundTrips()) {
          if (Utf8ToGbk(c.utf8) != c.gbk || GbkToUtf8(c.gbk) != c.utf8) {
            ++failures[static_cast<std::size_t>(t)];
          }
        }
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace kelvrane
