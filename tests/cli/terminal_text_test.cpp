// What kelvrane-cli prints shows control characters as escapes and leaves every other text as
// it is.
#include <gtest/gtest.h>

#include <string>

#include "cli/terminal_text.h"

namespace kelvrane::test {
namespace {

struct EscapeCase {
  const char* name;
  std::string given;
  std::string text;   // TerminalText
  std::string lines;  // TerminalLines
};

TEST(TerminalTextTest, ControlCharactersBecomeVisibleEscapes) {
  const std::string clean = "未能保存：http://a.test/图.jpg -> /home/u/保存/1.jpg（HTTP 404）";
  const EscapeCase cases[] = {
      {"clean text stays", clean, clean, clean},
      {"title, erase and cursor orders", "a\x1b]0;owned\x07\x1b[2K\x1b[1Ab",
       "a\\x1b]0;owned\\x07\\x1b[2K\\x1b[1Ab", "a\\x1b]0;owned\\x07\\x1b[2K\\x1b[1Ab"},
      {"nul, tab, backspace and delete", std::string("n\0t\tb\bd\x7F", 8),
       "n\\x00t\\x09b\\x08d\\x7f", "n\\x00t\\x09b\\x08d\\x7f"},
      {"line ends", "a\r\nb\nc\rd", "a\\x0d\\x0ab\\x0ac\\x0dd", "a\r\nb\nc\\x0dd"},
      {"a carriage return at the end", "a\r", "a\\x0d", "a\\x0d"},
      {"C1 characters (CSI, NEL, U+0080)",
       "x\xC2\x9B"
       "2Jy\xC2\x85z\xC2\x80",
       "x\\u009b2Jy\\u0085z\\u0080", "x\\u009b2Jy\\u0085z\\u0080"},
      {"the characters after C1 stay", "\xC2\xA0\xC2\xA9\xC3\xA9", "\xC2\xA0\xC2\xA9\xC3\xA9",
       "\xC2\xA0\xC2\xA9\xC3\xA9"},
      {"a raw C1 byte is no UTF-8",
       "a\x9B"
       "2J",
       "a\\x9b2J", "a\\x9b2J"},
      {"an overlong ESC", "a\xC0\x9B", "a\\xc0\\x9b", "a\\xc0\\x9b"},
      {"a cut sequence at the end", "a\xE5\x9B", "a\\xe5\\x9b", "a\\xe5\\x9b"},
      {"a surrogate", "\xED\xA0\x80", "\\xed\\xa0\\x80", "\\xed\\xa0\\x80"},
      {"four-byte characters stay", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80", "\\xf4\\x90\\x80\\x80"},
      {"empty", "", "", ""},
  };
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cli::TerminalText(c.given), c.text);
    EXPECT_EQ(cli::TerminalLines(c.given), c.lines);
  }
}

}  // namespace
}  // namespace kelvrane::test
