// The update check at start.
#pragma once

#include "shell/shell_settings.h"

namespace kelvrane::shell {

// Fetches the version file (under a wait cursor, within the maker's server limits); when it names a
// version above this one, says "请下载最新版本" and opens the download page. Returns whether it
// did.
bool CheckForUpdate(const ShellSettings& settings);

}  // namespace kelvrane::shell
