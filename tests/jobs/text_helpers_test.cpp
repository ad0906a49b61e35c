// Numeric character references, code units, the row's time stamps and anchor removal.
#include "jobs/text_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/codepage.h"
#include "jobs/window_state.h"

namespace kelvrane {
namespace {

struct EntityCase {
  std::string description;
  std::string text;
  std::string expected;  // GBK bytes
};

TEST(DecodeEntitiesTest, ReferencesBecomeGbkCharacters) {
  // A text has to begin with the start marker, or nothing comes out: "Apple&#33529;" is empty,
  // whereas "&#33529;abc" keeps its character and drops the tail. The highest valid code point is
  // 1114111, so 1114112 is the first one refused.
  const std::vector<EntityCase> cases = {
      {"two characters", "&#20013;&#22269;", "\xD6\xD0\xB9\xFA"},
      {"last end marker missing", "&#20013;&#22269", "\xD6\xD0\xB9\xFA"},
      {"ASCII", "&#65;&#98;", "Ab"},
      {"plain text first loses all", "Apple&#33529;", ""},
      {"plain text after a reference adds nothing", "&#33529;abc", Gbk("苹")},
      {"two end markers in a row", "&#65;;&#66;", "AB"},
      {"empty text", "", ""},
      {"no start marker", "20013;", ""},
      {"hexadecimal reference counts as 0", "&#x4E2D;&#65;", "A"},
      {"zero adds nothing", "&#0;&#65;", "A"},
      {"negative adds nothing", "&#-20013;&#65;", "A"},
      {"huge adds nothing", "&#99999999999999999999;&#65;", "A"},
      {"above the last code point adds nothing", "&#1114112;&#65;", "A"},
      {"code point beyond 65535 that GBK lacks", "&#128512;&#65;", "?A"},
      {"lone surrogates", "&#55357;&#56832;", "??"},
      {"character GBK lacks", "&#1488;", "?"},
      {"euro sign of code page 936", "&#8364;", "\x80"},
      {"full-width digits count", "&#\xA3\xB6\xA3\xB5;", "A"},
      {"the byte 0x1A ends the text", "&#65;&#26;&#66;", "A"},
  };
  for (const EntityCase& c : cases) {
    EXPECT_EQ(DecodeEntities(c.text), c.expected) << c.description;
  }
}

TEST(DecodeEntitiesTest, OtherMarkers) {
  // The markers may be longer than one byte and need not look like HTML, but text without the
  // chosen start marker gives nothing.
  EXPECT_EQ(DecodeEntities("[20013][22269]", "[", "]"), "\xD6\xD0\xB9\xFA");
  EXPECT_EQ(DecodeEntities("U+65,U+66,", "U+", ","), "AB");
  EXPECT_EQ(DecodeEntities("&#65;", "", ""), "A");  // empty markers take the defaults
  EXPECT_EQ(DecodeEntities("&#65;", "[", "]"), "");
}

TEST(DecodeEntitiesTest, ManyReferences) {
  std::string text;
  std::string expected;
  // 200000 references make any step that copies the remaining text for each reference show up as a
  // very slow test.
  for (int i = 0; i < 200000; ++i) {
    text += "&#20013;";
    expected += "\xD6\xD0";
  }
  EXPECT_EQ(DecodeEntities(text), expected);
}

// Two bytes make a unit, the low byte first: 2D 4E is U+4E2D, which is D6 D0 in GBK. In
// "A\0\0\0B\0" the second unit is zero, so B is not reached.
TEST(CodeUnitsToTextTest, UpToTheFirstZeroUnit) {
  // The lengths are given explicitly because a plain literal would end at its first zero byte.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {std::string("A\0", 2), "A"},
      {std::string("A\0B\0", 4), "AB"},
      {std::string("\x2D\x4E", 2), "\xD6\xD0"},  // last byte not zero: a zero unit is added
      {std::string("A\0\0\0B\0", 6), "A"},
      {std::string("A", 1), "A"},
      {std::string("\0\0", 2), ""},
      {"", ""},
      {std::string("\xD0\x05\0\0", 4), "?"},  // U+05D0, not in GBK
  };
  for (const auto& [units, expected] : cases) {
    EXPECT_EQ(CodeUnitsToText(Bytes(units)), expected);
  }
}

// The fields are year, month, day, hour, minute and second, each written without padding, so
// 7:08:09 appears as 7:8:9.
TEST(DateTimeTextTest, NoLeadingZeros) {
  EXPECT_EQ(DateTimeText({2024, 3, 5, 7, 8, 9}), "2024-3-5 7:8:9");
  EXPECT_EQ(DateTimeText({2024, 12, 31, 23, 59, 0}), "2024-12-31 23:59:0");
  EXPECT_EQ(DateTimeText({2025, 1, 1, 10, 5, 9}), "2025-1-1 10:5:9");
  EXPECT_EQ(DateTimeText({2025, 10, 10, 0, 0, 0}), "2025-10-10 0:0:0");
}

// Only lower-case tags are recognised, and an opening tag needs "<a" with a space after it as well
// as a closing ">". The text between the tags stays.
TEST(RemoveHyperlinksTest, AnchorTagsGoTheirTextStays) {
  // In the "href=u" case, removing <a href=v> joins "<a href=u" and "w>" into <a href=uw>. The
  // later link names exactly that tag, so both copies go and "textmore" remains.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"x<a href=y>link</a>z", "xlinkz"},
      {"", ""},
      {"no links", "no links"},
      {"<A HREF=x>t</A>", "<A HREF=x>t</A>"},
      {"a</a>b</A>", "ab</A>"},
      {"<a href=1>a</a><a href=1>b</a><a href=2>c</a>", "abc"},
      {"<a <a href=y>t</a>", "<a t"},  // the empty piece removes nothing
      {"<a >x</a>", "x"},              // an empty body still makes a tag
      {"<a href=x", "<a href=x"},      // no ">": nothing to remove
      {"p<a x>q<a x", "pq<a x"},
      {"<a x><a y", "<a y"},
      {"tail <a ", "tail <a "},
      {"<a href=\"x\" title=\"中\">中文</a>", "中文"},
      // Tags go piece after piece: removing one can join text into a tag that a later piece
      // names, and that tag goes too.
      {"<p><a href=u<a href=v>w>text</a><a href=uw>more</a></p>", "<p>textmore</p>"},
      {"<a x<a y>>t", "<a x>t"},  // ... but not for an earlier piece
      {"<a y>>t<a x<a y>>", ">t"},
      {"<a b<a a<a c>>>t", "<a b<a a>>t"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(RemoveHyperlinksFromText(Gbk(text)), Gbk(expected)) << text;
  }
  // A "<" that is the second byte of a double-byte unit starts no tag.
  EXPECT_EQ(RemoveHyperlinksFromText("\x81<a href=y>t"), "\x81<a href=y>t");
  EXPECT_EQ(RemoveHyperlinksFromText("\x81</a>"), "\x81</a>");
  // B0 A1 is a complete double-byte character, so the "<" after it stands on its own and does
  // start a tag.
  EXPECT_EQ(RemoveHyperlinksFromText("\xB0\xA1<a x>y"), "\xB0\xA1y");
}

// The function reads and writes the description box in the state, and an empty box is left empty.
TEST(RemoveHyperlinksTest, RewritesTheDescriptionBox) {
  WindowState state;
  state.SetText(TextControl::编辑框5, "x<a href=y>link</a>z");
  RemoveHyperlinks(state);
  EXPECT_EQ(state.GetText(TextControl::编辑框5), "xlinkz");
  state.SetText(TextControl::编辑框5, "");
  RemoveHyperlinks(state);
  EXPECT_EQ(state.GetText(TextControl::编辑框5), "");
}

// Each link has a different address, so each tag is a separate removal. Searching the whole text
// again for every one of them would take time that grows with the square of the count.
TEST(RemoveHyperlinksTest, ManyLinksInALongDescription) {
  std::string text;
  std::string expected;
  for (int i = 0; i < 100000; ++i) {
    const std::string n = std::to_string(i);
    text += "<p><a href=\"http://s.test/" + n + "\">" + n + "</a></p>\r\n";
    expected += "<p>" + n + "</p>\r\n";
  }
  EXPECT_EQ(RemoveHyperlinksFromText(text), expected);
}

}  // namespace
}  // namespace kelvrane
