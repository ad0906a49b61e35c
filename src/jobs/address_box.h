// Rules of the address box 编辑框4 that the window and the command-line program share.
#pragma once

#include <string_view>

#include "base/types.h"

namespace kelvrane {

// The hint the box shows while empty (GBK).
Text AddressPlaceholder();

// The box's text after it loses the focus: the placeholder when empty, otherwise the address
// with exactly one leading "http://".
Text AddressAfterLeave(std::string_view text);

}  // namespace kelvrane
