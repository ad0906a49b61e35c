// The description panel's preview file.
#pragma once

#include <string_view>

#include "base/types.h"

namespace kelvrane::shell {

// The data folder's "temp_qvbo.html", rewritten at every preview.
Text PreviewPath();

// What the browser may do with a preview, which is page-controlled HTML opened as a local
// file: no scripts (inline ones and event attributes included), no plug-ins, no form posts and
// no other base address; pictures and styles load as before. It comes first, so that it
// covers everything after it.
inline constexpr std::string_view kPreviewPolicy =
    "<meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'none'; "
    "object-src 'none'; form-action 'none'; base-uri 'none'\">";

// The policy above, then the panel's text between the tags of a column 790 pixels wide, byte
// for byte.
Bytes AsPreviewFile(std::string_view description);

}  // namespace kelvrane::shell
