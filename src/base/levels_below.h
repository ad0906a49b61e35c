// The parts of the files code that are the same on every system: the checks of a path and its
// native form, and the first half of every operation below a save folder, where the path is
// checked to lie below the root and split into the root and the names of the levels under it.
// Each system's files code then walks those levels without following a link.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/files.h"

namespace kelvrane {

// A path must name something, and a NUL would cut it short in the system call so that another
// file than the one named would be used.
bool UnusablePath(std::string_view path);

// Whether the path ends in a separator, so that it names a folder's content rather than a file.
bool EndsWithSeparator(std::string_view path);

// The GBK `path` in UTF-8 with "/" for every "\\" and each run of separators read as one; with
// `keepShareStart`, two separators at the start stay two (the start of a share's name,
// \\server\share).
std::string SlashedUtf8Path(std::string_view path, bool keepShareStart);

struct LevelsBelow {
  std::string root;                 // native (UTF-8, "/" separators); "." or "/" for an empty root
  std::vector<std::string> levels;  // the names below the root (UTF-8); the last one is the target
  FileError error = 0;              // EINVAL: not below the root, no level, or a "." or ".." level
};

// `path` must begin with `root` (byte for byte, as GBK Texts) and the rest must start a level
// of its own: "D:\\pics" and "D:\\pics\\1.jpg", or "D:\\pics\\" and "D:\\pics\\1.jpg", but not
// "D:\\pics" and "D:\\pics1.jpg". Doubled separators read as one.
LevelsBelow SplitBelow(std::string_view root, std::string_view path);

}  // namespace kelvrane
