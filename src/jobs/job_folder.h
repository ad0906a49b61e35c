// The name of a harvest job's folder below the save folder.
#pragma once

#include <string_view>

#include "base/clock.h"
#include "base/types.h"

namespace kelvrane {

// "\\" + the item id + "_Vantoq" when the address holds "id=", else "\\" + the date and time
// of `now` without leading zeros + "_Vantoq". The item id is what follows the first "id=" up
// to the next "&"; a "\\" or "/" in it becomes "_" so the folder stays below the save folder,
// and it is made fit for the file system with the suffix (FitFileName).
Text JobFolderName(std::string_view address, const Moment& now);

}  // namespace kelvrane
