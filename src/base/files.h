// Whole-file reads and writes and folder operations. Paths are GBK Texts with Windows
// separators; NativePath turns one into a Linux path ("\\" -> "/", runs of "/" collapsed,
// GBK -> UTF-8).
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "base/types.h"

namespace kelvrane {

std::string NativePath(std::string_view path);

Bytes ReadWholeFile(std::string_view path);
bool WriteWholeFile(std::string_view path, std::initializer_list<std::string_view> parts);
inline bool WriteWholeFile(std::string_view path, const Bytes& bytes) {
  return WriteWholeFile(path, {bytes.view()});
}
bool PathExists(std::string_view path);
bool MakeFolder(std::string_view path);

// Below a folder that the user chose. `root` is that folder, which may itself be a link;
// `path` begins with `root`, and every level of `path` below it is opened relative to the level
// above without following a link: a link planted below the root is never written through, read
// through or entered, and a "." or ".." level is refused. Each result is 0 when the operation
// went well, otherwise the errno value that stopped it (ELOOP for a link below the root,
// EINVAL for a path that does not lie below the root).
using FileError = int;

// WriteWholeFile below `root`.
FileError WriteWholeFileBelow(std::string_view root, std::string_view path,
                              std::initializer_list<std::string_view> parts);
// Creates the last level of `path`; a folder that is already there (not a link) is no error.
FileError MakeFolderBelow(std::string_view root, std::string_view path);
// ReadWholeFile below `root`: empty Bytes also for a link.
Bytes ReadWholeFileBelow(std::string_view root, std::string_view path);
// PathExists below `root`: the last level may be anything, a link included, and may hold
// wildcards; false when a level above it is a link or not a folder.
bool PathExistsBelow(std::string_view root, std::string_view path);
// PathExistsBelow for the many questions of one job, with the same answers. Where the system
// can tell every change of a folder, the names of a folder that a name with wildcards was
// looked for in are kept and followed as they change, so that the next such question does not
// list the whole folder again. For one thread at a time.
class FolderLookup {
 public:
  FolderLookup();
  ~FolderLookup();
  FolderLookup(const FolderLookup&) = delete;
  FolderLookup& operator=(const FolderLookup&) = delete;

  bool PathExistsBelow(std::string_view root, std::string_view path);

 private:
  struct State;
  std::unique_ptr<State> state_;
};
// Whether a file name (UTF-8) matches a last level with wildcards as PathExistsBelow matches it:
// '*' any run of characters, '?' one character.
bool NameMatchesWildcards(std::string_view pattern, std::string_view name);
Text WorkingFolder();
// The per-user data folder ($XDG_DATA_HOME/kelvrane), created on first use, ending in "\\".
Text WindowsFolder();

}  // namespace kelvrane
