// Window and thread services. The window ones are hooks that the window program installs,
// so that nothing below the window layer depends on a GUI toolkit.
#pragma once

#include <functional>
#include <string_view>

#include "base/types.h"

namespace kelvrane {

struct WindowHooks {
  // message, style, caption (empty = default caption); returns the button code.
  std::function<int(const Text&, int, const Text&)> showMessage;
  // title, the folder it opens in (may be empty); returns the chosen folder or empty.
  std::function<Text(const Text&, const Text&)> pickFolder;
  // false when the desktop has nothing to open the path or address with.
  std::function<bool(const Text&)> shellOpen;
  std::function<void()> pumpEvents;
};

// Installed once by the window program before any worker starts.
void InstallWindowHooks(WindowHooks hooks);

int ShowMessage(const Text& message, int style = 0, const Text& caption = {});
Text PickFolder(const Text& title, const Text& startFolder = {});
// Opens a path or address with the desktop; false when nothing could open it.
bool ShellOpen(const Text& path);
void PumpEvents();

// Runs `routine` on a new detached thread; true when the thread was started.
bool StartWorker(std::function<void()> routine);

}  // namespace kelvrane
