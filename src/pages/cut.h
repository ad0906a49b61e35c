// The cut primitive of the page rules and its small companions.
#pragma once

#include <initializer_list>
#include <string_view>

#include "base/types.h"

namespace kelvrane {

// The text after the first `start` in `text` up to the next `end`, the next `start` or the end
// of `text`, whichever comes first. Empty when `start` does not occur, ends `text`, or is
// followed directly by another `start` or by `end`. Scans GBK units like TextFind.
Text Cut(std::string_view text, std::string_view start, std::string_view end);

// `part` occurs in `text` (an empty `part` occurs nowhere).
bool Contains(std::string_view text, std::string_view part);

// The text up to the first `separator`, or the whole text when there is none.
Text FirstItem(std::string_view text, std::string_view separator);

// `text` with every occurrence of each piece removed, piece after piece.
Text RemoveEach(std::string_view text, std::initializer_list<std::string_view> pieces);

}  // namespace kelvrane
