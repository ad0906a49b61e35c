// Conversions between texts, numbers and bytes, independent of the process locale.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/types.h"

namespace kelvrane {

Text AsText(std::int32_t value);  // "%d"
Text AsText(double value);        // "%.13g"
// The bytes before the first NUL: what a Text of them holds.
std::string_view TextPart(const Bytes& bytes);
Text AsText(const Bytes& bytes);  // TextPart
Text AsText(Bytes&& bytes);       // the same, taking the bytes over
inline Text AsText(std::string_view t) {
  return Text(t);
}
inline Text AsText(const char* t) {
  return Text(t ? t : "");
}

Bytes AsBytes(std::string_view t);
Bytes AsBytes(std::int32_t value);  // 4 bytes, least significant first

// Leading decimal number / integer after folding GBK full-width forms to ASCII; 0 when
// the text does not begin with one.
double AsNumber(std::string_view t);
std::int32_t AsInteger(std::string_view t);

std::int32_t FloorToInt(double value);
double Remainder(double a, double b);

// MD5 digest as 32 lower-case hexadecimal digits.
Text Md5Hex(std::string_view bytes);

}  // namespace kelvrane
