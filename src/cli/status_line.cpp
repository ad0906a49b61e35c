#include "cli/status_line.h"

namespace kelvrane::cli {

namespace {

// The bytes of the UTF-8 character starting with `lead`; 1 for a byte that starts none.
std::size_t CharacterBytes(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) {
    return 4;
  }
  if (lead >= 0xE0) {
    return lead < 0xF0 ? 3 : 1;
  }
  if (lead >= 0xC0) {
    return 2;
  }
  return 1;
}

// Three- and four-byte characters from U+1100 on are the wide ones: CJK, Hangul, full-width
// forms. Close enough for a progress line.
std::size_t CharacterColumns(std::string_view character) {
  const auto lead = static_cast<unsigned char>(character[0]);
  if (character.size() == 4) {
    return 2;
  }
  if (character.size() != 3) {
    return 1;
  }
  const auto second = static_cast<unsigned char>(character[1]);
  if (lead > 0xE1 || (lead == 0xE1 && second >= 0x84)) {
    return 2;
  }
  return 1;
}

}  // namespace

void WriteNow(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

std::size_t TerminalColumns(std::string_view utf8) {
  std::size_t columns = 0;
  for (std::size_t at = 0; at < utf8.size();) {
    std::size_t bytes = CharacterBytes(static_cast<unsigned char>(utf8[at]));
    if (at + bytes > utf8.size()) {
      bytes = 1;
    }
    columns += CharacterColumns(utf8.substr(at, bytes));
    at += bytes;
  }
  return columns;
}

std::string CutToColumns(std::string_view utf8, std::size_t columns) {
  std::size_t used = 0;
  std::size_t at = 0;
  while (at < utf8.size()) {
    std::size_t bytes = CharacterBytes(static_cast<unsigned char>(utf8[at]));
    if (at + bytes > utf8.size()) {
      bytes = 1;
    }
    const std::size_t width = CharacterColumns(utf8.substr(at, bytes));
    if (used + width > columns) {
      break;
    }
    used += width;
    at += bytes;
  }
  return std::string(utf8.substr(0, at));
}

std::string StatusLineText(long long position, long long total, std::string_view item,
                           std::string_view counter) {
  std::string text = "[" + std::to_string(position);
  if (total > 0) {
    text += "/" + std::to_string(total);
  }
  text += "]";
  if (!item.empty()) {
    text += " ";
    text += item;
  }
  if (!counter.empty()) {
    text += " ";
    text += counter;
  }
  return text;
}

void StatusLine::Show(std::string text) {
  // Within the 80 columns of the smallest terminal: a longer line would wrap, and the
  // carriage return would then write over only its last part.
  text = CutToColumns(text, 79);
  const std::size_t columns = TerminalColumns(text);
  std::string out = "\r" + text;
  if (shown_ && columns < shownColumns_) {
    out += std::string(shownColumns_ - columns, ' ');
    out += "\r" + text;
  }
  WriteNow(stream_, out);
  text_ = std::move(text);
  shownColumns_ = columns;
  shown_ = true;
}

void StatusLine::Hide() {
  if (!shown_) {
    return;
  }
  WriteNow(stream_, "\r" + std::string(shownColumns_, ' ') + "\r");
  shown_ = false;
  shownColumns_ = 0;
}

void StatusLine::Restore() {
  if (!shown_ && !text_.empty()) {
    Show(text_);
  }
}

}  // namespace kelvrane::cli
