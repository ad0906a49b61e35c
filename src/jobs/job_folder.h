// The name of a harvest job's folder below the save folder.
#pragma once

#include <mutex>
#include <set>
#include <string_view>

#include "base/clock.h"
#include "base/types.h"
#include "pages/item_address.h"

namespace kelvrane {

// "\\" + the item id + "_Vantoq" when the address names one (ItemAddress::itemId); a "\\" or
// "/" in it becomes "_" so the folder stays below the save folder, and it is made fit for the
// file system with the suffix (FitFileName). Else "\\" + the date and time of `now` without
// leading zeros + "_Vantoq".
Text JobFolderName(const ItemAddress& item, const Moment& now);
// The same for an address read with the build's hosts.
Text JobFolderName(std::string_view address, const Moment& now);

// The job folders that the jobs of one run (one kelvrane-cli run, one window session) took, so
// that no two of them share a folder by accident. Jobs on several threads may take names.
class RunJobFolders {
 public:
  // The job folder name of `item` at `now` (JobFolderName). A name by date and time that an
  // earlier job of the run took gets "-2", "-3" and so on after the date and time, the first
  // that no job of the run took. A name by item or offer id stays the item's whichever job
  // takes it, so that a later job (or run) on the same address goes on in the same folder.
  Text Take(const ItemAddress& item, const Moment& now);
  // The same for an address read with the build's hosts.
  Text Take(std::string_view address, const Moment& now);

 private:
  std::mutex mutex_;
  std::set<Text, std::less<>> taken_;
};

}  // namespace kelvrane
