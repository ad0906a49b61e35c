/*
 * Gives the test process a temporary folder of its own and points its environment there. Root()
 * holds that folder's path: the first IsolateTestEnvironment() fills it and later calls return it
 * unchanged, so MakeTempFolder() can call it each time and stay inside the same root.
 * EnvironmentChange sets one variable for as long as the object lives and then puts the old state
 * back.
 */
#include "support/test_environment.h"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

#include "support/system.h"

namespace kelvrane::test {

namespace {

namespace fs = std::filesystem;

std::string& Root() {
  static std::string root;
  return root;
}

// A new folder `prefix` + six random letters, made by this call alone.
std::string MakeUniqueFolder(const std::string& prefix) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 random{std::random_device{}()};
  // sizeof counts the closing NUL, so the last index for the 36 characters is 37 - 2 = 35.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof(kLetters) - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix;
    for (int i = 0; i < 6; ++i) {
      name += kLetters[pick(random)];
    }
    std::error_code error;
    // create_directory gives false for a folder that is already there, so a name in use leads to
    // another attempt.
    if (fs::create_directory(name, error)) {
      fs::permissions(name, fs::perms::owner_all, fs::perm_options::replace, error);
      return name;
    }
  }
  throw std::runtime_error("cannot make a temporary folder under " + prefix);
}

}  // namespace

std::string IsolateTestEnvironment() {
  if (!Root().empty()) {
    return Root();
  }
  const std::string root =
      MakeUniqueFolder((fs::temp_directory_path() / "kelvrane-test-").generic_string());
  Root() = root;
  for (const char* folder : {"home", "data", "runtime", "local"}) {
    fs::create_directories(fs::path(root) / folder);
  }
  fs::permissions(fs::path(root) / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  SetEnv("HOME", (root + "/home").c_str());
  SetEnv("XDG_DATA_HOME", (root + "/data").c_str());
  SetEnv("XDG_RUNTIME_DIR", (root + "/runtime").c_str());
  // The per-user data folder on Windows.
  SetEnv("LOCALAPPDATA", (fs::path(root) / "local").string().c_str());
  for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy",
                           "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
    SetEnv(name, nullptr);
  }
  return root;
}

std::string MakeTempFolder(const std::string& hint) {
  return MakeUniqueFolder(IsolateTestEnvironment() + "/" + hint + "-");
}

fs::path PathFromUtf8(std::string_view utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const fs::path& path) {
  const std::u8string utf8 = path.generic_u8string();
  return std::string(utf8.begin(), utf8.end());
}

std::string FileLink(const std::string& absolutePath) {
  std::string path = absolutePath;
  for (char& c : path) {
    if (c == '\\') {
      c = '/';
    }
  }
  return (path.starts_with("/") ? "file://" : "file:///") + path;
}

// The name is kept as a pointer, so it has to outlive the object.
EnvironmentChange::EnvironmentChange(const char* name, const char* value) : name_(name) {
  const char* old = std::getenv(name);
  // had_ keeps an unset variable apart from one with a value, so that the destructor can remove it
  // again.
  had_ = old != nullptr;
  if (had_) {
    // Taken before SetEnv(), which may make the pointer from getenv invalid.
    old_ = old;
  }
  SetEnv(name, value);
}

EnvironmentChange::~EnvironmentChange() {
  SetEnv(name_, had_ ? old_.c_str() : nullptr);
}

}  // namespace kelvrane::test
