// The working folder and the per-user data folder on Windows.
#include <windows.h>
// windows.h first: shlobj.h needs its types.
#include <shlobj.h>

#include <cwchar>
#include <memory>
#include <string>

#include "base/data_folders.h"
#include "base/wide_text.h"

namespace kelvrane {

namespace {

struct TaskMemoryFree {
  void operator()(wchar_t* memory) const { ::CoTaskMemFree(memory); }
};

// Creates every missing folder of an absolute path.
void MakeFoldersOnTheWay(const std::wstring& folder) {
  for (std::size_t at = folder.find_first_of(L"\\/", 3); at != std::wstring::npos;
       at = folder.find_first_of(L"\\/", at + 1)) {
    ::CreateDirectoryW(folder.substr(0, at).c_str(), nullptr);
  }
  ::CreateDirectoryW(folder.c_str(), nullptr);
}

}  // namespace

Text WorkingFolder() {
  const DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) {
    return {};
  }
  std::wstring folder(needed, L'\0');
  const DWORD size = ::GetCurrentDirectoryW(needed, folder.data());
  if (size == 0 || size >= needed) {
    return {};
  }
  folder.resize(size);
  return GbkFromWide(folder);
}

Text WindowsFolder() {
  // The per-user local application data folder: the system's Windows folder is not writable
  // without administrator rights.
  std::wstring base;
  if (const wchar_t* local = ::_wgetenv(L"LOCALAPPDATA"); local != nullptr && local[0] != L'\0') {
    base = local;
  } else {
    wchar_t* known = nullptr;
    if (::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known) == S_OK) {
      base = known;
    }
    const std::unique_ptr<wchar_t, TaskMemoryFree> release(known);
  }
  if (base.size() < 3 || base[1] != L':') {
    return {};
  }
  for (wchar_t& c : base) {
    c = c == L'/' ? L'\\' : c;
  }
  while (base.size() > 3 && (base.back() == L'\\' || base.back() == L'/')) {
    base.pop_back();
  }
  const std::wstring folder = base + L"\\Kelvrane";
  if (::GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
    MakeFoldersOnTheWay(folder);
  }
  return GbkFromWide(folder) + "\\";
}

}  // namespace kelvrane
