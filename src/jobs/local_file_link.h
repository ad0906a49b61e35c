// The address by which the local description copy points at a saved picture.
#pragma once

#include <string_view>

#include "base/types.h"

namespace kelvrane {

// "file://" + the absolute native path of folder + fileName (GBK path Texts), every byte
// outside A-Z a-z 0-9 - . _ ~ / percent-encoded from UTF-8 with upper-case hex digits.
// A relative folder is taken from the current directory.
Text LocalFileLink(std::string_view folder, std::string_view fileName);

}  // namespace kelvrane
