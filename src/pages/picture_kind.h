// Whether an address names a picture, and of which kind.
#pragma once

#include <string_view>

#include "base/types.h"

namespace kelvrane {

// A picture address holds ".jpg", ".gif" or ".png" anywhere; its kind is the first of those
// that it holds, in that order. PictureKind gives empty for an address that is no picture.
inline constexpr std::string_view kPictureKinds[] = {".jpg", ".gif", ".png"};
bool IsPicture(std::string_view address);
Text PictureKind(std::string_view address);

}  // namespace kelvrane
