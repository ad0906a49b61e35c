// The removal of anchor tags from a description.
#pragma once

#include <string_view>

#include "base/types.h"

namespace kelvrane {

// The text without its lower-case anchor tags: every "<a " ... ">" tag and every "</a>" go,
// the link text between them stays.
Text RemoveHyperlinksFromText(std::string_view text);

}  // namespace kelvrane
