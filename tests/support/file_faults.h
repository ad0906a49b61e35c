// Folders where writes fail as they fail on a user's machine: a folder without write
// permission and a nearly full disk. Each is undone when its object goes.
#pragma once

#include <cstddef>
#include <string>

namespace kelvrane::test {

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
