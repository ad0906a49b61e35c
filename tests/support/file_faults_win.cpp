// Windows has no bind mounts or small memory file systems to make at will: the folders stay as
// they are, and the tests that need them say why they skip.
#include "support/file_faults.h"

#include <utility>

namespace kelvrane::test {

ReadOnlyFolder::ReadOnlyFolder(std::string folder)
    : folder_(std::move(folder)), why_("a read-only folder is not made on Windows") {}
ReadOnlyFolder::~ReadOnlyFolder() = default;

SmallDisk::SmallDisk(std::string folder, std::size_t)
    : folder_(std::move(folder)), why_("a small file system is not mounted on Windows") {}
SmallDisk::~SmallDisk() = default;

}  // namespace kelvrane::test
