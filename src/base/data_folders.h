// The program's folders on this computer: the one it was started from and the per-user data
// folder.
#pragma once

#include "base/types.h"

namespace kelvrane {

// The current working folder as a GBK path; empty when it cannot be told.
Text WorkingFolder();
// The per-user data folder ($XDG_DATA_HOME/kelvrane), created on first use, ending in "\\".
Text WindowsFolder();

}  // namespace kelvrane
