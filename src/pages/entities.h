// Numeric character references and UTF-16 code units turned into GBK text.
#pragma once

#include <string_view>

#include "base/types.h"

namespace kelvrane {

// Turns a text of numeric references (start marker, decimal number, end marker), such as
// "&#20013;&#22269;", into the characters they stand for, in GBK. The start markers are
// removed, the rest is split at the end marker and each item's leading integer is one
// character: 0, a negative number or an item that is not a number adds nothing; 1 to 65535
// is that UTF-16 code unit; 65536 to 0x10FFFF is that Unicode code point (GBK has none of
// these, so each becomes '?'); larger numbers add nothing. A text without the start marker
// gives an empty Text; the result ends before the first 0x1A byte (a reference to 26).
// Empty markers take their defaults.
Text DecodeEntities(std::string_view text, std::string_view startMarker = "&#",
                    std::string_view endMarker = ";");

// One Unicode code point as GBK text: '?' when GBK lacks it, empty for 0, a surrogate or a
// number above 0x10FFFF.
Text CodePointText(unsigned long code);

// UTF-16LE code units, converted up to the first zero unit, to GBK; '?' for a character that
// GBK lacks.
Text CodeUnitsToText(const Bytes& units);

}  // namespace kelvrane
