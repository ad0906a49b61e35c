#include "base/convert.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>
#include <utility>

#include "base/text.h"

namespace kelvrane {

Text AsText(std::int32_t value) {
  std::array<char, 16> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return Text(buffer.data(), result.ptr);
}

Text AsText(double value) {
  // std::to_chars with the general format and a precision prints what printf("%.13g") prints in
  // the C locale, whatever locale the process runs under.
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::general, 13);
  if (result.ec != std::errc()) {
    return {};
  }
  return Text(buffer.data(), result.ptr);
}

std::string_view TextPart(const Bytes& bytes) {
  const std::string_view view = bytes.view();
  return view.substr(0, view.find('\0'));
}

Text AsText(const Bytes& bytes) {
  return Text(TextPart(bytes));
}

Text AsText(Bytes&& bytes) {
  const std::size_t size = TextPart(bytes).size();
  std::string text = std::move(bytes).str();
  text.resize(size);
  return text;
}

Bytes AsBytes(std::string_view t) {
  return Bytes(std::string(t));
}

Bytes AsBytes(std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  std::string out(4, '\0');
  for (std::size_t i = 0; i < 4; ++i) {
    out[i] = static_cast<char>((bits >> (8 * i)) & 0xFFu);
  }
  return Bytes(std::move(out));
}

namespace {

// Turns the GBK full-width forms of ASCII into ASCII: 0xA3 0xA1..0xFE to 0x21..0x7E, the
// full-width space to a space, the full-width tilde to '~' and the two star signs to '*'.
std::string HalfWidthFold(std::string_view t) {
  std::string out;
  out.reserve(t.size());
  std::size_t i = 0;
  while (i < t.size()) {
    if (!IsLeadByte(t[i])) {
      out.push_back(t[i]);
      ++i;
      continue;
    }
    if (i + 1 >= t.size()) {
      out.push_back(t[i]);  // a lead byte at the end stays as it is
      break;
    }
    const auto lead = static_cast<unsigned char>(t[i]);
    const auto trail = static_cast<unsigned char>(t[i + 1]);
    if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE) {
      out.push_back(static_cast<char>(trail - 0x80));
    } else if (lead == 0xA1 && trail == 0xA1) {
      out.push_back(' ');
    } else if (lead == 0xA1 && trail == 0xAB) {
      out.push_back('~');
    } else if (lead == 0xA1 && (trail == 0xEE || trail == 0xEF)) {
      out.push_back('*');
    } else {
      out.push_back(t[i]);
      out.push_back(t[i + 1]);
    }
    i += 2;
  }
  return out;
}

bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Position after the leading white space and an optional sign; `negative` tells the sign.
std::size_t SkipSpaceAndSign(std::string_view s, bool& negative) {
  std::size_t i = 0;
  while (i < s.size() && IsCSpace(s[i])) {
    ++i;
  }
  negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  return i;
}

}  // namespace

double AsNumber(std::string_view t) {
  const std::string s = HalfWidthFold(t);
  bool negative = false;
  const std::size_t begin = SkipSpaceAndSign(s, negative);

  // The extent of the decimal number: digits, an optional point with digits, and an exponent
  // only when it has digits, as strtod reads it.
  std::size_t i = begin;
  std::size_t mantissaDigits = 0;
  while (i < s.size() && IsAsciiDigit(s[i])) {
    ++i;
    ++mantissaDigits;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsAsciiDigit(s[i])) {
      ++i;
      ++mantissaDigits;
    }
  }
  if (mantissaDigits == 0) {
    return 0.0;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) {
      ++j;
    }
    if (j < s.size() && IsAsciiDigit(s[j])) {
      while (j < s.size() && IsAsciiDigit(s[j])) {
        ++j;
      }
      i = j;
    }
  }

  double value = 0.0;
  const char* first = s.data() + begin;
  const char* last = s.data() + i;
  const auto result = std::from_chars(first, last, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large gives HUGE_VAL and too small gives 0, as strtod does. The number is too large
    // when its first non-zero digit stands at or above the units place after the exponent.
    long long exponent = 0;
    std::size_t k = begin;
    long long lead = 0;  // position of the first non-zero digit relative to the point
    bool seenNonZero = false;
    bool afterPoint = false;
    long long place = 0;
    for (; k < i && s[k] != 'e' && s[k] != 'E'; ++k) {
      if (s[k] == '.') {
        afterPoint = true;
        continue;
      }
      if (afterPoint) {
        --place;
      }
      if (!seenNonZero && s[k] != '0') {
        seenNonZero = true;
        lead = afterPoint ? place : 0;
      }
      if (!afterPoint && seenNonZero) {
        ++lead;
      }
    }
    if (k < i) {
      std::size_t e = k + 1;
      bool expNegative = false;
      if (s[e] == '+' || s[e] == '-') {
        expNegative = s[e] == '-';
        ++e;
      }
      for (; e < i; ++e) {
        if (exponent < 100000000) {
          exponent = exponent * 10 + (s[e] - '0');
        }
      }
      if (expNegative) {
        exponent = -exponent;
      }
    }
    value = (seenNonZero && lead + exponent > 0) ? HUGE_VAL : 0.0;
  } else if (result.ec != std::errc()) {
    return 0.0;
  }
  return negative ? -value : value;
}

std::int32_t AsInteger(std::string_view t) {
  const std::string s = HalfWidthFold(t);
  bool negative = false;
  std::size_t i = SkipSpaceAndSign(s, negative);
  // Digits beyond the range of an Integer hold the value at its limit, as strtol does where
  // long has 32 bits.
  std::int64_t magnitude = 0;
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  while (i < s.size() && IsAsciiDigit(s[i])) {
    magnitude = magnitude * 10 + (s[i] - '0');
    if (magnitude > kLimit) {
      magnitude = kLimit;
    }
    ++i;
  }
  if (negative) {
    return static_cast<std::int32_t>(-magnitude);
  }
  return static_cast<std::int32_t>(magnitude >= kLimit ? kLimit - 1 : magnitude);
}

std::int32_t FloorToInt(double value) {
  if (std::isnan(value)) {
    return 0;
  }
  double whole = std::trunc(value);
  const double fraction = value - whole;
  if (std::fabs(fraction) > 0.999999999999) {
    // Within 1e-12 of the next whole number away from zero: take that number. The direction
    // follows the value's sign, so that -0.9999999999995 gives -1 as well.
    whole += value < 0 ? -1.0 : 1.0;
  } else {
    whole = value;
  }
  const double floored = std::floor(whole);
  if (floored <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  if (floored >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(floored);
}

double Remainder(double a, double b) {
  if (b == 0.0) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return a - b * std::trunc(a / b);
}

}  // namespace kelvrane
