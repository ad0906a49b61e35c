// Files and folders where reads and writes fail as they fail on a user's machine: a file that
// another party holds open, a folder without write permission and a nearly full disk. Each is
// undone when its object goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace kelvrane::test {

// How another party holds a file open: as another reader or writer of this program holds it
// while it reads or writes the file whole (a shared or an exclusive flock on Linux, the share
// modes of CreateFileW on Windows).
enum class Holder { Reader, Writer };

class HeldFile {
 public:
  HeldFile(const std::filesystem::path& path, Holder holder);
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  bool valid() const { return valid_; }

 private:
  std::intptr_t handle_;  // a file descriptor, or a Windows HANDLE
  bool valid_ = false;
};

// Makes an existing folder refuse new files: a read-only bind mount of it when the tests run
// as root (whom permissions do not stop), otherwise its permissions.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(std::string folder);
  ~ReadOnlyFolder();
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

  bool ready() const { return why_.empty(); }
  // Why the folder could not be made read-only; for the message of a skipped test.
  const std::string& why() const { return why_; }

 private:
  std::string folder_;
  bool mounted_ = false;
  bool chmodded_ = false;
  std::string why_;
};

// A file system of `bytes` mounted at an existing empty folder: a tmpfs, which needs root.
class SmallDisk {
 public:
  SmallDisk(std::string folder, std::size_t bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool ready() const { return why_.empty(); }
  const std::string& why() const { return why_; }

 private:
  std::string folder_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace kelvrane::test
