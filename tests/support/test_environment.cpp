#include "support/test_environment.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace kelvrane::test {

namespace {
std::string& Root() {
  static std::string root;
  return root;
}
}  // namespace

std::string IsolateTestEnvironment() {
  if (!Root().empty())
    return Root();
  std::string pattern = (std::filesystem::temp_directory_path() / "kelvrane-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("mkdtemp failed");
  Root() = pattern;
  namespace fs = std::filesystem;
  fs::create_directories(fs::path(pattern) / "home");
  fs::create_directories(fs::path(pattern) / "data");
  fs::create_directories(fs::path(pattern) / "runtime");
  fs::permissions(fs::path(pattern) / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  ::setenv("HOME", (fs::path(pattern) / "home").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (fs::path(pattern) / "data").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (fs::path(pattern) / "runtime").c_str(), 1);
  for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy",
                           "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
    ::unsetenv(name);
  }
  return pattern;
}

std::string MakeTempFolder(const std::string& hint) {
  std::string pattern = IsolateTestEnvironment() + "/" + hint + "-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("mkdtemp failed");
  return pattern;
}

}  // namespace kelvrane::test
