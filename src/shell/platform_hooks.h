// The window services the lower layers call (message box, folder browser, shell open, event
// pump), served by Qt.
#pragma once

#include <QFontMetrics>
#include <QMessageBox>
#include <memory>
#include <string>

#include "base/platform.h"

namespace kelvrane::shell {

// Message boxes, the folder dialog and the desktop's "open" through Qt.
WindowHooks QtWindowHooks();

// The box that ShowMessage shows: the classic message style's buttons and icon, the caption
// (default "信息："), and at least as wide as the caption needs.
std::unique_ptr<QMessageBox> MakeMessageBox(const Text& message, int style, const Text& caption);
// The least width of a message box whose title bar shows `caption` whole.
int MessageBoxMinimumWidth(const QString& caption, const QFontMetrics& metrics);

// Hooks for driving the program from a test: messages and openings are appended as lines to
// `logPath` instead of being shown, and the message box answers OK at once.
WindowHooks LoggingWindowHooks(const std::string& logPath);

// The log path of the test mode (the environment variable KELVRANE_TEST_LOG), or empty.
std::string TestLogPath();
// Appends one line to the test log when the test mode is on.
void TestLog(const std::string& line);

}  // namespace kelvrane::shell
