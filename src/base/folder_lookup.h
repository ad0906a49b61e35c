// Whether a name is there below a save folder, a name with wildcards included, asked once or
// many times in one job.
#pragma once

#include <memory>
#include <string_view>

namespace kelvrane {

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

}  // namespace kelvrane
