// The pictures of the first picture phase: every JPEG picture that an item page names, at full
// size.
#pragma once

#include <string_view>
#include <vector>

#include "base/types.h"

namespace kelvrane {

struct MainPicture {
  Text address;  // at full size
  Text kind;     // ".jpg", or ".png" for a PNG picture that the page names by a JPEG thumbnail
};

// The main pictures of `pageText` in page order, protocol-relative addresses resolved with
// `scheme` (DocumentScheme of the item address). The full picture: the thumbnail suffixes of
// the table cut off, then any size mark left after the picture's own name. Each picture comes
// once, except where the address pattern and the table alone name it again.
std::vector<MainPicture> MainPictureAddresses(std::string_view pageText, std::string_view scheme);

}  // namespace kelvrane
