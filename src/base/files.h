// Whole-file reads and writes and folder operations (names looked up with wildcards are in
// folder_lookup.h, the working and data folders in data_folders.h). Paths are GBK Texts with
// Windows separators; NativePath turns one into a Linux path ("\\" -> "/", runs of "/" collapsed,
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
bool PathExists(std::string_view path);
bool MakeFolder(std::string_view path);

// Below a folder that the user chose. `root` is that folder, which may itself be a link;
// `path` begins with `root`, and every level of `path` below it is opened relative to the level
// above without following a link: a link planted below the root is never written through, read
// through or entered, and a "." or ".." level is refused. Each result is 0 when the operation
// went well, otherwise the errno value that stopped it (ELOOP for a link below the root,
// EINVAL for a path that does not lie below the root).
using FileError = int;

// A file below `root` written in pieces, whole or not at all: the pieces go to a file of an
// unfinished name (unfinished_files.h) in the folder of `path`, which Finish() renames to the
// last level of `path`. Until then, and for good when the writer goes without Finish(), when a
// piece cannot be written or when the process is ended part-way, what was at `path` stays as it
// was: the old file, or nothing. A link, a folder or a file that another reader or writer of
// this program holds at `path` is not replaced. For one thread.
class FileBelowWriter {
 public:
  FileBelowWriter(std::string_view root, std::string_view path);
  ~FileBelowWriter();  // takes an unfinished file away
  FileBelowWriter(const FileBelowWriter&) = delete;
  FileBelowWriter& operator=(const FileBelowWriter&) = delete;

  // 0 while everything went well, else the first error, which every later step gives too.
  FileError error() const;
  FileError Append(std::string_view bytes);
  // Puts the file at `path` once every piece is written; 0 or the error that kept it out.
  FileError Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// WriteWholeFile below `root`, whole or not at all (FileBelowWriter).
inline FileError WriteWholeFileBelow(std::string_view root, std::string_view path,
                                     std::initializer_list<std::string_view> parts) {
  FileBelowWriter writer(root, path);
  for (std::string_view part : parts) {
    writer.Append(part);  // a failure stays in the writer and ends it at Finish
  }
  return writer.Finish();
}
// A file anywhere written whole or not at all: WriteWholeFileBelow with the folder that holds it
// as the root. What is at `path` stays as it was when the write fails; a link there is
// refused (ELOOP), never followed, and so is anything but a regular file (a folder EISDIR, a
// pipe or a device EINVAL or ENXIO). 0 or the error that kept the file out.
FileError ReplaceWholeFile(std::string_view path, std::initializer_list<std::string_view> parts);
inline bool WriteWholeFile(std::string_view path, std::initializer_list<std::string_view> parts) {
  return ReplaceWholeFile(path, parts) == 0;
}
inline bool WriteWholeFile(std::string_view path, const Bytes& bytes) {
  return WriteWholeFile(path, {bytes.view()});
}

// Removes the files of an unfinished name that writes which did not finish left in the folder
// that holds the last level of `path` (below `root`); one that is being written now stays.
void RemoveUnfinishedFilesBeside(std::string_view root, std::string_view path);
// Creates the last level of `path`; a folder that is already there (not a link) is no error.
FileError MakeFolderBelow(std::string_view root, std::string_view path);
// ReadWholeFile below `root` into `content`: 0, or the error that kept the file from being
// read whole (ELOOP for a link, EISDIR or EINVAL for what is no regular file, EWOULDBLOCK for
// a file that another writer of this program holds), and then `content` stays as it was.
FileError ReadWholeFileBelow(std::string_view root, std::string_view path, Bytes& content);
// The same, with empty Bytes for a file that cannot be read whole.
inline Bytes ReadWholeFileBelow(std::string_view root, std::string_view path) {
  Bytes content;
  ReadWholeFileBelow(root, path, content);
  return content;
}
}  // namespace kelvrane
