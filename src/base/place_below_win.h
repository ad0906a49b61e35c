// The Windows half of every operation below a save folder: the folder that holds the last level
// of a path, reached level by level without following a link (a symbolic link or a junction)
// and held open, and the checks of what an open handle stands for. Used by the files code and
// the folder lookup.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/files.h"

namespace kelvrane {

// An open file handle, closed when it goes.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  ~FileHandle() { Close(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  FileHandle(FileHandle&& other) noexcept
      : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  FileHandle& operator=(FileHandle&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
    }
    return *this;
  }

  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  // Closes now and tells whether the close went well.
  bool Close() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle == INVALID_HANDLE_VALUE || ::CloseHandle(handle) != 0;
  }

 private:
  HANDLE handle_;
};

// The attributes of what an open handle stands for; INVALID_FILE_ATTRIBUTES when unknown.
DWORD AttributesOf(HANDLE handle);

// A symbolic link or a junction: opened with FILE_FLAG_OPEN_REPARSE_POINT, the handle stands
// for the link itself.
bool IsLink(DWORD attributes);

// Whether a folder opened with FILE_FLAG_OPEN_REPARSE_POINT from `path` is a link. The handle
// of a link is the link itself and says so in its attributes. Wine instead opens what a Unix
// link points at and reports the link only in the attributes of its path; those are asked
// after the open, so that they can only add a refusal.
bool IsLinkedFolder(HANDLE handle, const std::wstring& path);

bool IsFolder(DWORD attributes);

// The errno value that stands for a Windows error, as the Linux functions report them.
FileError ErrorOf(DWORD error);

// A path as the wide file calls take it without the 260-character limit: the full path that
// the system makes of it (GetFullPathNameW: the working folder for a relative path, "/" read as
// "\\", "." and ".." and doubled separators resolved, as every plain path is read) behind
// "\\?\" ("\\?\UNC\" for a share). A path that already has such a start, and a device
// name (\\.\CON), stay as they are.
std::wstring SystemPath(const std::wstring& path);

// The folder and the last name of `path` below `root`. The root is opened as the user named it;
// every level between it and the last name is opened without following a link (a symbolic link
// or a junction), checked on its own handle to be a folder and no link, and held open.
struct PlaceBelow {
  std::vector<FileHandle> held;  // the root and each level below it, down to the folder
  std::wstring folder;
  std::wstring name;
  FileError error = 0;

  // `other` in the folder and the last name there, as SystemPath gives them to the system.
  std::wstring In(std::wstring_view other) const;
  std::wstring full() const { return In(name); }
};

PlaceBelow FindPlaceBelow(std::string_view root, std::string_view path);

}  // namespace kelvrane
