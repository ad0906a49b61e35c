#include "base/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include "base/codepage.h"

namespace kelvrane {

namespace {

// An open file descriptor, closed when it goes.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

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

// A path must name something, and a NUL would cut it short in the system call so that another
// file than the one named would be used.
bool UnusablePath(std::string_view path) {
  return path.empty() || path.find('\0') != std::string_view::npos;
}

bool EndsWithSeparator(std::string_view path) {
  return !path.empty() && (path.back() == '\\' || path.back() == '/');
}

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
  // Converted first: in UTF-8 the byte 0x5C is always a backslash, while in GBK it can be the
  // second byte of a character.
  const std::string utf8 = GbkToUtf8(path);
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    const char d = c == '\\' ? '/' : c;
    if (d == '/' && !out.empty() && out.back() == '/') {
      continue;
    }
    out.push_back(d);
  }
  return out;
}

Bytes ReadWholeFile(std::string_view path) {
  if (UnusablePath(path)) {
    return {};
  }
  const std::string native = NativePath(path);
  FileDescriptor file(::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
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

bool WriteWholeFile(std::string_view path, std::initializer_list<std::string_view> parts) {
  if (UnusablePath(path) || EndsWithSeparator(path)) {
    return false;
  }
  const std::string native = NativePath(path);
  int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  FileDescriptor file(fd);
  if (!file.valid()) {
    return false;  // a missing folder, a folder of that name, no permission
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return false;
  }
  // A writer keeps every other reader and writer of this program out while it writes; when one
  // of them holds the file, the write is refused and the file stays theirs.
  if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
    return false;
  }
  if (::ftruncate(file.get(), 0) != 0) {
    return false;
  }
  // From here the old content is gone: a write that breaks off takes the partial file away,
  // still under the lock, rather than leave a damaged one behind that reads as a good one.
  const auto fail = [&]() {
    ::unlink(native.c_str());
    return false;
  };
  for (std::string_view part : parts) {
    std::size_t done = 0;
    while (done < part.size()) {
      const ssize_t wrote = ::write(file.get(), part.data() + done, part.size() - done);
      if (wrote < 0) {
        if (errno == EINTR) {
          continue;
        }
        return fail();
      }
      done += static_cast<std::size_t>(wrote);
    }
  }
  if (!file.Close()) {
    ::unlink(native.c_str());
    return false;
  }
  return true;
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
  const std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir) {
    return false;
  }
  while (const dirent* entry = ::readdir(dir.get())) {
    if (WildcardMatch(last, entry->d_name)) {
      return true;
    }
  }
  return false;
}

bool MakeFolder(std::string_view path) {
  if (UnusablePath(path)) {
    return false;
  }
  return ::mkdir(NativePath(path).c_str(), 0777) == 0;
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
