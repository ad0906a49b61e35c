// Keeps tests away from the user's files and the network's proxies.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kelvrane::test {

// Points HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR at a fresh temporary folder and unsets the
// proxy variables. Returns the folder.
std::string IsolateTestEnvironment();

// A fresh empty folder under the test environment's temporary folder.
std::string MakeTempFolder(const std::string& hint = "t");

// Paths from and to UTF-8 (the latter with "/" separators), the same on every system: a narrow
// path on Windows is read in the ANSI code page.
std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string Utf8Of(const std::filesystem::path& path);

// The link to a local file or folder by its absolute path (UTF-8, already percent-encoded where
// needed): "file:///folder/name" on Linux, "file:///C:/folder/name" on Windows.
std::string FileLink(const std::string& absolutePath);

}  // namespace kelvrane::test
