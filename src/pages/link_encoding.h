// The percent-encoding of a path in a local file link, the same on every system.
#pragma once

#include <string_view>

#include "base/types.h"

namespace kelvrane {

// `path` (UTF-8, "/" separators) with every byte outside A-Z a-z 0-9 - . _ ~ / written as "%"
// and two upper-case hexadecimal digits.
Text PercentEncodedPath(std::string_view path);

}  // namespace kelvrane
