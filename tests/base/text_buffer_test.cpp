// The text buffer: appends at the position, reads a Text up to NUL or 0x1A.
#include "base/text_buffer.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvrane {
namespace {

using namespace std::string_literals;

TEST(TextBufferTest, AppendsTextsAndNumbersWithoutSeparators) {
  TextBuffer buffer;
  buffer.Append("ab");
  buffer.Append(std::int32_t{-12});
  buffer.Append(2.5);
  buffer.Append(3.0);
  buffer.Append("");
  buffer.Rewind();
  EXPECT_EQ(buffer.ReadText(), "ab-122.53");
}

TEST(TextBufferTest, EmptyBufferReadsEmpty) {
  TextBuffer buffer;
  EXPECT_EQ(buffer.ReadText(), "");
  buffer.Rewind();
  EXPECT_EQ(buffer.ReadText(), "");
}

TEST(TextBufferTest, ReadStopsAtNulOr1AOutsideUnits) {
  struct Case {
    std::string content;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"a\0b"s, "a"},
      {"a\x1A"
       "b",
       "a"},
      {"\x1A"
       "b",
       ""},
      {"\xB0\x1A"
       "b\x1A"
       "c",
       "\xB0\x1A"
       "b"},                 // 0x1A as a second byte does not end it
      {"\xB0\0b"s, "\xB0"},  // a NUL always does
      {"a\xB0", "a\xB0"},    // a lead byte at the end
      {"\xD6\xD0\xCE\xC4", "\xD6\xD0\xCE\xC4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.content));
    TextBuffer buffer;
    buffer.Append(c.content);
    buffer.Rewind();
    EXPECT_EQ(buffer.ReadText(), c.expected);
  }
}

TEST(TextBufferTest, ReadMovesThePositionAndAppendOverwritesLikeAFile) {
  TextBuffer buffer;
  buffer.Append("hello");
  EXPECT_EQ(buffer.ReadText(), "");  // the position is at the end
  buffer.Rewind();
  buffer.Append("HE");
  EXPECT_EQ(buffer.ReadText(), "llo");
  EXPECT_EQ(buffer.ReadText(), "");
  buffer.Rewind();
  EXPECT_EQ(buffer.ReadText(), "HEllo");
  buffer.Rewind();
  buffer.Append("abcdefg");
  buffer.Rewind();
  EXPECT_EQ(buffer.ReadText(), "abcdefg");

  TextBuffer stops;
  stops.Append("one\x1Atwo");
  stops.Rewind();
  EXPECT_EQ(stops.ReadText(), "one");
  stops.Append("+");  // written where the read stopped, over the 0x1A
  stops.Rewind();
  EXPECT_EQ(stops.ReadText(), "one+two");
}

}  // namespace
}  // namespace kelvrane
