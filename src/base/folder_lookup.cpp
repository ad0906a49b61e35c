#include "base/folder_lookup.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/levels_below.h"
#include "base/place_below.h"
#include "base/unfinished_files.h"

namespace kelvrane {

namespace {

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

}  // namespace

// Matches a name against a pattern with '*' (any run of characters, also none) and '?' (one
// character) as a directory listing does; every other character stands for itself. Works on
// whole UTF-8 characters so that '?' matches one Chinese character.
bool NameMatchesWildcards(std::string_view pattern, std::string_view name) {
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

namespace {

// Whether one of `names` (sorted) matches `pattern`. A match starts with the pattern's bytes
// up to its first wildcard, so only the names that start so are tried.
bool AnyNameMatches(const std::set<std::string, std::less<>>& names, std::string_view pattern) {
  const std::string_view literal = pattern.substr(0, pattern.find_first_of("*?"));
  for (auto name = names.lower_bound(literal);
       name != names.end() && std::string_view(*name).starts_with(literal); ++name) {
    if (!IsUnfinishedFileName(*name) && NameMatchesWildcards(pattern, *name)) {
      return true;
    }
  }
  return false;
}

}  // namespace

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
  // A file that is being written, or was left unfinished, is not there yet.
  ListFolder(place.folder.get(), [&](std::string_view name) {
    found = !IsUnfinishedFileName(name) && NameMatchesWildcards(place.name, name);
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

}  // namespace kelvrane
