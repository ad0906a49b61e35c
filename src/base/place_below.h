// The Linux half of every operation below a save folder: the open folder that holds the last
// level of a path, reached level by level without following a link, and the listing of an open
// folder. Used by the files code and the folder lookup.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "base/files.h"

namespace kelvrane {

// An open file descriptor, closed when it goes.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) {
        ::close(fd_);
      }
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now and tells whether the close went well (a failed close can lose written data).
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// The names in an open folder, "." and ".." included, in the order listed; false when it
// cannot be listed. `take` returns true to stop.
template <class Take>
bool ListFolder(int folder, Take take) {
  const int listed = ::dup(folder);
  if (listed < 0) {
    return false;
  }
  const std::unique_ptr<DIR, DirCloser> dir(::fdopendir(listed));
  if (!dir) {
    ::close(listed);
    return false;
  }
  while (const dirent* entry = ::readdir(dir.get())) {
    if (take(std::string_view(entry->d_name))) {
      break;
    }
  }
  return true;
}

// The folder that holds the last level of a path below a root, reached level by level, and
// the name of that last level (UTF-8).
struct PlaceBelow {
  FileDescriptor folder;
  std::string name;
  FileError error = 0;
};

// Opens every level of `path` below `root` but the last one; the error of the first level that
// could not be opened, ELOOP for a link.
PlaceBelow OpenPlaceBelow(std::string_view root, std::string_view path);

}  // namespace kelvrane
