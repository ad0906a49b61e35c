// Text operations. Scanning operations step over GBK double-byte units (a byte of 0x80 or
// more leads a unit with the byte after it); cutting operations count plain bytes.
#pragma once

#include <initializer_list>
#include <string_view>

#include "base/types.h"

namespace kelvrane {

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
