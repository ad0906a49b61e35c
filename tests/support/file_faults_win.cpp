// Files held through the share modes of CreateFileW. Windows has no bind mounts or small memory
// file systems to make at will: the folders stay as they are, and the tests that need them say
// why they skip.
#include "support/file_faults.h"

#include <windows.h>

#include <utility>

namespace kelvrane::test {

HeldFile::HeldFile(const std::filesystem::path& path, Holder holder)
    : handle_(reinterpret_cast<std::intptr_t>(
          holder == Holder::Reader
              ? ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)
              : ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr))) {
  valid_ = reinterpret_cast<HANDLE>(handle_) != INVALID_HANDLE_VALUE;
}

HeldFile::~HeldFile() {
  if (valid_) {
    ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
  }
}

ReadOnlyFolder::ReadOnlyFolder(std::string folder)
    : folder_(std::move(folder)), why_("a read-only folder is not made on Windows") {}
ReadOnlyFolder::~ReadOnlyFolder() = default;

SmallDisk::SmallDisk(std::string folder, std::size_t)
    : folder_(std::move(folder)), why_("a small file system is not mounted on Windows") {}
SmallDisk::~SmallDisk() = default;

}  // namespace kelvrane::test
