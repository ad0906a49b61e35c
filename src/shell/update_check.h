// The update check at start.
#pragma once

#include <functional>

#include "base/types.h"
#include "shell/shell_settings.h"

namespace kelvrane::shell {

// The text of the version file, fetched within the maker's server limits (at most 64 bytes,
// 5 seconds in all) with no cookie and no redirect from https to http (FetchMakerFile); empty
// when the fetch failed or the answer was longer than that. Runs on any thread.
Text FetchNewestVersion(const ShellSettings& settings);

// When `newest` names a version above this one, says "请下载最新版本" and opens the download
// page over https (an http page without a port of its own is asked for over https). Returns whether
// it did. Runs on the window thread.
bool AnnounceNewerVersion(const ShellSettings& settings, const Text& newest);

// Both in turn, on the calling thread.
bool CheckForUpdate(const ShellSettings& settings);

// Fetches the version file on a worker thread of its own, so that the window appears and stays
// responsive whatever the server does; the announcement, and then `finished` with whether there
// was one, follow on the window thread once the fetch has ended. False when no worker could be
// started (nothing is announced then).
bool StartUpdateCheck(const ShellSettings& settings,
                      std::function<void(bool announced)> finished = {});

}  // namespace kelvrane::shell
