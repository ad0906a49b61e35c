#include "cli/terminal_text.h"

#include <cstddef>
#include <cstdint>

namespace kelvrane::cli {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void AppendByteEscape(std::string& out, unsigned char byte) {
  out += "\\x";
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 0x0F];
}

bool IsContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at `at`, 0 when none starts there. Overlong forms,
// surrogates and values past U+10FFFF are not valid.
std::size_t SequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  std::uint32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
  } else {
    return 0;
  }
  if (at + length > text.size()) {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (!IsContinuation(byte(i))) {
      return 0;
    }
    value = (value << 6) | (byte(i) & 0x3F);
  }
  constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return 0;
  }
  return length;
}

std::string Escaped(std::string_view text, bool keepLineEnds) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      const bool lineEnd = byte == '\n' || (byte == '\r' && text.substr(at, 2) == "\r\n");
      if ((byte < 0x20 || byte == 0x7F) && !(keepLineEnds && lineEnd)) {
        AppendByteEscape(out, byte);
      } else {
        out += static_cast<char>(byte);
      }
      ++at;
      continue;
    }
    const std::size_t length = SequenceLength(text, at);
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
