// How much room is left on the disk that holds a folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvrane {

// The bytes that this user may still write on the file system of `folder` (a GBK path with
// Windows separators); empty when the system cannot tell.
std::optional<std::uint64_t> FreeDiskBytes(std::string_view folder);

}  // namespace kelvrane
