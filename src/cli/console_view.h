// Prints what the jobs write into the window state, as the window would show it.
#pragma once

#include "jobs/window_state.h"

namespace kelvrane::cli {

// stdout: every text appended to 编辑框3 and 编辑框1, in UTF-8, as it is appended.
// stderr: each non-empty counter label (透明标签4), each progress value and each failure a job
// reports, on a line of its own.
void AttachConsoleView(WindowState& state);

}  // namespace kelvrane::cli
