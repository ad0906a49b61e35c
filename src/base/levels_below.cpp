#include "base/levels_below.h"

#include <algorithm>
#include <cerrno>

namespace kelvrane {

namespace {

LevelsBelow Refused() {
  LevelsBelow refused;
  refused.error = EINVAL;
  return refused;
}

}  // namespace

LevelsBelow SplitBelow(std::string_view root, std::string_view path) {
  // A NUL would cut the path short in the system call, so that another file than the one named
  // would be used.
  if (path.empty() || path.find('\0') != std::string_view::npos ||
      root.find('\0') != std::string_view::npos || path.substr(0, root.size()) != root) {
    return Refused();
  }
  LevelsBelow split;
  split.root = NativePath(root);
  const std::string rest = NativePath(path.substr(root.size()));
  const bool restStartsLevel = !rest.empty() && rest.front() == '/';
  if (split.root.empty()) {
    split.root = restStartsLevel ? "/" : ".";
  } else if (split.root.back() != '/' && !restStartsLevel) {
    return Refused();  // the rest would lengthen the root's own last name
  }
  for (std::size_t start = 0; start <= rest.size();) {
    const std::size_t slash = std::min(rest.find('/', start), rest.size());
    if (slash > start) {
      split.levels.push_back(rest.substr(start, slash - start));
    }
    start = slash + 1;
  }
  if (split.levels.empty()) {
    return Refused();
  }
  for (const std::string& level : split.levels) {
    if (level == "." || level == "..") {
      return Refused();
    }
  }
  return split;
}

}  // namespace kelvrane
