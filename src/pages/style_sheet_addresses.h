// The style sheets that an item page names, and the pictures that a style sheet names.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "base/types.h"

namespace kelvrane {

// The style sheet that one match of the address pattern names: the match without its quotes
// and parentheses and without the marketplaces' style-sheet suffixes, when it holds ".css" and
// no control character (such a text could only move a terminal's cursor or set its title where
// the address is shown). Nothing for every other match.
std::optional<Text> StyleSheetOfMatch(std::string_view match);

// The style sheets of a page text (each match of the address pattern that names one), in its
// order.
std::vector<Text> StyleSheetAddresses(std::string_view pageText);

struct SheetPicture {
  Text address;
  Text kind;  // PictureKind of the url(...) it was found in
};

// The pictures inside url(...) of a style sheet ("http://" up to the first ")"), in its order:
// each match that names a picture and holds no control character, without its quotes and
// parentheses.
std::vector<SheetPicture> SheetPictures(std::string_view sheetText);

}  // namespace kelvrane
