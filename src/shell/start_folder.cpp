#include "shell/start_folder.h"

#include <string>

#include "base/codepage.h"
#include "base/text.h"

namespace kelvrane::shell {

namespace {

// A path in one spelling: UTF-8 (in GBK a second byte can look like a letter or a "\"), "/"
// for every separator, no doubled or trailing one, ASCII letters in lower case.
std::string Comparable(const Text& path) {
  std::string out;
  for (char c : GbkToUtf8(path)) {
    const char d = c == '\\' ? '/' : (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    if (d == '/' && !out.empty() && out.back() == '/') {
      continue;
    }
    out.push_back(d);
  }
  while (!out.empty() && out.back() == '/') {
    out.pop_back();
  }
  return out;
}

bool IsDriveRoot(const std::string& path) {
  return path.size() == 2 && path[1] == ':' && path[0] >= 'a' && path[0] <= 'z';
}

// `path` is `folder` or lies inside it; both comparable. A folder that is a drive root (a
// program run from "D:\") counts only itself, not the whole drive.
bool IsOrIsInside(const std::string& path, const std::string& folder) {
  if (folder.empty() || !path.starts_with(folder)) {
    return false;
  }
  return path.size() == folder.size() || (!IsDriveRoot(folder) && path[folder.size()] == '/');
}

}  // namespace

bool UnfitStartFolder(const Text& folder, const StartPlaces& places) {
  if (folder.empty()) {
    return false;
  }
  const std::string path = Comparable(folder);
  return TextFind(folder, "Rar$") > 0 || IsDriveRoot(path) ||
         IsOrIsInside(path, Comparable(places.programFolder)) ||
         IsOrIsInside(path, Comparable(places.temporaryFolder));
}

}  // namespace kelvrane::shell
