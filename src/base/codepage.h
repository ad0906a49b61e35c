// GBK (code page 936) conversions, the only place where character sets change.
#pragma once

#include <string>
#include <string_view>

#include "base/types.h"

namespace kelvrane {

// UTF-8 to GBK; '?' stands for a character that GBK lacks or for invalid input.
Text Utf8ToGbk(std::string_view utf8);
// GBK to UTF-8; an invalid byte becomes U+FFFD so nothing is dropped without a trace.
std::string GbkToUtf8(std::string_view gbk);
// UTF-16LE code units (2 bytes each) to GBK; '?' for what GBK lacks.
Text Utf16LeToGbk(std::string_view utf16le);
std::string GbkToUtf16Le(std::string_view gbk);

// `name` with every "\\" and "/" that stands as a character of its own in GBK turned into "_",
// so that the name holds no separator once it is converted, whatever byte comes before it. The
// second byte of a double-byte character (0x81 to 0xFE, then a trail byte) is kept as it is;
// 0x80 (the euro sign) and 0xFF stand alone.
Text WithoutSeparators(std::string_view name);

// Shorthand for program literals written in UTF-8 in the source.
inline Text Gbk(std::string_view utf8) {
  return Utf8ToGbk(utf8);
}

}  // namespace kelvrane
