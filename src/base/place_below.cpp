#include "base/place_below.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "base/levels_below.h"

namespace kelvrane {

namespace {

// An open of a folder level with O_NOFOLLOW fails with ENOTDIR for a link as for a file; a
// link is told apart as ELOOP.
FileError LevelError(int folder, const std::string& name, int error) {
  struct stat info {};
  if (error == ENOTDIR && ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISLNK(info.st_mode)) {
    return ELOOP;
  }
  return error;
}

}  // namespace

PlaceBelow OpenPlaceBelow(std::string_view root, std::string_view path) {
  PlaceBelow place;
  const LevelsBelow split = SplitBelow(root, path);
  if (split.error != 0) {
    place.error = split.error;
    return place;
  }
  const std::vector<std::string>& levels = split.levels;
  // The root is the user's choice: it, and the path up to it, may be links.
  FileDescriptor folder(::open(split.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) {
    place.error = errno;
    return place;
  }
  for (std::size_t i = 0; i + 1 < levels.size(); ++i) {
    FileDescriptor next(
        ::openat(folder.get(), levels[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.valid()) {
      place.error = LevelError(folder.get(), levels[i], errno);
      return place;
    }
    folder = std::move(next);
  }
  place.folder = std::move(folder);
  place.name = levels.back();
  return place;
}

}  // namespace kelvrane
