// What differs between the desktops the window program runs on: whether there is a screen,
// handing a file or an address to the desktop, and leaving the process at its end.
#pragma once

#include "base/types.h"

namespace kelvrane::shell {

// True when there is a screen to open the window on (or a platform that needs none).
bool DisplayAvailable();

// The save folder at start when the program runs from an archiver's temporary folder: the home
// folder on Linux, "c:\\" on Windows.
Text SaveFolderOutsideArchive();

// Hands a path of this computer or an address with a scheme ("http://", "tencent://") to the
// program the desktop has for it. False when the desktop has none or refused; called on the
// window thread.
bool OpenOnDesktop(const Text& target);

// Leaves the process with `code` after flushing the standard streams, without running the
// destructors of objects that detached workers may still be using.
[[noreturn]] void LeaveProcess(int code);

}  // namespace kelvrane::shell
