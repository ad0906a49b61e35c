// The help page the program carries, and the update check at start.
#pragma once

#include "base/types.h"
#include "shell/shell_settings.h"

namespace kelvrane::shell {

// The help page as carried in the program (UTF-8 HTML).
Bytes HelpContent();
// The data folder's "qvbo_help.html".
Text HelpPath();
// Writes the help page when it is missing (never replaces one) and opens it.
void OpenHelp();

// Fetches the version file; when it names a version above this one, says "请下载最新版本" and
// opens the download page. Returns whether it did.
bool CheckForUpdate(const ShellSettings& settings);

}  // namespace kelvrane::shell
