// The address pattern of the harvest and the search for all its matches.
#pragma once

#include <string_view>

#include "base/types.h"

namespace kelvrane {

// The address pattern: "http", as few bytes as possible, then the first double quote.
inline constexpr std::string_view kAddressPattern = "http(.*?)\"";

// The text of every match of `expression` in `text`, in order of position.
TextList FindAllMatchTexts(std::string_view expression, std::string_view text);

}  // namespace kelvrane
