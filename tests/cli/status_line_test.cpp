// The progress line of a terminal: its width in columns, and how it is written over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/status_line.h"

namespace kelvrane::test {
namespace {

TEST(StatusLineTest, ColumnsCountWideCharactersTwice) {
  struct Case {
    std::string text;
    std::size_t columns;
  };
  const std::vector<Case> cases = {
      {"", 0},
      {"[1/2] a", 7},
      {"新下载：3个文件", 15},
      {"é", 1},             // two bytes
      {"\xE0\xA4\x95", 1},  // Devanagari, narrow
      {"\xF0\x9F\x98\x80", 2},
      {"\xE4\xB8", 2},  // a cut character: each byte one column
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cli::TerminalColumns(c.text), c.columns) << c.text;
  }
  EXPECT_EQ(cli::CutToColumns("ab新下载", 5), "ab新");
  EXPECT_EQ(cli::CutToColumns("ab新下载", 6), "ab新下");
  EXPECT_EQ(cli::CutToColumns("abc", 10), "abc");
  EXPECT_EQ(cli::StatusLineText(12, 100, "123456_Vantoq", "新下载：85个文件"),
            "[12/100] 123456_Vantoq 新下载：85个文件");
  EXPECT_EQ(cli::StatusLineText(1, 3, "", ""), "[1/3]");
  EXPECT_EQ(cli::StatusLineText(4, 0, "a.jpg", ""), "[4] a.jpg");
}

// A text that is no string of its own, such as a cut from a longer one, is read within its
// bytes: a one-byte character at its very end looks at no byte after it.
TEST(StatusLineTest, ColumnsAreCountedWithinTheText) {
  const std::vector<std::string> texts = {"a", "ab", "\xC3\xA9", "新a", "\xE4"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    // A buffer of exactly the text's bytes, with no terminator after it.
    const auto bytes = std::make_unique<char[]>(text.size());
    std::copy(text.begin(), text.end(), bytes.get());
    const std::string_view view(bytes.get(), text.size());
    EXPECT_EQ(cli::TerminalColumns(view), cli::TerminalColumns(text));
    EXPECT_EQ(cli::CutToColumns(view, 80), text);
  }
}

struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string Written(std::FILE* file) {
  std::string all;
  std::rewind(file);
  char buffer[256];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    all.append(buffer, got);
  }
  return all;
}

// A shorter text blanks what is left of the longer one; Hide leaves the cursor at the start of
// an empty line; a line wider than a terminal is cut so that it cannot wrap.
TEST(StatusLineTest, LineIsWrittenOverInPlace) {
  const std::unique_ptr<std::FILE, FileClose> file(std::tmpfile());
  ASSERT_TRUE(file);
  cli::StatusLine line(file.get());
  line.Hide();  // nothing shown: nothing to take away
  line.Show("[1/2] 新");
  line.Show("[2/2]");
  line.Hide();
  line.Restore();
  line.Show(std::string(100, 'x'));
  EXPECT_EQ(Written(file.get()),
            "\r[1/2] 新\r[2/2]   \r[2/2]\r     \r\r[2/2]\r" + std::string(79, 'x'));
}

}  // namespace
}  // namespace kelvrane::test
