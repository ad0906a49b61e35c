/*
 * Finds where each character ends from its leading bytes alone, without decoding it or looking it
 * up in a table, so a well-formed GBK pair may still be unassigned. The scanners keep no state: a
 * caller passes the remaining bytes and steps on by the returned size. The separator replacement
 * walks a name this way with the GBK scanner.
 */
#include "base/codepage_sequences.h"

#include "base/codepage.h"

namespace kelvrane::codepage {

namespace {

bool InRange(unsigned char b, unsigned char low, unsigned char high) {
  return b >= low && b <= high;
}

unsigned Utf16Unit(std::string_view s, std::size_t at) {
  return static_cast<unsigned char>(s[at]) |
         (static_cast<unsigned>(static_cast<unsigned char>(s[at + 1])) << 8);
}

}  // namespace

Sequence Utf8SequenceAt(std::string_view rest) {
  const auto b0 = static_cast<unsigned char>(rest[0]);
  if (b0 < 0x80) {
    return {1, true};
  }
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (InRange(b0, 0xC2, 0xDF)) {
    length = 2;
  } else if (InRange(b0, 0xE0, 0xEF)) {
    length = 3;
    // Narrowing the second byte's range rejects overlong forms: E0 80 80 would otherwise spell
    // U+0000.
    if (b0 == 0xE0) {
      low = 0xA0;
    } else if (b0 == 0xED) {
      high = 0x9F;  // no surrogates
    }
  } else if (InRange(b0, 0xF0, 0xF4)) {
    length = 4;
    if (b0 == 0xF0) {
      low = 0x90;
    } else if (b0 == 0xF4) {
      high = 0x8F;  // nothing beyond U+10FFFF
    }
  } else {
    return {1, false};
  }
  std::size_t taken = 1;
  while (taken < length && taken < rest.size() &&
         InRange(static_cast<unsigned char>(rest[taken]), low, high)) {
    // The narrowed range holds for the second byte only. E2 82 41 stops here with size 2, leaving
    // the 41 to be read as 'A'.
    low = 0x80;
    high = 0xBF;
    ++taken;
  }
  return {taken, taken == length};
}

Sequence GbkSequenceAt(std::string_view rest) {
  const auto lead = static_cast<unsigned char>(rest[0]);
  if (lead <= 0x80) {
    return {1, true};
  }
  if (lead == 0xFF || rest.size() < 2) {
    return {1, false};
  }
  const auto trail = static_cast<unsigned char>(rest[1]);
  if (InRange(trail, 0x40, 0x7E) || InRange(trail, 0x80, 0xFE)) {
    return {2, true};
  }
  return {1, false};
}

Sequence Utf16LeSequenceAt(std::string_view rest) {
  if (rest.size() < 2) {
    return {rest.size(), false};
  }
  const unsigned unit = Utf16Unit(rest, 0);
  if (unit < 0xD800 || unit > 0xDFFF) {
    return {2, true};
  }
  if (unit <= 0xDBFF && rest.size() >= 4) {
    const unsigned next = Utf16Unit(rest, 2);
    if (next >= 0xDC00 && next <= 0xDFFF) {
      return {4, true};
    }
  }
  // Only this unit is consumed, so the one after an unpaired high surrogate is still examined by
  // itself.
  return {2, false};
}

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      return false;
    }
  }
  return true;
}

}  // namespace kelvrane::codepage

namespace kelvrane {

Text WithoutSeparators(std::string_view name) {
  Text out(name);
  std::size_t i = 0;
  while (i < out.size()) {
    if (out[i] == '\\' || out[i] == '/') {
      out[i] = '_';
    }
    // The step comes after the replacement; '_' is a single byte too, so the walk stays aligned.
    // In 81 5C the 5C is skipped as a trail byte, but in 81 2F the 81 stands alone and the slash
    // is replaced.
    i += codepage::GbkSequenceAt(std::string_view(out).substr(i)).size;
  }
  return out;
}

}  // namespace kelvrane
