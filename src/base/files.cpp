#include "base/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/codepage.h"
#include "base/levels_below.h"

namespace kelvrane {

namespace {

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

// Decodes one UTF-8 character at `i` for wildcard matching; an ill-formed byte stands alone.
std::size_t Utf8CharSize(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t size = 1;
  if (b >= 0xC0 && b < 0xE0) {
    size = 2;
  } else if (b >= 0xE0 && b < 0xF0) {
    size = 3;
  } else if (b >= 0xF0 && b < 0xF8) {
    size = 4;
  }
  if (i + size > s.size()) {
    return 1;
  }
  for (std::size_t k = 1; k < size; ++k) {
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
      return 1;
    }
  }
  return size;
}

// Matches a name against a pattern with '*' (any run of characters, also none) and '?' (one
// character) as a directory listing does; every other character stands for itself. Works on
// whole UTF-8 characters so that '?' matches one Chinese character.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t starP = std::string_view::npos;
  std::size_t starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
      continue;
    }
    if (p < pattern.size()) {
      const std::size_t pc = Utf8CharSize(pattern, p);
      const std::size_t nc = Utf8CharSize(name, n);
      if ((pc == 1 && pattern[p] == '?') || pattern.substr(p, pc) == name.substr(n, nc)) {
        p += pc;
        n += nc;
        continue;
      }
    }
    if (starP == std::string_view::npos) {
      return false;
    }
    p = starP + 1;
    starN += Utf8CharSize(name, starN);
    n = starN;
  }
  while (p < pattern.size() && pattern[p] == '*') {
    ++p;
  }
  return p == pattern.size();
}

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

// Whether one of `names` (sorted) matches `pattern`. A match starts with the pattern's bytes
// up to its first wildcard, so only the names that start so are tried.
bool AnyNameMatches(const std::set<std::string, std::less<>>& names, std::string_view pattern) {
  const std::string_view literal = pattern.substr(0, pattern.find_first_of("*?"));
  for (auto name = names.lower_bound(literal);
       name != names.end() && std::string_view(*name).starts_with(literal); ++name) {
    if (WildcardMatch(pattern, *name)) {
      return true;
    }
  }
  return false;
}

// Reads an open file whole; empty Bytes for anything but a regular file, or one that someone is
// writing.
Bytes ReadOpenedFile(const FileDescriptor& file) {
  if (!file.valid()) {
    return {};
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return {};  // a folder, a device or a pipe is not a file to read whole
  }
  // Readers share the file with other readers and keep writers out; a file that someone is
  // writing reads as nothing.
  if (::flock(file.get(), LOCK_SH | LOCK_NB) != 0) {
    return {};
  }
  std::string bytes;
  if (info.st_size > 0) {
    bytes.reserve(static_cast<std::size_t>(info.st_size));
  }
  std::vector<char> chunk(64 * 1024);
  for (;;) {
    const ssize_t got = ::read(file.get(), chunk.data(), chunk.size());
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      return {};
    }
    if (got == 0) {
      break;
    }
    bytes.append(chunk.data(), static_cast<std::size_t>(got));
  }
  return Bytes(std::move(bytes));
}

// Replaces the content of a file opened for writing; `remove` takes the file away when the
// write breaks off. 0 or the errno of the step that failed.
template <class Remove>
FileError WriteOpenedFile(FileDescriptor& file, std::initializer_list<std::string_view> parts,
                          Remove remove) {
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) {
    return errno;
  }
  if (!S_ISREG(info.st_mode)) {
    return S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
  }
  // A writer keeps every other reader and writer of this program out while it writes; when one
  // of them holds the file, the write is refused and the file stays theirs.
  if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
    return errno;
  }
  if (::ftruncate(file.get(), 0) != 0) {
    return errno;
  }
  // From here the old content is gone: a write that breaks off takes the partial file away,
  // still under the lock, rather than leave a damaged one behind that reads as a good one.
  const auto fail = [&](int error) {
    remove();
    return error;
  };
  for (std::string_view part : parts) {
    std::size_t done = 0;
    while (done < part.size()) {
      const ssize_t wrote = ::write(file.get(), part.data() + done, part.size() - done);
      if (wrote < 0) {
        if (errno == EINTR) {
          continue;
        }
        return fail(errno);
      }
      done += static_cast<std::size_t>(wrote);
    }
  }
  if (!file.Close()) {
    return fail(errno);
  }
  return 0;
}

// The folder that holds the last level of a path below a root, reached level by level, and
// the name of that last level (UTF-8).
struct PlaceBelow {
  FileDescriptor folder;
  std::string name;
  FileError error = 0;
};

// An open of a folder level with O_NOFOLLOW fails with ENOTDIR for a link as for a file; a
// link is told apart as ELOOP.
FileError LevelError(int folder, const std::string& name, int error) {
  struct stat info {};
  if (error == ENOTDIR && ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISLNK(info.st_mode)) {
    return ELOOP;
  }
  return error;
}

PlaceBelow OpenPlaceBelow(std::string_view root, std::string_view path) {
  PlaceBelow place;
  const LevelsBelow split = SplitBelow(root, path);
  if (split.error != 0) {
    place.error = split.error;
    return place;
  }
  const std::vector<std::string>& levels = split.levels;
  // The root is the user's choice: it, and the path up to it, may be links.
  FileDescriptor folder(::open(split.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) {
    place.error = errno;
    return place;
  }
  for (std::size_t i = 0; i + 1 < levels.size(); ++i) {
    FileDescriptor next(
        ::openat(folder.get(), levels[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.valid()) {
      place.error = LevelError(folder.get(), levels[i], errno);
      return place;
    }
    folder = std::move(next);
  }
  place.folder = std::move(folder);
  place.name = levels.back();
  return place;
}

// Creates every missing folder of an absolute native path, like `mkdir -p`.
void MakeFoldersOnTheWay(const std::string& native, mode_t mode) {
  for (std::size_t slash = native.find('/', 1); slash != std::string::npos;
       slash = native.find('/', slash + 1)) {
    ::mkdir(native.substr(0, slash).c_str(), mode);
  }
  ::mkdir(native.c_str(), mode);
}

}  // namespace

std::string NativePath(std::string_view path) {
  return SlashedUtf8Path(path, false);
}

Bytes ReadWholeFile(std::string_view path) {
  if (UnusablePath(path)) {
    return {};
  }
  const std::string native = NativePath(path);
  return ReadOpenedFile(FileDescriptor(::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)));
}

bool WriteWholeFile(std::string_view path, std::initializer_list<std::string_view> parts) {
  if (UnusablePath(path) || EndsWithSeparator(path)) {
    return false;
  }
  const std::string native = NativePath(path);
  FileDescriptor file(::open(native.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666));
  if (!file.valid()) {
    return false;  // a missing folder, a folder of that name, no permission
  }
  return WriteOpenedFile(file, parts, [&] { ::unlink(native.c_str()); }) == 0;
}

bool PathExists(std::string_view path) {
  // A path that ends in a separator names a folder's content, which the file search does not
  // report (a drive or file-system root included).
  if (UnusablePath(path) || EndsWithSeparator(path)) {
    return false;
  }
  const std::string native = NativePath(path);
  const std::size_t slash = native.rfind('/');
  const std::string last = slash == std::string::npos ? native : native.substr(slash + 1);
  if (last.find_first_of("*?") == std::string::npos) {
    struct stat info {};
    return ::lstat(native.c_str(), &info) == 0;
  }
  // The folder to list: the current one for a bare name, the root for "/name".
  const std::string folder = slash == std::string::npos ? std::string(".")
                             : slash == 0               ? std::string("/")
                                                        : native.substr(0, slash);
  const FileDescriptor listed(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  bool found = false;
  return listed.valid() &&
         ListFolder(listed.get(),
                    [&](std::string_view name) {
                      found = WildcardMatch(last, name);
                      return found;
                    }) &&
         found;
}

bool MakeFolder(std::string_view path) {
  if (UnusablePath(path)) {
    return false;
  }
  return ::mkdir(NativePath(path).c_str(), 0777) == 0;
}

FileError WriteWholeFileBelow(std::string_view root, std::string_view path,
                              std::initializer_list<std::string_view> parts) {
  if (EndsWithSeparator(path)) {
    return EISDIR;
  }
  const PlaceBelow place = OpenPlaceBelow(root, path);
  if (place.error != 0) {
    return place.error;
  }
  FileDescriptor file(::openat(place.folder.get(), place.name.c_str(),
                               O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0666));
  if (!file.valid()) {
    return errno;  // ELOOP for a link, dangling or not
  }
  return WriteOpenedFile(file, parts,
                         [&] { ::unlinkat(place.folder.get(), place.name.c_str(), 0); });
}

FileError MakeFolderBelow(std::string_view root, std::string_view path) {
  const PlaceBelow place = OpenPlaceBelow(root, path);
  if (place.error != 0) {
    return place.error;
  }
  if (::mkdirat(place.folder.get(), place.name.c_str(), 0777) == 0) {
    return 0;
  }
  const int error = errno;
  struct stat info {};
  if (error != EEXIST ||
      ::fstatat(place.folder.get(), place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return error;
  }
  if (S_ISDIR(info.st_mode)) {
    return 0;
  }
  return S_ISLNK(info.st_mode) ? ELOOP : ENOTDIR;
}

Bytes ReadWholeFileBelow(std::string_view root, std::string_view path) {
  if (EndsWithSeparator(path)) {
    return {};
  }
  const PlaceBelow place = OpenPlaceBelow(root, path);
  if (place.error != 0) {
    return {};
  }
  return ReadOpenedFile(FileDescriptor(::openat(place.folder.get(), place.name.c_str(),
                                                O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW)));
}

bool NameMatchesWildcards(std::string_view pattern, std::string_view name) {
  return WildcardMatch(pattern, name);
}

// The names of the folders that a FolderLookup has looked in, kept as they change: each
// folder is watched with inotify before it is listed, and every change that inotify reports
// is applied, so that the names are those a listing would give now.
struct FolderLookup::State {
  using Names = std::set<std::string, std::less<>>;
  using FolderId = std::pair<dev_t, ino_t>;

  FileDescriptor changes;  // the inotify instance, made when first needed
  std::map<FolderId, Names> folders;
  std::unordered_map<int, FolderId> folderOfWatch;
  std::vector<char> events;  // room for the reported changes, with the inotify instance

  void Forget() {
    changes = FileDescriptor();
    folders.clear();
    folderOfWatch.clear();
  }

  // Applies every change reported so far; forgets everything when changes were lost.
  void TakeChanges() {
    while (changes.valid()) {
      const ssize_t got = ::read(changes.get(), events.data(), events.size());
      if (got < 0 && errno == EINTR) {
        continue;
      }
      if (got < 0 && errno == EAGAIN) {
        return;  // all taken
      }
      if (got <= 0) {
        Forget();
        return;
      }
      for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
        inotify_event event{};
        std::memcpy(&event, events.data() + at, sizeof event);
        const char* name = events.data() + at + sizeof event;
        at += sizeof event + event.len;
        if ((event.mask & IN_Q_OVERFLOW) != 0) {
          Forget();
          return;
        }
        const auto watched = folderOfWatch.find(event.wd);
        if (watched == folderOfWatch.end()) {
          continue;
        }
        Names& names = folders[watched->second];
        if ((event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_UNMOUNT)) != 0) {
          ::inotify_rm_watch(changes.get(), event.wd);
          folders.erase(watched->second);
          folderOfWatch.erase(watched);
        } else if ((event.mask & (IN_CREATE | IN_MOVED_TO)) != 0) {
          names.emplace(name);
        } else if ((event.mask & (IN_DELETE | IN_MOVED_FROM)) != 0) {
          if (const auto gone = names.find(std::string_view(name)); gone != names.end()) {
            names.erase(gone);
          }
        }
      }
    }
  }

  // The kept names of an open folder, listed the first time; null where its changes cannot
  // all be seen: no inotify, or a network file system, where another machine's changes are
  // not reported.
  const Names* NamesOf(int folder) {
    struct stat info {};
    struct statfs system {};
    if (::fstat(folder, &info) != 0 || ::fstatfs(folder, &system) != 0 ||
        !SeesEveryChange(system.f_type)) {
      return nullptr;
    }
    const FolderId id{info.st_dev, info.st_ino};
    if (const auto known = folders.find(id); known != folders.end()) {
      return &known->second;
    }
    if (!changes.valid()) {
      changes = FileDescriptor(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
      if (!changes.valid()) {
        return nullptr;
      }
      events.resize(64 * 1024);
    }
    // The open folder itself is watched, whatever its path has become.
    const std::string self = "/proc/self/fd/" + std::to_string(folder);
    const int watch = ::inotify_add_watch(
        changes.get(), self.c_str(),
        IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_ONLYDIR);
    if (watch < 0) {
      return nullptr;
    }
    Names listed;
    if (!ListFolder(folder, [&](std::string_view name) {
          listed.emplace(name);
          return false;
        })) {
      ::inotify_rm_watch(changes.get(), watch);
      return nullptr;
    }
    folderOfWatch[watch] = id;
    return &(folders[id] = std::move(listed));
  }

  static bool SeesEveryChange(decltype(statfs::f_type) type) {
    constexpr unsigned long kLocalFileSystems[] = {
        0xEF53,      // ext2, ext3, ext4
        0x58465342,  // xfs
        0x9123683E,  // btrfs
        0x01021994,  // tmpfs
        0xF2F52010,  // f2fs
        0x794C7630,  // overlayfs
    };
    for (unsigned long local : kLocalFileSystems) {
      if (static_cast<unsigned long>(type) == local) {
        return true;
      }
    }
    return false;
  }
};

namespace {

// PathExistsBelow; `fromKept(folder, pattern)` answers for a name with wildcards from the kept
// names of the open folder, or gives nothing when it has none.
template <class FromKept>
bool ExistsBelow(std::string_view root, std::string_view path, FromKept fromKept) {
  if (EndsWithSeparator(path)) {
    return false;
  }
  const PlaceBelow place = OpenPlaceBelow(root, path);
  if (place.error != 0) {
    return false;
  }
  // A name matches itself, wildcards and all: when it is there, the folder is not listed.
  struct stat info {};
  if (::fstatat(place.folder.get(), place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    return true;
  }
  if (place.name.find_first_of("*?") == std::string::npos) {
    return false;
  }
  if (const std::optional<bool> kept = fromKept(place.folder.get(), place.name)) {
    return *kept;
  }
  bool found = false;
  ListFolder(place.folder.get(), [&](std::string_view name) {
    found = WildcardMatch(place.name, name);
    return found;
  });
  return found;
}

}  // namespace

bool PathExistsBelow(std::string_view root, std::string_view path) {
  return ExistsBelow(root, path, [](int, std::string_view) { return std::optional<bool>(); });
}

FolderLookup::FolderLookup() : state_(std::make_unique<State>()) {}

FolderLookup::~FolderLookup() = default;

bool FolderLookup::PathExistsBelow(std::string_view root, std::string_view path) {
  return ExistsBelow(root, path, [this](int folder, std::string_view pattern) {
    state_->TakeChanges();
    const State::Names* names = state_->NamesOf(folder);
    return names != nullptr ? std::optional<bool>(AnyNameMatches(*names, pattern)) : std::nullopt;
  });
}

Text WorkingFolder() {
  // Linux paths have no length limit of 260 bytes; the whole path is kept.
  std::vector<char> buffer(4096);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      return Utf8ToGbk(buffer.data());
    }
    if (errno != ERANGE || buffer.size() > (1u << 20)) {
      return {};
    }
    buffer.resize(buffer.size() * 2);
  }
}

Text WindowsFolder() {
  std::string base;
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome != nullptr && dataHome[0] == '/') {
    base = dataHome;  // a relative value is ignored, as the XDG rules ask
  } else {
    const char* home = std::getenv("HOME");
    std::string homeFolder = home != nullptr ? home : "";
    if (homeFolder.empty()) {
      std::vector<char> buffer(16384);
      passwd entry{};
      passwd* found = nullptr;
      if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
          found != nullptr && found->pw_dir != nullptr) {
        homeFolder = found->pw_dir;
      }
    }
    if (homeFolder.empty() || homeFolder[0] != '/') {
      return {};
    }
    base = homeFolder + "/.local/share";
  }
  while (base.size() > 1 && base.back() == '/') {
    base.pop_back();
  }
  const std::string folder = base + "/kelvrane";
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) {
    MakeFoldersOnTheWay(folder, 0700);
  }
  return Utf8ToGbk(folder) + "\\";
}

}  // namespace kelvrane
