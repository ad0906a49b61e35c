#include "base/disk_space.h"

#include <sys/statvfs.h>

#include <string>

#include "base/files.h"

namespace kelvrane {

std::optional<std::uint64_t> FreeDiskBytes(std::string_view folder) {
  struct statvfs disk {};
  const std::string path = NativePath(folder);
  if (::statvfs(path.empty() ? "." : path.c_str(), &disk) != 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
}

}  // namespace kelvrane
