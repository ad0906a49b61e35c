// The window services the lower layers call (message box, folder browser, shell open, event
// pump), served by Qt.
#pragma once

#include <string>

#include "base/platform.h"

namespace kelvrane::shell {

// Message boxes, the folder dialog and the desktop's "open" through Qt.
WindowHooks QtWindowHooks();

// Hooks for driving the program from a test: messages and openings are appended as lines to
// `logPath` instead of being shown, and the message box answers OK at once.
WindowHooks LoggingWindowHooks(const std::string& logPath);

// The log path of the test mode (the environment variable KELVRANE_TEST_LOG), or empty.
std::string TestLogPath();
// Appends one line to the test log when the test mode is on.
void TestLog(const std::string& line);

}  // namespace kelvrane::shell
