// Whole-file reads and writes and folder operations on Windows. GBK paths become UTF-16 for the
// wide system calls; the file-sharing rules of this program are the share modes of CreateFileW.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "base/files.h"
#include "base/levels_below.h"
#include "base/place_below_win.h"
#include "base/unfinished_files.h"
#include "base/wide_text.h"

namespace kelvrane {

namespace {

// The UTF-16 path that a GBK path names, as the system calls take it however long it is.
std::wstring WidePath(std::string_view path) {
  return SystemPath(WideFromUtf8(NativePath(path)));
}

// Whether a handle opened with `flags` stands for a link rather than what it points at: only
// when it was opened with FILE_FLAG_OPEN_REPARSE_POINT.
bool NamesLink(HANDLE handle, DWORD flags) {
  return (flags & FILE_FLAG_OPEN_REPARSE_POINT) != 0 && IsLink(AttributesOf(handle));
}

// A regular file on a disk: no folder, pipe or device.
bool IsDiskFile(HANDLE file) {
  const DWORD attributes = AttributesOf(file);
  return ::GetFileType(file) == FILE_TYPE_DISK && attributes != INVALID_FILE_ATTRIBUTES &&
         !IsFolder(attributes);
}

// Reads a whole regular file into `content`; 0 or the reason it could not be read whole, and
// then `content` stays as it was. Readers share the file with other readers and keep writers
// out.
FileError ReadWide(const std::wstring& path, DWORD flags, Bytes& content) {
  FileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | flags, nullptr));
  if (!file.valid()) {
    return ErrorOf(::GetLastError());
  }
  // Opened with FILE_FLAG_OPEN_REPARSE_POINT, the handle of a link stands for the link itself,
  // which is not read through.
  if (NamesLink(file.get(), flags)) {
    return ELOOP;
  }
  if (!IsDiskFile(file.get())) {
    return EISDIR;
  }
  std::string bytes;
  LARGE_INTEGER size{};
  if (::GetFileSizeEx(file.get(), &size) != 0 && size.QuadPart > 0) {
    bytes.reserve(static_cast<std::size_t>(size.QuadPart));
  }
  std::vector<char> chunk(64 * 1024);
  for (;;) {
    DWORD got = 0;
    if (::ReadFile(file.get(), chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr) ==
        0) {
      return ErrorOf(::GetLastError());
    }
    if (got == 0) {
      break;
    }
    bytes.append(chunk.data(), got);
  }
  content = Bytes(std::move(bytes));
  return 0;
}

// Writes the parts in order at the file's position; false when a write failed (the reason
// in GetLastError).
bool WriteParts(HANDLE file, std::initializer_list<std::string_view> parts) {
  for (std::string_view part : parts) {
    while (!part.empty()) {
      constexpr std::size_t kMostAtOnce = 1u << 30;
      const DWORD size = static_cast<DWORD>(std::min(part.size(), kMostAtOnce));
      DWORD wrote = 0;
      if (::WriteFile(file, part.data(), size, &wrote, nullptr) == 0) {
        return false;
      }
      if (wrote == 0) {
        ::SetLastError(ERROR_WRITE_FAULT);
        return false;
      }
      part.remove_prefix(wrote);
    }
  }
  return true;
}

}  // namespace

std::string NativePath(std::string_view path) {
  // A doubled separator reads as one, except at the start of a share's name (\\server\share);
  // two separators alone are one.
  std::string out = SlashedUtf8Path(path, true);
  if (out == "//") {
    out.pop_back();
  }
  return out;
}

Bytes ReadWholeFile(std::string_view path) {
  if (UnusablePath(path)) {
    return {};
  }
  Bytes content;
  ReadWide(WidePath(path), 0, content);
  return content;
}

bool PathExists(std::string_view path) {
  // A path that ends in a separator names a folder's content, which the file search does not
  // report (a drive or file-system root included). Wildcards in the last component are the
  // system's own.
  if (UnusablePath(path) || EndsWithSeparator(path)) {
    return false;
  }
  WIN32_FIND_DATAW found{};
  const HANDLE find = ::FindFirstFileW(WidePath(path).c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) {
    return false;
  }
  ::FindClose(find);
  return true;
}

bool MakeFolder(std::string_view path) {
  if (UnusablePath(path)) {
    return false;
  }
  return ::CreateDirectoryW(WidePath(path).c_str(), nullptr) != 0;
}

struct FileBelowWriter::State {
  PlaceBelow place;  // holds the folders on the way open while the file is written
  std::wstring target;
  std::wstring unfinished;  // empty when there is no unfinished file
  FileHandle file{INVALID_HANDLE_VALUE};
  FileError error = 0;
  bool finished = false;

  FileError Fail(FileError failure) {
    file.Close();
    if (!unfinished.empty()) {
      ::DeleteFileW(unfinished.c_str());
      unfinished.clear();
    }
    error = failure;
    return error;
  }
};

FileBelowWriter::FileBelowWriter(std::string_view root, std::string_view path)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  if (EndsWithSeparator(path)) {
    s.error = EISDIR;
    return;
  }
  s.place = FindPlaceBelow(root, path);
  if (s.place.error != 0) {
    s.error = s.place.error;
    return;
  }
  s.target = s.place.full();
  // What is at the name now: nothing, or a file that may be replaced. It is opened for writing
  // as it was written to in place before, so that a read-only file, a link (dangling or not),
  // a folder and a file that another reader or writer holds refuse as they did.
  {
    const FileHandle current(
        ::CreateFileW(s.target.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (current.valid()) {
      if (NamesLink(current.get(), FILE_FLAG_OPEN_REPARSE_POINT)) {
        s.error = ELOOP;
        return;
      }
      if (!IsDiskFile(current.get())) {
        s.error = EISDIR;
        return;
      }
    } else {
      const DWORD error = ::GetLastError();
      if (IsLink(::GetFileAttributesW(s.target.c_str()))) {
        s.error = ELOOP;
        return;
      }
      if (error != ERROR_FILE_NOT_FOUND) {
        s.error = ErrorOf(error);
        return;
      }
    }
  }
  // Written under an unfinished name in the same folder, held without sharing so that no run
  // that clears leftovers takes it away.
  for (int attempt = 0; attempt < 16 && !s.file.valid(); ++attempt) {
    const std::wstring name = s.place.In(WideFromUtf8(NewUnfinishedFileName()));
    s.file = FileHandle(::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (s.file.valid()) {
      s.unfinished = name;
    } else if (::GetLastError() != ERROR_FILE_EXISTS) {
      s.error = ErrorOf(::GetLastError());
      return;
    }
  }
  if (!s.file.valid()) {
    s.error = EEXIST;
  }
}

FileBelowWriter::~FileBelowWriter() {
  if (!state_->finished && state_->error == 0) {
    state_->Fail(ECANCELED);
  }
}

FileError FileBelowWriter::error() const {
  return state_->error;
}

FileError FileBelowWriter::Append(std::string_view bytes) {
  State& s = *state_;
  if (s.error != 0 || s.finished) {
    return s.error != 0 ? s.error : EINVAL;
  }
  if (!WriteParts(s.file.get(), {bytes})) {
    return s.Fail(ErrorOf(::GetLastError()));
  }
  return 0;
}

FileError FileBelowWriter::Finish() {
  State& s = *state_;
  if (s.error != 0 || s.finished) {
    return s.error != 0 ? s.error : EINVAL;
  }
  if (!s.file.Close()) {
    return s.Fail(ErrorOf(::GetLastError()));
  }
  if (::MoveFileExW(s.unfinished.c_str(), s.target.c_str(), MOVEFILE_REPLACE_EXISTING) == 0) {
    return s.Fail(ErrorOf(::GetLastError()));
  }
  s.unfinished.clear();
  s.finished = true;
  return 0;
}

void RemoveUnfinishedFilesBeside(std::string_view root, std::string_view path) {
  if (EndsWithSeparator(path)) {
    return;
  }
  const PlaceBelow place = FindPlaceBelow(root, path);
  if (place.error != 0) {
    return;
  }
  WIN32_FIND_DATAW found{};
  const std::wstring pattern = place.In(WideFromUtf8(kUnfinishedFileStart) + L"*");
  const HANDLE find = ::FindFirstFileW(pattern.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) {
    return;
  }
  do {
    const std::wstring name = found.cFileName;
    // A file that a writer holds open refuses to be deleted and stays.
    if (IsUnfinishedFileName(Utf8FromWide(name)) && !IsFolder(found.dwFileAttributes) &&
        !IsLink(found.dwFileAttributes)) {
      ::DeleteFileW(place.In(name).c_str());
    }
  } while (::FindNextFileW(find, &found) != 0);
  ::FindClose(find);
}

FileError MakeFolderBelow(std::string_view root, std::string_view path) {
  const PlaceBelow place = FindPlaceBelow(root, path);
  if (place.error != 0) {
    return place.error;
  }
  if (::CreateDirectoryW(place.full().c_str(), nullptr) != 0) {
    return 0;
  }
  const DWORD error = ::GetLastError();
  if (error != ERROR_ALREADY_EXISTS) {
    return ErrorOf(error);
  }
  // What is there already is looked at on its own handle, a link as the link itself.
  const FileHandle there(
      ::CreateFileW(place.full().c_str(), FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!there.valid()) {
    return ErrorOf(::GetLastError());
  }
  if (IsLinkedFolder(there.get(), place.full())) {
    return ELOOP;
  }
  return IsFolder(AttributesOf(there.get())) ? 0 : ENOTDIR;
}

FileError ReadWholeFileBelow(std::string_view root, std::string_view path, Bytes& content) {
  if (EndsWithSeparator(path)) {
    return EISDIR;
  }
  const PlaceBelow place = FindPlaceBelow(root, path);
  if (place.error != 0) {
    return place.error;
  }
  return ReadWide(place.full(), FILE_FLAG_OPEN_REPARSE_POINT, content);
}

}  // namespace kelvrane
