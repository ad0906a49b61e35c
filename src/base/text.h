// Text operations. Scanning operations step over GBK double-byte units (a byte of 0x80 or
// more leads a unit with the byte after it); cutting operations count plain bytes.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "base/types.h"

namespace kelvrane {

// Whether `byte` leads a double-byte unit: every byte of 0x80 or more does. Only the value is
// tested; no check is made that the pair is valid GBK.
constexpr bool IsLeadByte(char byte) {
  return static_cast<unsigned char>(byte) >= 0x80;
}

// `byte` with the ASCII letters A to Z turned into a to z; every other byte as it is.
constexpr char AsciiLower(char byte) {
  return (byte >= 'A' && byte <= 'Z') ? static_cast<char>(byte - 'A' + 'a') : byte;
}

// The ASCII digits 0 to 9 and letters A to Z and a to z; a byte of a double-byte unit is none.
constexpr bool IsAsciiDigit(char byte) {
  return byte >= '0' && byte <= '9';
}

constexpr bool IsAsciiLetter(char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

constexpr bool IsAsciiLetterOrDigit(char byte) {
  return IsAsciiLetter(byte) || IsAsciiDigit(byte);
}

// The bytes that percent-encoding leaves as they are: A-Z a-z 0-9 - . _ ~ (the unreserved
// characters of an address).
constexpr bool IsUnreservedByte(char byte) {
  return IsAsciiLetterOrDigit(byte) || byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

// `text` with every byte for which `staysPlain` is false written as "%" and two upper-case
// hexadecimal digits.
Text PercentEncoded(std::string_view text, bool (*staysPlain)(char));

// The ASCII control characters: the bytes below 0x20 and 0x7F. Neither is ever the second byte
// of a GBK double-byte character, which is 0x40 or more and never 0x7F.
constexpr bool IsAsciiControl(char byte) {
  return static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F;
}

// Bytes taken by the unit that starts at byte `at` of `t`: two for a lead byte, one otherwise.
// A lead byte that is the last byte still counts two, which steps past the end and ends a scan.
constexpr std::size_t UnitSize(std::string_view t, std::size_t at) {
  return IsLeadByte(t[at]) ? 2 : 1;
}

// Whether `a` and `b` are the same text when the ASCII letters A to Z and a to z are taken
// without their case. Only single-byte units are letters: the second byte of a double-byte
// unit is compared as it is, as TextUpper leaves it.
bool SameIgnoringCase(std::string_view a, std::string_view b);
// Whether `t` starts with `start`, compared as SameIgnoringCase does.
bool StartsWithIgnoringCase(std::string_view t, std::string_view start);

int TextLen(std::string_view t);
Text TextLeft(std::string_view t, int n);
Text TextRight(std::string_view t, int n);

// Position (from 1) of the first `sub` at or after `start`, or -1.
int TextFind(std::string_view t, std::string_view sub, int start = 1, bool ignoreCase = false);

// `t` with occurrences of `old` replaced by `replacement`, left to right; the replacement is
// never searched again. A negative count replaces every occurrence.
Text TextReplace(std::string_view t, std::string_view old, std::string_view replacement = {},
                 int start = 1, int count = -1, bool caseSensitive = true);

// Pieces between separators; leading and inner empty pieces stay, a trailing empty one is
// dropped. A negative max takes every piece.
TextList TextSplit(std::string_view t, std::string_view separator = ",", int maxItems = -1);

Text TextTrim(std::string_view t);
Text TextUpper(std::string_view t);
Text TextJoin(std::initializer_list<std::string_view> parts);
int TextCompare(std::string_view a, std::string_view b);
Text TextOfSpaces(int n);
Text TextOfCode(int code);

}  // namespace kelvrane
