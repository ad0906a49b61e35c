// The save folder at start, where the platform's own rule does not suffice: on Windows, a
// folder a seller finds again in place of one that goes away or takes no files.
#pragma once

#include "base/types.h"

namespace kelvrane::shell {

// The Windows folders that a start folder is measured against.
struct StartPlaces {
  Text programFolder;    // the folder of the running program
  Text temporaryFolder;  // the user's temporary folder
};

// Whether a start folder is no place for a seller's downloads on Windows: the program's own
// folder or one inside it (removing the program removes it, and the downloads among the DLLs
// with it), a temporary folder, where archivers unpack a program to run it (removed when the
// archiver closes), an archiver's folder elsewhere ("Rar$" in its path), or a drive root, where
// a standard user may not create files. Paths compare as Windows does: "\" and "/" alike,
// doubled and trailing separators ignored, letters of either case the same. An empty folder is
// not judged.
bool UnfitStartFolder(const Text& folder, const StartPlaces& places);

}  // namespace kelvrane::shell
