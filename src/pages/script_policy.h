// What a browser may do with page-controlled HTML that this program writes as a local file (the
// description's local copy, the panel's preview): no scripts (inline ones and event attributes
// included), no plug-ins, no form posts and no other base address; pictures and styles load as
// before. It comes first in the file, so that it covers everything after it.
#pragma once

#include <string_view>

#include "base/types.h"

namespace kelvrane {

inline constexpr std::string_view kScriptPolicy =
    "<meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'none'; "
    "object-src 'none'; form-action 'none'; base-uri 'none'\">";

// The HTML with the policy in front, once: a text that starts with it already is given back as
// it is.
Text WithScriptPolicy(std::string_view html);
// The HTML without the policy that WithScriptPolicy put in front.
std::string_view WithoutScriptPolicy(std::string_view html);

}  // namespace kelvrane
