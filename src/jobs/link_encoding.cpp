/*
 * Percent-encodes a path byte by byte, so a UTF-8 character of three bytes becomes three escapes.
 */
#include "jobs/link_encoding.h"

#include "base/text.h"

namespace kelvrane {

namespace {

bool StaysPlain(char byte) {
  return IsAsciiLetterOrDigit(byte) || byte == '-' || byte == '.' || byte == '_' || byte == '~' ||
         byte == '/';
}

}  // namespace

Text PercentEncodedPath(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  Text encoded;
  encoded.reserve(path.size());
  for (char c : path) {
    // Unsigned, because a negative char would give a negative index into kHex; 0xE4 gives "%E4".
    const auto byte = static_cast<unsigned char>(c);
    if (StaysPlain(c)) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    }
  }
  return encoded;
}

}  // namespace kelvrane
