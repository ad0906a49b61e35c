/*
 * Escapes control characters and malformed bytes in one pass over UTF-8 text. Both public
 * functions run Escaped and differ only in whether line ends stay.
 */
#include "cli/terminal_text.h"

#include <cstddef>

#include "base/codepage_sequences.h"

namespace kelvrane::cli {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void AppendByteEscape(std::string& out, unsigned char byte) {
  out += "\\x";
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 0x0F];
}

std::string Escaped(std::string_view text, bool keepLineEnds) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      // A '\r' counts only with '\n' behind it: with line ends kept, "a\r\nb" stays whole, while
      // "a\rb" becomes "a\x0db".
      const bool lineEnd = byte == '\n' || (byte == '\r' && text.substr(at, 2) == "\r\n");
      if ((byte < 0x20 || byte == 0x7F) && !(keepLineEnds && lineEnd)) {
        AppendByteEscape(out, byte);
      } else {
        out += static_cast<char>(byte);
      }
      ++at;
      continue;
    }
    const codepage::Sequence sequence = codepage::Utf8SequenceAt(text.substr(at));
    const std::size_t length = sequence.wellFormed ? sequence.size : 0;
    // Only one byte is escaped before decoding resumes, so a valid character right after a broken
    // one survives.
    if (length == 0) {
      AppendByteEscape(out, byte);
      ++at;
      continue;
    }
    // U+0080 to U+009F are the two bytes C2 80 to C2 9F.
    const auto second = static_cast<unsigned char>(text[at + 1]);
    if (length == 2 && byte == 0xC2 && second <= 0x9F) {
      out += "\\u00";
      out += kHexDigits[second >> 4];
      out += kHexDigits[second & 0x0F];
    } else {
      out.append(text.substr(at, length));
    }
    at += length;
  }
  return out;
}

}  // namespace

std::string TerminalText(std::string_view utf8) {
  return Escaped(utf8, false);
}

std::string TerminalLines(std::string_view utf8) {
  return Escaped(utf8, true);
}

}  // namespace kelvrane::cli
