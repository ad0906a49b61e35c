/*
 * Exercises the pattern wrapper from compiling an expression, through collecting matches as
 * offsets into the searched text, to cutting the matched bytes out again. A table of cases runs
 * the two harvest expressions over small pages and style sheets, while single tests pin down
 * anchors, empty matches, failed compiles and searches that cost too much. Matches carry positions
 * and no text, so MatchText must be given the same text that was searched.
 */
#include "web/pattern.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "base/codepage.h"

namespace kelvrane {
namespace {

// The two expressions the harvest job searches pages and style sheets with.
constexpr std::string_view kAddressPattern = "http(.*?)\"";
// The engine sees http:\/\/(.*?)\) once C++ has halved the backslashes. The lazy group stops at
// the first closing parenthesis, so two url(...) entries on one line stay two matches.
constexpr std::string_view kStyleSheetPattern = "http:\\/\\/(.*?)\\)";

// Uses EXPECT_TRUE because gtest's fatal assertions work only in functions that return void. After
// a failed compile the search still runs and finds nothing.
std::vector<Text> FindAllTexts(std::string_view expression, std::string_view t,
                               bool caseSensitive = true) {
  Pattern pattern;
  EXPECT_TRUE(PatternCompile(pattern, expression, caseSensitive));
  std::vector<Text> texts;
  for (const Match& m : PatternFindAll(pattern, t)) {
    texts.push_back(MatchText(m, t));
  }
  return texts;
}

// The name becomes part of the gtest test name, so it must be unique and made of letters and
// digits. The expression is only a view and needs storage that outlives the case, as the constants
// above have.
struct FindCase {
  const char* name;
  std::string_view expression;
  std::string text;
  std::vector<Text> expected;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of FindCase.
// Without it a failure would dump the raw bytes of the struct.
void PrintTo(const FindCase& c, std::ostream* out) {
  *out << c.name;
}

class PatternFindAllTest : public testing::TestWithParam<FindCase> {};

TEST_P(PatternFindAllTest, FindsTheExpectedMatches) {
  const FindCase& c = GetParam();
  EXPECT_EQ(FindAllTexts(c.expression, c.text), c.expected);
}

// A match ends at the first quote and the next search starts behind it, which is why an "http"
// inside a match gives no second one. The NUL case passes the length 7 (four letters, NUL, x,
// quote), since a plain literal would be cut at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, PatternFindAllTest,
    testing::Values(
        FindCase{"TwoAddressesInAttributes",
                 kAddressPattern,
                 "<img src=\"http://a/1.jpg\"><img src=\"http://b/2.jpg\">",
                 {"http://a/1.jpg\"", "http://b/2.jpg\""}},
        FindCase{"SecondHttpBeforeTheQuoteLiesInsideTheFirst",
                 kAddressPattern,
                 "x http://a/?u=http://b/\" y\"",
                 {"http://a/?u=http://b/\""}},
        FindCase{"MatchRunsOverLineBreaks",
                 kAddressPattern,
                 "http://a/\r\nb.jpg\" more",
                 {"http://a/\r\nb.jpg\""}},
        FindCase{"MatchRunsOverBareLineFeed", kAddressPattern, "http\nx\"", {"http\nx\""}},
        FindCase{"StyleSheetUrls",
                 kStyleSheetPattern,
                 ".a{background:url(http://img/a.png)} .b{background:url(http://img/b.gif)}",
                 {"http://img/a.png)", "http://img/b.gif)"}},
        FindCase{"StyleSheetUrlOverALineBreak",
                 kStyleSheetPattern,
                 "url(http://img/\na.png)",
                 {"http://img/\na.png)"}},
        FindCase{"CapitalsAreNotFound", kAddressPattern, "HTTP://A/1.JPG\"", {}},
        FindCase{"CapitalSchemeNotFoundByStyleSheetPattern",
                 kStyleSheetPattern,
                 "url(HTTP://img/a.png)",
                 {}},
        FindCase{"NoClosingQuote", kAddressPattern, "<img src=\"http://a/1.jpg>", {}},
        FindCase{"EmptyText", kAddressPattern, "", {}},
        FindCase{"HttpsIsAnAddressToo", kAddressPattern, "\"https://a/\"", {"https://a/\""}},
        FindCase{"DoubleByteTextAround",
                 kAddressPattern,
                 Gbk("宝贝<img src=\"http://a/") + Gbk("图") + ".jpg\">" + Gbk("描述"),
                 {"http://a/" + Gbk("图") + ".jpg\""}},
        FindCase{"NulByteInsideAMatch",
                 kAddressPattern,
                 std::string("http\0x\"", 7),
                 {std::string("http\0x\"", 7)}}),
    [](const testing::TestParamInfo<FindCase>& info) { return std::string(info.param.name); });

// Entry 0 is the whole match and entry n is group n. A group that took no part keeps its place, so
// in "xxb" group 2 is still found at index 2, starting at offset 2.
TEST(PatternTest, MatchRecordsOffsetsOfTheWholeMatchAndItsGroups) {
  Pattern pattern;
  ASSERT_TRUE(PatternCompile(pattern, "(a)|(b)"));
  const std::string t = "xxb";
  const MatchList matches = PatternFindAll(pattern, t);
  ASSERT_EQ(matches.size(), 1u);
  const Match& m = matches[0];
  ASSERT_EQ(m.parts.size(), 3u);
  EXPECT_TRUE(m.parts[0].matched);
  EXPECT_EQ(m.parts[0].start, 2u);
  EXPECT_EQ(m.parts[0].length, 1u);
  EXPECT_FALSE(m.parts[1].matched);  // the first group took no part
  EXPECT_TRUE(m.parts[2].matched);
  EXPECT_EQ(m.parts[2].start, 2u);
}

// "two" is followed by "\r\n" and \w cannot take the "\r", so "$" has to hold before a carriage
// return as well as before a bare line feed.
TEST(PatternTest, MultiLineAnchorsMatchAtEveryLineBreak) {
  EXPECT_EQ(FindAllTexts("^\\w+$", "one\ntwo\r\nthree"),
            (std::vector<Text>{"one", "two", "three"}));
}

TEST(PatternTest, EachSearchTreatsItsStartAsTheStartOfTheText) {
  // After "ab" the next search starts at "cd", where "^" and "\b" hold as at the text's start.
  EXPECT_EQ(FindAllTexts("^..", "abcd"), (std::vector<Text>{"ab", "cd"}));
  // Searched as one text, only the first x has a word boundary before it; the other two match
  // because each search begins afresh.
  EXPECT_EQ(FindAllTexts("\\bx", "xxx"), (std::vector<Text>{"x", "x", "x"}));
}

TEST(PatternTest, IgnoringCaseFindsCapitals) {
  EXPECT_EQ(FindAllTexts(kAddressPattern, "HTTP://A/\"", false),
            (std::vector<Text>{"HTTP://A/\""}));
}

// Both expressions match zero characters at offset 0, and that match is not reported either.
TEST(PatternTest, EmptyMatchAtTheStartEndsTheSearch) {
  EXPECT_TRUE(FindAllTexts("x*", "abc").empty());
  EXPECT_TRUE(FindAllTexts("", "abc").empty());
}

// After "aa" the search stands before "b" and matches nothing there, then steps on and matches
// nothing again at the end of the text: two empty entries, and no endless loop.
TEST(PatternTest, EmptyMatchesLaterOnStillMoveForward) {
  EXPECT_EQ(FindAllTexts("a*", "aab"), (std::vector<Text>{"aa", "", ""}));
}

TEST(PatternTest, ExpressionThatDoesNotCompileLeavesNoExpression) {
  Pattern pattern;
  ASSERT_TRUE(PatternCompile(pattern, "a"));
  EXPECT_EQ(PatternFindAll(pattern, "a").size(), 1u);
  // The text "a(" contains the "a" that compiled earlier, so an expression left over from before
  // the failed compile would show up as a match.
  for (const char* broken : {"(", "a)", "[z-a]", "*", "(?<", "\\"}) {
    SCOPED_TRACE(broken);
    EXPECT_FALSE(PatternCompile(pattern, broken));
    EXPECT_TRUE(PatternFindAll(pattern, "a(").empty());
  }
}

TEST(PatternTest, UncompiledPatternFindsNothing) {
  const Pattern pattern;
  EXPECT_TRUE(PatternFindAll(pattern, "http://a/\"").empty());
}

TEST(PatternTest, CompilingAgainReplacesTheExpression) {
  Pattern pattern;
  ASSERT_TRUE(PatternCompile(pattern, "a"));
  ASSERT_TRUE(PatternCompile(pattern, "b"));
  // The text holds both letters, so a leftover "a" would add a match or take the place of "b".
  const MatchList matches = PatternFindAll(pattern, "ab");
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_EQ(MatchText(matches[0], "ab"), "b");
}

// The engine gives up on a search that costs too much; the matches found before stay.
TEST(PatternTest, ExhaustedSearchKeepsTheMatchesSoFar) {
  Pattern pattern;
  // A long run of x without a y can be split between the nested repeats in exponentially many
  // ways, which drives the engine to its limit.
  ASSERT_TRUE(PatternCompile(pattern, "ok|(x+x+)+y"));
  const std::string t = "ok ok " + std::string(1000, 'x') + " ok";
  const MatchList matches = PatternFindAll(pattern, t);
  ASSERT_EQ(matches.size(), 2u);  // the "ok" after the long run is never reached
  EXPECT_EQ(MatchText(matches[1], t), "ok");
  // The second "ok" starts behind "ok ", three characters in.
  EXPECT_EQ(matches[1].parts[0].start, 3u);
}

// Parts are given as start, length and matched flag, so {2, 3, true} cuts "234" from the ten
// digits.
TEST(MatchTextTest, CutsTheWholeMatchOrNothing) {
  const std::string t = "0123456789";
  Match m;
  EXPECT_EQ(MatchText(m, t), "");  // no whole-match entry
  m.parts.push_back({2, 3, true});
  EXPECT_EQ(MatchText(m, t), "234");
  m.parts[0].matched = false;
  EXPECT_EQ(MatchText(m, t), "");
  // A match that does not fit the Text it is cut from gives what fits.
  m.parts[0] = {8, 5, true};
  // Only offsets 8 and 9 exist, so two of the five characters asked for come back; a start of 20
  // lies past the end and gives nothing.
  EXPECT_EQ(MatchText(m, t), "89");
  m.parts[0] = {20, 1, true};
  EXPECT_EQ(MatchText(m, t), "");
}

}  // namespace
}  // namespace kelvrane
