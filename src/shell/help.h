// The help page the program carries.
#pragma once

#include "base/types.h"

namespace kelvrane::shell {

// The help page as carried in the program (UTF-8 HTML).
Bytes HelpContent();
// The data folder's "qvbo_help.html".
Text HelpPath();
// Writes the help page when it is missing (never replaces one) and opens it.
void OpenHelp();

}  // namespace kelvrane::shell
