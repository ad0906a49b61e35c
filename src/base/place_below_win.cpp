#include "base/place_below_win.h"

#include <cerrno>

#include "base/levels_below.h"
#include "base/wide_text.h"

namespace kelvrane {

namespace {

// Opens a folder on the way down. The handle is held while the operation below it runs, and
// it does not share deletion: as long as it is held, the folder cannot be renamed, removed or
// replaced by a link, so that the path of the next level names what was checked.
FileHandle OpenFolder(const std::wstring& path, DWORD flags) {
  return FileHandle(::CreateFileW(SystemPath(path).c_str(),
                                  FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr));
}

}  // namespace

DWORD AttributesOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  return ::GetFileInformationByHandle(handle, &info) != 0 ? info.dwFileAttributes
                                                          : INVALID_FILE_ATTRIBUTES;
}

bool IsLink(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool IsLinkedFolder(HANDLE handle, const std::wstring& path) {
  return IsLink(AttributesOf(handle)) || IsLink(::GetFileAttributesW(SystemPath(path).c_str()));
}

std::wstring SystemPath(const std::wstring& path) {
  const auto starts = [](const std::wstring& text, std::wstring_view start) {
    return text.compare(0, start.size(), start) == 0;
  };
  if (path.empty() || starts(path, L"\\\\?\\") || starts(path, L"\\\\.\\")) {
    return path;
  }
  const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) {
    return path;
  }
  std::wstring full(needed, L'\0');
  const DWORD size = ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (size == 0 || size >= needed) {
    return path;
  }
  full.resize(size);
  if (starts(full, L"\\\\?\\") || starts(full, L"\\\\.\\")) {
    return full;
  }
  if (starts(full, L"\\\\")) {
    return L"\\\\?\\UNC\\" + full.substr(2);
  }
  if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') {
    return L"\\\\?\\" + full;
  }
  return full;
}

std::wstring PlaceBelow::In(std::wstring_view other) const {
  std::wstring path = folder;
  path += L'\\';
  path += other;
  return SystemPath(path);
}

bool IsFolder(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

FileError ErrorOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EBUSY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return EEXIST;
    // A name that Windows takes in no folder ("?" in it, above all), as Linux reports one.
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return EINVAL;
    default:
      return EIO;
  }
}

PlaceBelow FindPlaceBelow(std::string_view root, std::string_view path) {
  PlaceBelow place;
  const LevelsBelow split = SplitBelow(root, path);
  if (split.error != 0) {
    place.error = split.error;
    return place;
  }
  std::vector<std::wstring> levels;
  for (const std::string& level : split.levels) {
    levels.push_back(WideFromUtf8(level));
    if (levels.back().size() > 255) {
      place.error = ENAMETOOLONG;
      return place;
    }
  }
  place.folder = WideFromUtf8(split.root);
  while (place.folder.size() > 3 && (place.folder.back() == L'/' || place.folder.back() == L'\\')) {
    place.folder.pop_back();
  }
  // The root is the user's choice: it, and the path up to it, may be links.
  FileHandle folder = OpenFolder(place.folder, 0);
  for (std::size_t i = 0;; ++i) {
    if (!folder.valid()) {
      place.error = ErrorOf(::GetLastError());
      return place;
    }
    const DWORD attributes = AttributesOf(folder.get());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      place.error = ErrorOf(::GetLastError());
      return place;
    }
    if (i > 0 && IsLinkedFolder(folder.get(), place.folder)) {
      place.error = ELOOP;
      return place;
    }
    if (!IsFolder(attributes)) {
      place.error = ENOTDIR;
      return place;
    }
    place.held.push_back(std::move(folder));
    if (i + 1 == levels.size()) {
      break;
    }
    place.folder += L"\\" + levels[i];
    folder = OpenFolder(place.folder, FILE_FLAG_OPEN_REPARSE_POINT);
  }
  place.name = levels.back();
  return place;
}

}  // namespace kelvrane
