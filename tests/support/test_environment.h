// Keeps tests away from the user's files and the network's proxies.
#pragma once

#include <string>

namespace kelvrane::test {

// Points HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR at a fresh temporary folder and unsets the
// proxy variables. Returns the folder.
std::string IsolateTestEnvironment();

// A fresh empty folder under the test environment's temporary folder.
std::string MakeTempFolder(const std::string& hint = "t");

}  // namespace kelvrane::test
