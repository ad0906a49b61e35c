// The files that a job's saves are waiting to write, by folder, so that a name with wildcards
// is matched only against the waiting names that could match it rather than against all of
// them: a page with thousands of pictures asks once per picture.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace kelvrane {

class PendingNames {
 public:
  // Native paths (NativePath): the folder is everything up to the last separator, the name
  // the rest. A path is added once, however many saves wait at it.
  void Add(std::string_view path);
  void Remove(std::string_view path);

  // Whether the name of `pattern` matches (NameMatchesWildcards) the name of a waiting path in
  // the same folder.
  bool AnyMatches(std::string_view pattern) const;

 private:
  // Each name under its lead: its first bytes up to the first byte that is not ASCII, with the
  // letters in lower case. Every literal ASCII character that a pattern starts with has to
  // stand at the same place in a name it matches, in one case or the other; a character that
  // is not ASCII could match in another case, so the lead ends there.
  using Names = std::set<std::pair<std::string, std::string>>;
  std::unordered_map<std::string, Names> byFolder_;
};

}  // namespace kelvrane
