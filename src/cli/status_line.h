// One line at the bottom of a terminal that is written over in place, for the progress of a
// batch.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace kelvrane::cli {

// Writes `text` to `stream` and flushes it, so that it shows at once beside the other stream.
void WriteNow(std::FILE* stream, std::string_view text);

// The columns a terminal gives `utf8`: two for each character of the wide scripts (Chinese
// above all), one for any other.
std::size_t TerminalColumns(std::string_view utf8);

// `utf8` cut to at most `columns` columns at a character boundary.
std::string CutToColumns(std::string_view utf8, std::size_t columns);

// [12/100] 123456_Vantoq 新下载：85个文件, or [12] 123456_Vantoq … when the total is not
// known (0).
std::string StatusLineText(long long position, long long total, std::string_view item,
                           std::string_view counter);

// The line itself: written over with a carriage return and blanks, so that it needs no
// terminal escapes and shows the same in every console.
class StatusLine {
 public:
  explicit StatusLine(std::FILE* stream) : stream_(stream) {}

  // Shows `text` in place of what the line showed.
  void Show(std::string text);
  // Takes the line off the screen, so that other output starts at the line's start.
  void Hide();
  // Shows the last text again after Hide.
  void Restore();

 private:
  std::FILE* stream_;
  std::string text_;
  std::size_t shownColumns_ = 0;
  bool shown_ = false;
};

}  // namespace kelvrane::cli
