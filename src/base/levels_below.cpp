#include "base/levels_below.h"

#include <algorithm>
#include <cerrno>

#include "base/codepage.h"
#include "base/text.h"

namespace kelvrane {

namespace {

LevelsBelow Refused() {
  LevelsBelow refused;
  refused.error = EINVAL;
  return refused;
}

}  // namespace

bool UnusablePath(std::string_view path) {
  return path.empty() || path.find('\0') != std::string_view::npos;
}

bool EndsWithSeparator(std::string_view path) {
  return !path.empty() && (path.back() == '\\' || path.back() == '/');
}

std::string SlashedUtf8Path(std::string_view path, bool keepShareStart) {
  // Converted first: in UTF-8 the byte 0x5C is always a backslash, while in GBK it can be the
  // second byte of a character.
  const std::string utf8 = GbkToUtf8(path);
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    const char d = c == '\\' ? '/' : c;
    if (d == '/' && !out.empty() && out.back() == '/' && !(keepShareStart && out.size() == 1)) {
      continue;
    }
    out.push_back(d);
  }
  return out;
}

FileError ReplaceWholeFile(std::string_view path, std::initializer_list<std::string_view> parts) {
  if (UnusablePath(path)) {
    return EINVAL;
  }
  // The folder is what comes before the last separator, found unit by unit: in GBK the byte of
  // a backslash can be the second byte of a character.
  std::size_t folderEnd = 0;
  for (std::size_t i = 0; i < path.size(); i += UnitSize(path, i)) {
    if (path[i] == '\\' || path[i] == '/') {
      folderEnd = i;
    }
  }
  return WriteWholeFileBelow(path.substr(0, folderEnd), path, parts);
}

LevelsBelow SplitBelow(std::string_view root, std::string_view path) {
  // A NUL in the root would cut it short as in the path.
  if (UnusablePath(path) || root.find('\0') != std::string_view::npos ||
      path.substr(0, root.size()) != root) {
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
