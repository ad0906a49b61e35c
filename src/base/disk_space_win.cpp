#include "base/disk_space.h"

#include <windows.h>

#include <string>

#include "base/files.h"
#include "base/wide_text.h"

namespace kelvrane {

std::optional<std::uint64_t> FreeDiskBytes(std::string_view folder) {
  std::wstring path = WideFromUtf8(NativePath(folder));
  if (path.empty()) {
    path = L".";
  }
  ULARGE_INTEGER available{};
  if (::GetDiskFreeSpaceExW(path.c_str(), &available, nullptr, nullptr) == 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(available.QuadPart);
}

}  // namespace kelvrane
