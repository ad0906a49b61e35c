#include "base/data_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/codepage.h"

namespace kelvrane {

namespace {

// Creates every missing folder of an absolute native path, like `mkdir -p`.
void MakeFoldersOnTheWay(const std::string& native, mode_t mode) {
  for (std::size_t slash = native.find('/', 1); slash != std::string::npos;
       slash = native.find('/', slash + 1)) {
    ::mkdir(native.substr(0, slash).c_str(), mode);
  }
  ::mkdir(native.c_str(), mode);
}

}  // namespace

Text WorkingFolder() {
  // Linux paths have no length limit of 260 bytes; the whole path is kept.
  std::vector<char> buffer(4096);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      return Utf8ToGbk(buffer.data());
    }
    if (errno != ERANGE || buffer.size() > (1u << 20)) {
      return {};
    }
    buffer.resize(buffer.size() * 2);
  }
}

Text WindowsFolder() {
  std::string base;
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome != nullptr && dataHome[0] == '/') {
    base = dataHome;  // a relative value is ignored, as the XDG rules ask
  } else {
    const char* home = std::getenv("HOME");
    std::string homeFolder = home != nullptr ? home : "";
    if (homeFolder.empty()) {
      std::vector<char> buffer(16384);
      passwd entry{};
      passwd* found = nullptr;
      if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
          found != nullptr && found->pw_dir != nullptr) {
        homeFolder = found->pw_dir;
      }
    }
    if (homeFolder.empty() || homeFolder[0] != '/') {
      return {};
    }
    base = homeFolder + "/.local/share";
  }
  while (base.size() > 1 && base.back() == '/') {
    base.pop_back();
  }
  const std::string folder = base + "/kelvrane";
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) {
    MakeFoldersOnTheWay(folder, 0700);
  }
  return Utf8ToGbk(folder) + "\\";
}

}  // namespace kelvrane
