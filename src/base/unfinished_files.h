// The names that files below a save folder have while they are being written. A file is
// written whole under one of these names in its own folder and then renamed to its real name,
// so that a write that fails or a process that is ended never leaves a short file under the
// real name. The names start with a dot, which no name taken from a page does, and they are
// never taken for a real file by a look-up with wildcards.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvrane {

// How every such name starts.
inline constexpr std::string_view kUnfinishedFileStart = ".kelvrane-";

// kUnfinishedFileStart + 16 hexadecimal digits of `bits` + ".part" (UTF-8; short, so that it fits
// in a folder where the real name takes all of a name's 255 bytes).
std::string UnfinishedFileName(std::uint64_t bits);
// A fresh name of that form, from the system's random numbers.
std::string NewUnfinishedFileName();
// Whether `name` (UTF-8) is of that form.
bool IsUnfinishedFileName(std::string_view name);

}  // namespace kelvrane
