// Small text routines of the data package: numeric character references, code units to GBK,
// the time stamp of the CSV row and the removal of anchor tags from the description box.
#pragma once

#include <string_view>

#include "base/clock.h"
#include "base/types.h"
#include "jobs/window_state.h"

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

// UTF-16LE code units, converted up to the first zero unit, to GBK; '?' for a character that
// GBK lacks.
Text CodeUnitsToText(const Bytes& units);

// year-month-day hour:minute:second, every part without leading zeros ("2024-3-5 7:8:9").
Text DateTimeText(const Moment& moment);

// The text without its lower-case anchor tags: every "<a " ... ">" tag and every "</a>" go,
// the link text between them stays.
Text RemoveHyperlinksFromText(std::string_view text);

// Rewrites the text of 编辑框5 without its anchor tags.
void RemoveHyperlinks(WindowState& state);

}  // namespace kelvrane
