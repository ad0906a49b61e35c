// The description panel's preview file.
#pragma once

#include <string_view>

#include "base/types.h"

namespace kelvrane::shell {

// The data folder's "temp_qvbo.html", rewritten at every preview.
Text PreviewPath();

// The script policy (pages/script_policy.h), which a preview of page-controlled HTML opened as
// a local file needs, then the panel's text between the tags of a column 790 pixels wide, byte
// for byte.
Bytes AsPreviewFile(std::string_view description);

}  // namespace kelvrane::shell
