#include "pages/picture_kind.h"

#include "base/text.h"

namespace kelvrane {

Text PictureKind(std::string_view address) {
  for (std::string_view kind : kPictureKinds) {
    if (TextFind(address, kind) > 0) {
      return Text(kind);
    }
  }
  return {};
}

bool IsPicture(std::string_view address) {
  return !PictureKind(address).empty();
}

}  // namespace kelvrane
