// The folder lookup on Windows: the system's file search matches names with wildcards itself.
#include <windows.h>

#include <string>

#include "base/folder_lookup.h"
#include "base/levels_below.h"
#include "base/place_below_win.h"
#include "base/unfinished_files.h"
#include "base/wide_text.h"

namespace kelvrane {

bool NameMatchesWildcards(std::string_view pattern, std::string_view name) {
  // As the file search matches: '*' any run of characters, '?' one character, and names that
  // differ only in case are the same name.
  std::wstring p = WideFromUtf8(pattern);
  std::wstring n = WideFromUtf8(name);
  ::CharLowerBuffW(p.data(), static_cast<DWORD>(p.size()));
  ::CharLowerBuffW(n.data(), static_cast<DWORD>(n.size()));
  std::size_t pi = 0;
  std::size_t ni = 0;
  std::size_t starP = std::wstring::npos;
  std::size_t starN = 0;
  while (ni < n.size()) {
    if (pi < p.size() && p[pi] == L'*') {
      starP = pi++;
      starN = ni;
    } else if (pi < p.size() && (p[pi] == L'?' || p[pi] == n[ni])) {
      ++pi;
      ++ni;
    } else if (starP != std::wstring::npos) {
      pi = starP + 1;
      ni = ++starN;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == L'*') {
    ++pi;
  }
  return pi == p.size();
}

bool PathExistsBelow(std::string_view root, std::string_view path) {
  if (EndsWithSeparator(path)) {
    return false;
  }
  const PlaceBelow place = FindPlaceBelow(root, path);
  if (place.error != 0) {
    return false;
  }
  WIN32_FIND_DATAW found{};
  const HANDLE find = ::FindFirstFileW(place.full().c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) {
    return false;
  }
  // A file that is being written, or was left unfinished, is not there yet.
  bool there = false;
  do {
    there = !IsUnfinishedFileName(Utf8FromWide(found.cFileName));
  } while (!there && ::FindNextFileW(find, &found) != 0);
  ::FindClose(find);
  return there;
}

// The system's file search answers every question on its own.
struct FolderLookup::State {};

FolderLookup::FolderLookup() = default;

FolderLookup::~FolderLookup() = default;

bool FolderLookup::PathExistsBelow(std::string_view root, std::string_view path) {
  return kelvrane::PathExistsBelow(root, path);
}

}  // namespace kelvrane
