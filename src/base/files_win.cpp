// Whole-file reads and writes and folder operations on Windows. GBK paths become UTF-16 for the
// wide system calls; the file-sharing rules of this program are the share modes of CreateFileW.
#include <windows.h>
// windows.h first: shlobj.h needs its types.
#include <shlobj.h>

#include <algorithm>
#include <cerrno>
#include <cwchar>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/codepage.h"
#include "base/files.h"
#include "base/levels_below.h"

namespace kelvrane {

namespace {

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

struct TaskMemoryFree {
  void operator()(wchar_t* memory) const { ::CoTaskMemFree(memory); }
};

std::wstring WideFromUtf8(std::string_view utf8) {
  if (utf8.empty()) {
    return {};
  }
  const int size = static_cast<int>(utf8.size());
  const int needed = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(needed > 0 ? needed : 0), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), needed);
  return wide;
}

// The UTF-16 path that a GBK path names.
std::wstring WidePath(std::string_view path) {
  return WideFromUtf8(NativePath(path));
}

Text GbkFromWide(std::wstring_view wide) {
  std::string bytes;
  bytes.reserve(wide.size() * 2);
  for (wchar_t unit : wide) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>((unit >> 8) & 0xFF));
  }
  return Utf16LeToGbk(bytes);
}

// The attributes of what an open handle stands for; INVALID_FILE_ATTRIBUTES when unknown.
DWORD AttributesOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  return ::GetFileInformationByHandle(handle, &info) != 0 ? info.dwFileAttributes
                                                          : INVALID_FILE_ATTRIBUTES;
}

// A symbolic link or a junction: opened with FILE_FLAG_OPEN_REPARSE_POINT, the handle stands
// for the link itself.
bool IsLink(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Whether a handle opened with `flags` stands for a link rather than what it points at: only
// when it was opened with FILE_FLAG_OPEN_REPARSE_POINT.
bool NamesLink(HANDLE handle, DWORD flags) {
  return (flags & FILE_FLAG_OPEN_REPARSE_POINT) != 0 && IsLink(AttributesOf(handle));
}

// Whether a folder opened with FILE_FLAG_OPEN_REPARSE_POINT from `path` is a link. The handle
// of a link is the link itself and says so in its attributes. Wine instead opens what a Unix
// link points at and reports the link only in the attributes of its path; those are asked
// after the open, so that they can only add a refusal.
bool IsLinkedFolder(HANDLE handle, const std::wstring& path) {
  return IsLink(AttributesOf(handle)) || IsLink(::GetFileAttributesW(path.c_str()));
}

bool IsFolder(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A regular file on a disk: no folder, pipe or device.
bool IsDiskFile(HANDLE file) {
  const DWORD attributes = AttributesOf(file);
  return ::GetFileType(file) == FILE_TYPE_DISK && attributes != INVALID_FILE_ATTRIBUTES &&
         !IsFolder(attributes);
}

// Creates every missing folder of an absolute path.
void MakeFoldersOnTheWay(const std::wstring& folder) {
  for (std::size_t at = folder.find_first_of(L"\\/", 3); at != std::wstring::npos;
       at = folder.find_first_of(L"\\/", at + 1)) {
    ::CreateDirectoryW(folder.substr(0, at).c_str(), nullptr);
  }
  ::CreateDirectoryW(folder.c_str(), nullptr);
}

// The errno value that stands for a Windows error, as the Linux functions report them.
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
    default:
      return EIO;
  }
}

// Reads a whole regular file; a file that someone is writing reads as nothing. Readers share
// the file with other readers and keep writers out.
Bytes ReadWide(const std::wstring& path, DWORD flags) {
  FileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | flags, nullptr));
  // Opened with FILE_FLAG_OPEN_REPARSE_POINT, the handle of a link stands for the link itself,
  // which is not read through.
  if (!file.valid() || !IsDiskFile(file.get()) || NamesLink(file.get(), flags)) {
    return {};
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
      return {};
    }
    if (got == 0) {
      break;
    }
    bytes.append(chunk.data(), got);
  }
  return Bytes(std::move(bytes));
}

// Writes a whole file; 0 or the reason it failed. A writer keeps every other reader and writer
// out while it writes (no sharing): when one of them holds the file, the write is refused and
// the file stays theirs.
FileError WriteWide(const std::wstring& path, std::initializer_list<std::string_view> parts,
                    DWORD flags) {
  FileHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | flags, nullptr));
  if (!file.valid()) {
    const DWORD error = ::GetLastError();  // a missing folder, a folder of that name, in use
    // Not to be opened as a file: a link to a folder, when links are not followed.
    if ((flags & FILE_FLAG_OPEN_REPARSE_POINT) != 0 && IsLink(::GetFileAttributesW(path.c_str()))) {
      return ELOOP;
    }
    return ErrorOf(error);
  }
  // A link, dangling or not: nothing has been written yet, and nothing is.
  if (NamesLink(file.get(), flags)) {
    return ELOOP;
  }
  if (!IsDiskFile(file.get())) {
    return EISDIR;
  }
  if (::SetEndOfFile(file.get()) == 0) {
    return ErrorOf(::GetLastError());
  }
  // From here the old content is gone: a write that breaks off takes the partial file away
  // rather than leave a damaged one behind that reads as a good one.
  const auto fail = [&](DWORD error) {
    file.Close();
    ::DeleteFileW(path.c_str());
    return ErrorOf(error);
  };
  for (std::string_view part : parts) {
    while (!part.empty()) {
      constexpr std::size_t kMostAtOnce = 1u << 30;
      const DWORD size = static_cast<DWORD>(std::min(part.size(), kMostAtOnce));
      DWORD wrote = 0;
      if (::WriteFile(file.get(), part.data(), size, &wrote, nullptr) == 0 || wrote == 0) {
        return fail(::GetLastError());
      }
      part.remove_prefix(wrote);
    }
  }
  if (!file.Close()) {
    return fail(::GetLastError());
  }
  return 0;
}

// Opens a folder on the way down. The handle is held while the operation below it runs, and
// it does not share deletion: as long as it is held, the folder cannot be renamed, removed or
// replaced by a link, so that the path of the next level names what was checked.
FileHandle OpenFolder(const std::wstring& path, DWORD flags) {
  return FileHandle(::CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr));
}

// The folder and the last name of `path` below `root`. The root is opened as the user named it;
// every level between it and the last name is opened without following a link (a symbolic link
// or a junction), checked on its own handle to be a folder and no link, and held open.
struct PlaceBelow {
  std::vector<FileHandle> held;  // the root and each level below it, down to the folder
  std::wstring folder;
  std::wstring name;
  FileError error = 0;

  std::wstring full() const { return folder + L"\\" + name; }
};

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
  return ReadWide(WidePath(path), 0);
}

bool WriteWholeFile(std::string_view path, std::initializer_list<std::string_view> parts) {
  if (UnusablePath(path) || EndsWithSeparator(path)) {
    return false;
  }
  return WriteWide(WidePath(path), parts, 0) == 0;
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

FileError WriteWholeFileBelow(std::string_view root, std::string_view path,
                              std::initializer_list<std::string_view> parts) {
  if (EndsWithSeparator(path)) {
    return EISDIR;
  }
  const PlaceBelow place = FindPlaceBelow(root, path);
  if (place.error != 0) {
    return place.error;
  }
  return WriteWide(place.full(), parts, FILE_FLAG_OPEN_REPARSE_POINT);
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

Bytes ReadWholeFileBelow(std::string_view root, std::string_view path) {
  if (EndsWithSeparator(path)) {
    return {};
  }
  const PlaceBelow place = FindPlaceBelow(root, path);
  if (place.error != 0) {
    return {};
  }
  return ReadWide(place.full(), FILE_FLAG_OPEN_REPARSE_POINT);
}

bool NameMatchesWildcards(std::string_view pattern, std::string_view name) {
  // As the file search matches: '*' any run of characters, '?' one character, and names that
  // differ only in case are the same name.
  std::wstring p = WideFromUtf8(pattern);
  std::wstring n = WideFromUtf8(name);
  ::CharLowerBuffW(p.data(), static_cast<DWORD>(p.size()));
  ::CharLowerBuffW(n.data(), static_cast<DWORD>(n.size()));
  std::size_t pi = 0;
  std::size_t ni = 0;
  std::size_t starP = std::wstring::npos;
  std::size_t starN = 0;
  while (ni < n.size()) {
    if (pi < p.size() && p[pi] == L'*') {
      starP = pi++;
      starN = ni;
    } else if (pi < p.size() && (p[pi] == L'?' || p[pi] == n[ni])) {
      ++pi;
      ++ni;
    } else if (starP != std::wstring::npos) {
      pi = starP + 1;
      ni = ++starN;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == L'*') {
    ++pi;
  }
  return pi == p.size();
}

bool PathExistsBelow(std::string_view root, std::string_view path) {
  if (EndsWithSeparator(path)) {
    return false;
  }
  const PlaceBelow place = FindPlaceBelow(root, path);
  if (place.error != 0) {
    return false;
  }
  WIN32_FIND_DATAW found{};
  const HANDLE find = ::FindFirstFileW(place.full().c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) {
    return false;
  }
  ::FindClose(find);
  return true;
}

// The system's file search answers every question on its own.
struct FolderLookup::State {};

FolderLookup::FolderLookup() = default;

FolderLookup::~FolderLookup() = default;

bool FolderLookup::PathExistsBelow(std::string_view root, std::string_view path) {
  return kelvrane::PathExistsBelow(root, path);
}

Text WorkingFolder() {
  const DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) {
    return {};
  }
  std::wstring folder(needed, L'\0');
  const DWORD size = ::GetCurrentDirectoryW(needed, folder.data());
  if (size == 0 || size >= needed) {
    return {};
  }
  folder.resize(size);
  return GbkFromWide(folder);
}

Text WindowsFolder() {
  // The per-user local application data folder: the system's Windows folder is not writable
  // without administrator rights.
  std::wstring base;
  if (const wchar_t* local = ::_wgetenv(L"LOCALAPPDATA"); local != nullptr && local[0] != L'\0') {
    base = local;
  } else {
    wchar_t* known = nullptr;
    if (::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known) == S_OK) {
      base = known;
    }
    const std::unique_ptr<wchar_t, TaskMemoryFree> release(known);
  }
  if (base.size() < 3 || base[1] != L':') {
    return {};
  }
  for (wchar_t& c : base) {
    c = c == L'/' ? L'\\' : c;
  }
  while (base.size() > 3 && (base.back() == L'\\' || base.back() == L'/')) {
    base.pop_back();
  }
  const std::wstring folder = base + L"\\Kelvrane";
  if (::GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
    MakeFoldersOnTheWay(folder);
  }
  return GbkFromWide(folder) + "\\";
}

}  // namespace kelvrane
