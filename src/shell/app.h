// The program entry: start-up in order, the event loop, and the exit.
#pragma once

namespace kelvrane::shell {

// Runs the window program; returns the exit code when it returns at all (the normal end
// leaves the process without running destructors that running workers might still use).
int RunProgram(int argc, char** argv);

// True when there is a screen to open the window on (or a platform that needs none).
bool DisplayAvailable();

}  // namespace kelvrane::shell
