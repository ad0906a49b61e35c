// Text operations: the edges that callers rely on, double-byte units above all.
#include "base/text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "support/text_reference.h"

namespace kelvrane {
namespace {

// Checks the text functions against tables of expected results, on byte strings in which a lead
// byte and the byte after it form one unit. Positions count bytes from 1, and -1 stands for "not
// found". Find, replace and split run as parameterized suites; the other functions loop over local
// tables. Two tests add random texts: one compares find, replace and split with the plain versions
// in the reference namespace, the other compares SameIgnoringCase with comparing the results of
// TextUpper. The tests share no state, so they can run in any order.
TEST(TextCutTest, LeftAndRightCountPlainBytes) {
  struct Case {
    std::string t;
    int n;
    std::string left;
    std::string right;
  };
  // A count above the length gives the whole text, and zero or a negative count gives an empty
  // one. With n = 3 the four bytes D6 D0 CE C4 give D6 D0 CE on the left and D0 CE C4 on the
  // right.
  const std::vector<Case> cases = {
      {"abc", 1, "a", "c"},
      {"abc", 3, "abc", "abc"},
      {"abc", 5, "abc", "abc"},
      {"abc", 0, "", ""},
      {"abc", -2, "", ""},
      {"", 3, "", ""},
      // A double-byte unit may be cut in two.
      {"\xD6\xD0\xCE\xC4", 1, "\xD6", "\xC4"},
      {"\xD6\xD0\xCE\xC4", 3, "\xD6\xD0\xCE", "\xD0\xCE\xC4"},
  };
  for (const Case& c : cases) {
    // EXPECT lets the loop go on after a mismatch, so the trace is what tells which row failed.
    SCOPED_TRACE(c.t + " n=" + std::to_string(c.n));
    EXPECT_EQ(TextLeft(c.t, c.n), c.left);
    EXPECT_EQ(TextRight(c.t, c.n), c.right);
  }
  EXPECT_EQ(TextLen(""), 0);
  // The length is in bytes: two Chinese characters of two bytes each and one letter make 5.
  EXPECT_EQ(TextLen(Gbk("中文a")), 5);
}

// One row of the find table. The name becomes part of the test's name, so it must be unique in the
// table and hold letters, digits or underscores; start and expected count bytes from 1.
struct FindCase {
  const char* name;
  std::string t;
  std::string sub;
  int start;
  bool ignoreCase;
  int expected;
};

// The fixture has no members; it exists to tie the suite to its parameter type, and GetParam hands
// over the row.
class TextFindTest : public testing::TestWithParam<FindCase> {};

TEST_P(TextFindTest, FindsFirstOccurrenceOnUnitBoundaries) {
  const FindCase& c = GetParam();
  EXPECT_EQ(TextFind(c.t, c.sub, c.start, c.ignoreCase), c.expected);
}

// An empty sub gives 1 whatever the start, as long as the start lies inside the text: for "abc"
// start 3 gives 1 and start 4 gives -1. In ChineseText three characters fill bytes 1 to 6 and "12"
// bytes 7 and 8, so the match is at 9.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextFindTest,
    testing::Values(FindCase{"LastByte", "ab", "b", 1, false, 2},
                    FindCase{"Missing", "a", "b", 1, false, -1},
                    FindCase{"EmptySub", "abc", "", 1, false, 1},
                    FindCase{"EmptySubInEmpty", "", "", 1, false, -1},
                    FindCase{"EmptySubFromStartInside", "abc", "", 3, false, 1},
                    FindCase{"EmptySubFromStartPastEnd", "abc", "", 4, false, -1},
                    FindCase{"EmptyText", "", "a", 1, false, -1},
                    FindCase{"SubLongerThanText", "ab", "abc", 1, false, -1},
                    FindCase{"FirstOfSeveral", "xabab", "ab", 1, false, 2},
                    FindCase{"FromStart", "abcabc", "abc", 2, false, 4},
                    FindCase{"StartAtMatch", "abc", "c", 3, false, 3},
                    FindCase{"StartPastEnd", "abc", "c", 4, false, -1},
                    FindCase{"StartZeroIsOne", "abc", "a", 0, false, 1},
                    FindCase{"StartNegativeIsOne", "abc", "a", -5, false, 1},
                    FindCase{"CaseSensitive", "xABy", "ab", 1, false, -1},
                    FindCase{"IgnoreCase", "xABy", "ab", 1, true, 2},
                    FindCase{"IgnoreCaseOnlyAscii", "\xC1\xA1", "\xE1\xA1", 1, true, -1},
                    // The letter is the second byte of a unit, which keeps its case.
                    FindCase{"IgnoreCaseKeepsSecondBytes",
                             "\x81"
                             "a",
                             "\x81"
                             "A",
                             1, true, -1},
                    // The pair 0xB0 0xA1 stands at byte 2, but that byte is the second of a unit.
                    FindCase{"NeverInsideUnit", "\xA1\xB0\xA1\xA1", "\xB0\xA1", 1, false, -1},
                    FindCase{"TrailByteLooksLikeAscii", "\x95\\", "\\", 1, false, -1},
                    FindCase{"AsciiAfterUnit",
                             "\xB0\xA1"
                             "a",
                             "a", 1, false, 3},
                    FindCase{"UnitAfterUnit", "\xB0\xA1\xD6\xD0", "\xD6\xD0", 1, false, 3},
                    FindCase{"LoneLeadByteAtEnd", "a\xB0", "\xB0", 1, false, 2},
                    FindCase{"LoneLeadByteEndsScan", "\xB0", "\xB0\xA1", 1, false, -1},
                    FindCase{"ChineseText", Gbk("价格：12元"), Gbk("元"), 1, false, 9}),
    [](const testing::TestParamInfo<FindCase>& info) { return std::string(info.param.name); });

// One row of the replace table. A count of -1 means no limit. Note that caseSensitive has the
// opposite sense of ignoreCase in FindCase, so a flag copied from one table to the other must be
// turned round.
struct ReplaceCase {
  const char* name;
  std::string t;
  std::string old;
  std::string replacement;
  int start;
  int count;
  bool caseSensitive;
  std::string expected;
};

class TextReplaceTest : public testing::TestWithParam<ReplaceCase> {};

// The result must be the whole text, with the part before start included: "aaa" from start 2 gives
// "abb", not "bb".
TEST_P(TextReplaceTest, ReplacesLeftToRightWithoutRescanning) {
  const ReplaceCase& c = GetParam();
  EXPECT_EQ(TextReplace(c.t, c.old, c.replacement, c.start, c.count, c.caseSensitive), c.expected);
}

// After a match the scan resumes behind it in the old text. For "aaa" with "aa" to "b", the match
// at 1 moves the scan to byte 3, where a single "a" is left, so the result is "ba". In
// TrailByteKept the first backslash belongs to the unit 95 5C and stays, while the one after "a"
// is replaced.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextReplaceTest,
    testing::Values(
        ReplaceCase{"RemoveOccurrence", "aab", "ab", "", 1, -1, true, "a"},
        ReplaceCase{"EmptyOld", "abc", "", "x", 1, -1, true, "abc"},
        ReplaceCase{"EmptyText", "", "a", "x", 1, -1, true, ""},
        ReplaceCase{"IgnoreCase", "xABy", "ab", "", 1, -1, false, "xy"},
        ReplaceCase{"CaseSensitive", "xABy", "ab", "", 1, -1, true, "xABy"},
        ReplaceCase{"ReplacementHoldsOld", "a", "a", "aa", 1, -1, true, "aa"},
        ReplaceCase{"EveryOccurrenceOnce", "aaa", "a", "aa", 1, -1, true, "aaaaaa"},
        ReplaceCase{"NotOverlapping", "aaa", "aa", "b", 1, -1, true, "ba"},
        ReplaceCase{"Count", "aaa", "a", "b", 1, 2, true, "bba"},
        ReplaceCase{"CountZero", "aaa", "a", "b", 1, 0, true, "aaa"},
        ReplaceCase{"Start", "aaa", "a", "b", 2, -1, true, "abb"},
        ReplaceCase{"StartPastEnd", "abc", "a", "x", 4, -1, true, "abc"},
        ReplaceCase{"StartBelowOne", "abc", "a", "x", 0, -1, true, "xbc"},
        ReplaceCase{"NeverInsideUnit", "\xA1\xB0\xA1\xA1", "\xB0\xA1", "x", 1, -1, true,
                    "\xA1\xB0\xA1\xA1"},
        ReplaceCase{"TrailByteKept", "\x95\\a\\", "\\", "/", 1, -1, true, "\x95\\a/"},
        ReplaceCase{"WholeUnits", "\xB0\xA1\xB0\xA1", "\xB0\xA1", "", 1, -1, true, ""},
        ReplaceCase{"LoneLeadByteAtEnd", "a\xB0", "a", "b", 1, -1, true, "b\xB0"},
        ReplaceCase{"IgnoreCaseOnlyAscii", "\xC1\xA1", "\xE1\xA1", "x", 1, -1, false, "\xC1\xA1"},
        ReplaceCase{"LongerReplacement", "a<br>b<br>", "<br>", "\r\n", 1, -1, true, "a\r\nb\r\n"}),
    [](const testing::TestParamInfo<ReplaceCase>& info) { return std::string(info.param.name); });

TEST(TextReplaceTest, ChineseTextsReplaceWholeCharacters) {
  // Leaves out start, count and case, so this also checks that the defaults replace from the
  // beginning and without a limit: the first and the last word both change.
  EXPECT_EQ(TextReplace(Gbk("宝贝描述宝贝"), Gbk("宝贝"), Gbk("商品")), Gbk("商品描述商品"));
}

// One row of the split table. A maxItems of -1 means no limit, while 0 gives no items at all.
struct SplitCase {
  const char* name;
  std::string t;
  std::string separator;
  int maxItems;
  std::vector<std::string> expected;
};

class TextSplitTest : public testing::TestWithParam<SplitCase> {};

// Just one empty item is dropped at the end: "a//" would be "a", "", "" and becomes "a", "". By
// the same rule "/" gives one empty item, whereas an empty text gives none.
TEST_P(TextSplitTest, KeepsInnerEmptyItemsAndDropsATrailingOne) {
  const SplitCase& c = GetParam();
  EXPECT_EQ(TextSplit(c.t, c.separator, c.maxItems), c.expected);
}

// The limit does not gather the remainder in the last item: "a,b,c" with 2 gives "a" and "b", and
// "c" is lost. In SeparatorInsideUnitIgnored the first comma follows the lead byte B0 and is part
// of its unit, so only the second comma splits.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextSplitTest,
    testing::Values(SplitCase{"TwoItems", "a,b", ",", -1, {"a", "b"}},
                    SplitCase{"NoSeparator", "a", "/", -1, {"a"}},
                    SplitCase{"EmptyText", "", ",", -1, {}},
                    SplitCase{"TrailingSeparator", "x/", "/", -1, {"x"}},
                    SplitCase{"OnlySeparator", "/", "/", -1, {""}},
                    SplitCase{"LeadingAndInnerEmpty", "/a//b", "/", -1, {"", "a", "", "b"}},
                    SplitCase{"OnlyLastEmptyDropped", "a//", "/", -1, {"a", ""}},
                    SplitCase{"TwoSeparators", "//", "/", -1, {"", ""}},
                    SplitCase{"EmptySeparator", "a,b", "", -1, {"a,b"}},
                    SplitCase{"LongSeparator", "a<br>b<br>", "<br>", -1, {"a", "b"}},
                    SplitCase{"CaseSensitive", "aXb", "x", -1, {"aXb"}},
                    SplitCase{"MaxStopsAndDropsRest", "a,b,c", ",", 2, {"a", "b"}},
                    SplitCase{"MaxOne", "a,b,c", ",", 1, {"a"}},
                    SplitCase{"MaxOneWithoutSeparator", "abc", ",", 1, {"abc"}},
                    SplitCase{"MaxZero", "a,b,c", ",", 0, {}},
                    SplitCase{"MaxAboveCount", "a,b,c", ",", 5, {"a", "b", "c"}},
                    SplitCase{"MaxEqualsCount", "a,b,c", ",", 3, {"a", "b", "c"}},
                    SplitCase{"SeparatorInsideUnitIgnored", "\xB0,a,b", ",", -1, {"\xB0,a", "b"}},
                    SplitCase{"BackslashTrailByte", "\x95\\a\\b", "\\", -1, {"\x95\\a", "b"}},
                    SplitCase{"LoneLeadByteAtEnd", "a,\xB0", ",", -1, {"a", "\xB0"}},
                    SplitCase{"UnitSeparator",
                              "a\xA1\xA2"
                              "b",
                              "\xA1\xA2",
                              -1,
                              {"a", "b"}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

// The scanning operations written plainly, one unit at a time, to hold the fast ones against.

TEST(TextScanTest, AgreesWithAStepByStepScanOnRandomTexts) {
  // Few distinct bytes, lead bytes among them, so that matches inside units are common; long
  // ASCII runs so that the fast skipping is exercised too.
  const std::string alphabet = "ab\xB0\xA1,";
  // The seed is fixed, so a failing round comes back on the next run.
  std::mt19937 random(99);
  const auto text = [&](std::size_t maxSize) {
    std::string out;
    // The size is a lower bound for the result, not an upper one. A run of letters may be added
    // when one byte is still lacking, so text(3) can return up to 2 + 19 = 21 bytes.
    const std::size_t size = random() % (maxSize + 1);
    while (out.size() < size) {
      // About one step in eight adds a run of 0 to 19 letters; a run of 0 adds nothing and the
      // loop simply tries again.
      if (random() % 8 == 0) {
        out += std::string(random() % 20, 'a');
      } else {
        out += alphabet[random() % alphabet.size()];
      }
    }
    return out;
  };
  for (int round = 0; round < 20000; ++round) {
    const std::string t = text(60);
    const std::string sub = text(3);
    const std::string replacement = text(3);
    // Gives -3 to 66, which covers starts below 1 as well as starts past the end of many texts.
    const int start = static_cast<int>(random() % 70) - 3;
    // Gives -1 to 3, so that "no limit" and "none at all" both turn up often; maxItems has the
    // same range.
    const int count = static_cast<int>(random() % 5) - 1;
    const int maxItems = static_cast<int>(random() % 5) - 1;
    // ASSERT ends the test at the first mismatch instead of reporting thousands of rounds. The
    // bytes go through PrintToString because they may not be printable.
    ASSERT_EQ(TextFind(t, sub, start), reference::Find(t, sub, start))
        << testing::PrintToString(t) << " " << testing::PrintToString(sub) << " " << start;
    ASSERT_EQ(TextReplace(t, sub, replacement, start, count),
              reference::Replace(t, sub, replacement, start, count))
        << testing::PrintToString(t) << " " << testing::PrintToString(sub);
    ASSERT_EQ(TextSplit(t, sub, maxItems), reference::Split(t, sub, maxItems))
        << testing::PrintToString(t) << " " << testing::PrintToString(sub);
  }
}

TEST(TextTrimTest, RemovesSpacesAndFullWidthSpacesOnly) {
  struct Case {
    std::string t;
    std::string expected;
  };
  // Both kinds of blank may be mixed at either end. The end cannot be judged by its last byte
  // alone: in B0 A1 A1 20 the final 20 is the second byte of a unit and has to stay.
  const std::vector<Case> cases = {
      {"\xA1\xA1\xA1\xA1"
       "a ",
       "a"},            // two full-width spaces, «a» and a space
      {"\ta ", "\ta"},  // a tab is no blank
      {" \r\n", "\r\n"},
      {"   ", ""},
      {"\xA1\xA1 \xA1\xA1", ""},
      {"", ""},
      {" a b ", "a b"},
      {"a", "a"},
      // 0xA1 0xA1 only counts where it is a unit: here the first 0xA1 is the second byte of
      // 0xB0 0xA1 and the next one leads the unit 0xA1 0x20.
      {"\xB0\xA1\xA1 ", "\xB0\xA1\xA1 "},
      {"\xA1\xA1\xA1", "\xA1"},  // a lone lead byte at the end is no blank
      {"a\xA1", "a\xA1"},
      {Gbk("　中文　"), Gbk("中文")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.t));
    EXPECT_EQ(TextTrim(c.t), c.expected);
  }
}

TEST(TextUpperTest, TurnsAsciiLettersOnlyAndSkipsUnits) {
  struct Case {
    std::string t;
    std::string expected;
  };
  // In B0 61 7A the 61 belongs to the unit led by B0, so only the 7A turns into "Z". The bytes E1
  // E2 form a unit and stay as they are.
  const std::vector<Case> cases = {
      {"abcXYZ1!", "ABCXYZ1!"},
      {"", ""},
      {"\xB0"
       "az",
       "\xB0"
       "aZ"},  // the «a» is the second byte of a unit
      {"a\xB0", "A\xB0"},
      {"\xE1\xE2", "\xE1\xE2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.t));
    EXPECT_EQ(TextUpper(c.t), c.expected);
  }
}

TEST(SameIgnoringCaseTest, FoldsTheLettersOfSingleByteUnits) {
  struct Case {
    std::string a;
    std::string b;
    bool same;
  };
  const std::vector<Case> cases = {
      {"HTTP", "http", true},
      {"https", "HTTPS", true},
      {"http", "https", false},
      {"", "", true},
      {"a", "", false},
      {"[", "{", false},  // 0x5B and 0x7B differ by the letter bit but are no letters
      {"\x81"
       "a",
       "\x81"
       "A",
       false},  // second bytes keep their case
      {"\x81"
       "aB",
       "\x81"
       "ab",
       true},
      {"a\x81", "A\x81", true},  // a lone lead byte at the end
      {"\xC1", "\xE1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.a) + " " + testing::PrintToString(c.b));
    EXPECT_EQ(SameIgnoringCase(c.a, c.b), c.same);
    EXPECT_EQ(SameIgnoringCase(c.b, c.a), c.same);
  }
  // The same answer as comparing the upper-case forms, on many texts.
  const std::string alphabet = "aAbB\x81\xB0[{";
  std::mt19937 random(5);
  for (int round = 0; round < 20000; ++round) {
    std::string a;
    std::string b;
    const std::size_t size = random() % 6;
    for (std::size_t i = 0; i < size; ++i) {
      a += alphabet[random() % alphabet.size()];
      b += alphabet[random() % alphabet.size()];
    }
    if (random() % 2 == 0) {
      b = TextUpper(a);
    }
    ASSERT_EQ(SameIgnoringCase(a, b), TextUpper(a) == TextUpper(b))
        << testing::PrintToString(a) << " " << testing::PrintToString(b);
  }
}

TEST(TextJoinTest, PutsTextsOneAfterAnother) {
  // No texts at all and nothing but empty texts both join to an empty text; no separator is put
  // between the items.
  EXPECT_EQ(TextJoin({}), "");
  EXPECT_EQ(TextJoin({"a", "", "bc", ""}), "abc");
  EXPECT_EQ(TextJoin({"", ""}), "");
}

TEST(TextCompareTest, ComparesUnsignedBytes) {
  struct Case {
    std::string a;
    std::string b;
    int expected;
  };
  // The result is exactly -1, 0 or 1, not just a number of that sign. A prefix sorts before the
  // longer text. The 0x80 row would turn round with signed bytes, where 0x80 is -128 and lies
  // below "a", which is 97.
  const std::vector<Case> cases = {
      {"", "", 0},
      {"", "a", -1},
      {"a", "", 1},
      {"a", "b", -1},
      {"b", "a", 1},
      {"a", "A", 1},
      {"ab", "abc", -1},
      {"abc", "abc", 0},
      {"\x80", "a", 1},
      {"a", "\xFF", -1},
      {"\xB0\xA1", "\xB0\xA2", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.a) + " vs " + testing::PrintToString(c.b));
    EXPECT_EQ(TextCompare(c.a, c.b), c.expected);
  }
}

TEST(TextMakeTest, SpacesAndCodes) {
  EXPECT_EQ(TextOfSpaces(3), "   ");
  EXPECT_EQ(TextOfSpaces(0), "");
  EXPECT_EQ(TextOfSpaces(-4), "");
  struct Case {
    int code;
    std::string expected;
  };
  // The code counts modulo 256: 256 + 65 and -191 both come down to 65, "A", and -1 to 0xFF. Codes
  // that come down to 0 give an empty text, not a text holding one NUL.
  const std::vector<Case> cases = {
      {65, "A"}, {0, ""}, {256, ""}, {256 + 65, "A"}, {-191, "A"}, {0xB0, "\xB0"}, {-1, "\xFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(TextOfCode(c.code), c.expected);
  }
}

}  // namespace
}  // namespace kelvrane
