// Rules of the address box 编辑框4 that the window and the command-line program share.
#pragma once

#include <string_view>

#include "base/types.h"

namespace kelvrane {

// The hint the box shows while empty (GBK).
Text AddressPlaceholder();

// The box's text after it loses the focus: the placeholder when empty, the placeholder itself
// unchanged, an address that begins with "https://" (any letter case) as it is, and any other
// address with every "http://" (any letter case) removed and exactly one "http://" in front,
// unless that removal uncovers a leading "https://", which is then kept as it is.
Text AddressAfterLeave(std::string_view text);

}  // namespace kelvrane
