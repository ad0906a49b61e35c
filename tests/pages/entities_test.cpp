// Numeric character references and code units.
#include "pages/entities.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/codepage.h"

namespace kelvrane {
namespace {

struct EntityCase {
  std::string description;
  std::string text;
  std::string expected;  // GBK bytes
};

TEST(DecodeEntitiesTest, ReferencesBecomeGbkCharacters) {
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
  EXPECT_EQ(DecodeEntities("[20013][22269]", "[", "]"), "\xD6\xD0\xB9\xFA");
  EXPECT_EQ(DecodeEntities("U+65,U+66,", "U+", ","), "AB");
  EXPECT_EQ(DecodeEntities("&#65;", "", ""), "A");  // empty markers take the defaults
  EXPECT_EQ(DecodeEntities("&#65;", "[", "]"), "");
}

TEST(DecodeEntitiesTest, ManyReferences) {
  std::string text;
  std::string expected;
  for (int i = 0; i < 200000; ++i) {
    text += "&#20013;";
    expected += "\xD6\xD0";
  }
  EXPECT_EQ(DecodeEntities(text), expected);
}

TEST(CodeUnitsToTextTest, UpToTheFirstZeroUnit) {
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

}  // namespace
}  // namespace kelvrane
