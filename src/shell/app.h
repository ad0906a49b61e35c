// The program entry: start-up in order, the event loop, and the exit.
#pragma once

#include "base/types.h"

class QCoreApplication;

namespace kelvrane::shell {

// Runs the window program; returns the exit code when it returns at all (the normal end
// leaves the process without running destructors that running workers might still use).
int RunProgram(int argc, char** argv);

// The save folder at start: StartSaveFolder of the working folder.
Text DefaultSaveFolder();

// The program's Chinese font for every widget, when it is installed.
void UseProgramFont();

// Loads Qt's own Chinese texts (buttons, edit menus, dialogs) from Qt's translations folder.
// False when they are not installed.
bool InstallQtTranslations(QCoreApplication& app);

}  // namespace kelvrane::shell
