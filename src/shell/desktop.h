// What differs between the desktops the window program runs on: whether there is a screen,
// handing a file or an address to the desktop, and leaving the process at its end.
#pragma once

#include <QStringList>

#include "base/types.h"

namespace kelvrane::shell {

// True when there is a screen to open the window on (or a platform that needs none).
bool DisplayAvailable();

// The save folder at start for a program started in `working`. On Linux the working folder, or
// the home folder when it is an archiver's temporary folder ("Rar$" in its path), which goes
// away when the archiver closes. On Windows the working folder unless UnfitStartFolder judges it
// no place for downloads; then the Kelvrane folder in the seller's Pictures folder (图片),
// made when it is missing, and empty when there is no Pictures folder.
Text StartSaveFolder(const Text& working);

// The names, in each language, of the platform's Chinese interface font: Microsoft YaHei
// (微软雅黑) on Windows, WenQuanYi Micro Hei (文泉驿微米黑) on Linux.
QStringList ChineseFontNames();

// Hands a path of this computer or an address with a scheme ("http://", "tencent://") to the
// program the desktop has for it. False when the desktop has none or refused; called on the
// window thread.
bool OpenOnDesktop(const Text& target);

// Leaves the process with `code` after flushing the standard streams, without running the
// destructors of objects that detached workers may still be using.
[[noreturn]] void LeaveProcess(int code);

}  // namespace kelvrane::shell
