#include "base/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "base/folder_lookup.h"
#include "base/levels_below.h"
#include "base/place_below.h"
#include "base/unfinished_files.h"

namespace kelvrane {

namespace {

// Reads an open file whole into `content`; 0, or the error that kept it from being read whole:
// the open's, EISDIR or EINVAL for anything but a regular file, EWOULDBLOCK for one that
// someone is writing, a read's. `content` is left as it was on an error.
FileError ReadOpenedFile(const FileDescriptor& file, Bytes& content) {
  if (!file.valid()) {
    return errno;
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) {
    return errno;
  }
  if (!S_ISREG(info.st_mode)) {
    return S_ISDIR(info.st_mode) ? EISDIR : EINVAL;  // a device or a pipe is no file to read whole
  }
  // Readers share the file with other readers and keep writers out; a file that someone is
  // writing is not read.
  if (::flock(file.get(), LOCK_SH | LOCK_NB) != 0) {
    return errno;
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
      return errno;
    }
    if (got == 0) {
      break;
    }
    bytes.append(chunk.data(), static_cast<std::size_t>(got));
  }
  content = Bytes(std::move(bytes));
  return 0;
}

// Writes the parts in order at the file's position; 0 or the errno of the write that failed.
FileError WriteParts(int file, std::initializer_list<std::string_view> parts) {
  for (std::string_view part : parts) {
    std::size_t done = 0;
    while (done < part.size()) {
      const ssize_t wrote = ::write(file, part.data() + done, part.size() - done);
      if (wrote < 0) {
        if (errno == EINTR) {
          continue;
        }
        return errno;
      }
      done += static_cast<std::size_t>(wrote);
    }
  }
  return 0;
}

// Takes an open file for a write that replaces it: it must be a regular file (its status goes
// into `info`), and it is locked. A writer keeps every other reader and writer of this program
// out while it writes; when one of them holds the file, the write is refused and the file
// stays theirs. 0 or the errno of the step that failed.
FileError LockForReplacing(int file, struct stat& info) {
  if (::fstat(file, &info) != 0) {
    return errno;
  }
  if (!S_ISREG(info.st_mode)) {
    return S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
  }
  if (::flock(file, LOCK_EX | LOCK_NB) != 0) {
    return errno;
  }
  return 0;
}

// A new file of an unfinished name in an open folder, open for writing and locked.
struct UnfinishedFile {
  FileDescriptor file;
  std::string name;
  FileError error = 0;
};

UnfinishedFile CreateUnfinishedFile(int folder) {
  UnfinishedFile made;
  for (int attempt = 0; attempt < 16; ++attempt) {
    made.name = NewUnfinishedFileName();
    made.file = FileDescriptor(::openat(
        folder, made.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (!made.file.valid()) {
      if (errno == EEXIST) {
        continue;
      }
      made.error = errno;
      return made;
    }
    // Between the creation and the lock, a run that clears leftovers may have taken the file
    // away: it is kept only when the name still stands for it once it is locked.
    if (::flock(made.file.get(), LOCK_EX) != 0) {
      made.error = errno;
      ::unlinkat(folder, made.name.c_str(), 0);
      made.file = FileDescriptor();
      return made;
    }
    struct stat opened {};
    struct stat named {};
    if (::fstat(made.file.get(), &opened) == 0 &&
        ::fstatat(folder, made.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
      return made;
    }
  }
  made.file = FileDescriptor();
  made.error = EEXIST;
  return made;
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
  Bytes content;
  ReadOpenedFile(FileDescriptor(::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)),
                 content);
  return content;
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
                      found = NameMatchesWildcards(last, name);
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

struct FileBelowWriter::State {
  PlaceBelow place;
  // What was at the name, locked so that the other readers and writers of this program stay out
  // until it is replaced; not valid when there was nothing.
  FileDescriptor current;
  UnfinishedFile unfinished;
  FileError error = 0;
  bool finished = false;

  FileError Fail(FileError failure) {
    if (unfinished.file.valid() || !unfinished.name.empty()) {
      unfinished.file = FileDescriptor();
      ::unlinkat(place.folder.get(), unfinished.name.c_str(), 0);
      unfinished.name.clear();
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
  s.place = OpenPlaceBelow(root, path);
  if (s.place.error != 0) {
    s.error = s.place.error;
    return;
  }
  const int folder = s.place.folder.get();
  // What is at the name now: nothing, or a file that may be replaced. It is opened for writing
  // as it was written to in place before, so that a file without write permission, a link
  // (ELOOP, dangling or not) and a folder refuse as they did.
  s.current = FileDescriptor(
      ::openat(folder, s.place.name.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
  struct stat currentInfo {};
  if (s.current.valid()) {
    if (const FileError error = LockForReplacing(s.current.get(), currentInfo)) {
      s.error = error;
      return;
    }
  } else if (errno != ENOENT) {
    s.error = errno;
    return;
  }
  s.unfinished = CreateUnfinishedFile(folder);
  if (s.unfinished.error != 0) {
    s.error = s.unfinished.error;
    s.unfinished.name.clear();
    return;
  }
  if (s.current.valid()) {
    // The old file's permissions, without a setuid, setgid or sticky bit: the new content is
    // not the one that its owner gave such a bit to.
    ::fchmod(s.unfinished.file.get(), currentInfo.st_mode & 0777);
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
  if (const FileError failure = WriteParts(s.unfinished.file.get(), {bytes})) {
    return s.Fail(failure);
  }
  return 0;
}

FileError FileBelowWriter::Finish() {
  State& s = *state_;
  if (s.error != 0 || s.finished) {
    return s.error != 0 ? s.error : EINVAL;
  }
  // The lock stays on a second descriptor until the rename, so that the file is never taken
  // for a leftover; the close of the first reports a write that failed late.
  const FileDescriptor locked(::dup(s.unfinished.file.get()));
  if (!locked.valid()) {
    return s.Fail(errno);
  }
  if (!s.unfinished.file.Close()) {
    return s.Fail(errno);
  }
  // Both names are in the one open folder: nothing outside it is reached, and a link planted
  // at the name meanwhile is replaced, never followed.
  const int folder = s.place.folder.get();
  if (::renameat(folder, s.unfinished.name.c_str(), folder, s.place.name.c_str()) != 0) {
    return s.Fail(errno);
  }
  s.finished = true;
  s.current = FileDescriptor();
  return 0;
}

void RemoveUnfinishedFilesBeside(std::string_view root, std::string_view path) {
  if (EndsWithSeparator(path)) {
    return;
  }
  const PlaceBelow place = OpenPlaceBelow(root, path);
  if (place.error != 0) {
    return;
  }
  std::vector<std::string> names;
  ListFolder(place.folder.get(), [&](std::string_view name) {
    if (IsUnfinishedFileName(name)) {
      names.emplace_back(name);
    }
    return false;
  });
  for (const std::string& name : names) {
    // A writer holds the lock of its file until it has renamed it: the files that can be
    // locked are left over from writes that ended.
    const FileDescriptor file(
        ::openat(place.folder.get(), name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
    struct stat info {};
    if (file.valid() && ::fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode) &&
        ::flock(file.get(), LOCK_EX | LOCK_NB) == 0) {
      ::unlinkat(place.folder.get(), name.c_str(), 0);
    }
  }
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

FileError ReadWholeFileBelow(std::string_view root, std::string_view path, Bytes& content) {
  if (EndsWithSeparator(path)) {
    return EISDIR;
  }
  const PlaceBelow place = OpenPlaceBelow(root, path);
  if (place.error != 0) {
    return place.error;
  }
  return ReadOpenedFile(FileDescriptor(::openat(place.folder.get(), place.name.c_str(),
                                                O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW)),
                        content);
}

}  // namespace kelvrane
