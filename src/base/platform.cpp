#include "base/platform.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/codepage.h"

namespace kelvrane {

namespace {

// The hooks that the window program installs; read by any thread, so they are swapped whole.
std::mutex hooksMutex;
std::shared_ptr<const WindowHooks> installedHooks;

std::shared_ptr<const WindowHooks> CurrentHooks() {
  const std::lock_guard<std::mutex> lock(hooksMutex);
  return installedHooks;
}

}  // namespace

void InstallWindowHooks(WindowHooks hooks) {
  auto shared = std::make_shared<const WindowHooks>(std::move(hooks));
  const std::lock_guard<std::mutex> lock(hooksMutex);
  installedHooks = std::move(shared);
}

int ShowMessage(const Text& message, int style, const Text& caption) {
  const auto hooks = CurrentHooks();
  if (hooks && hooks->showMessage) {
    return hooks->showMessage(message, style, caption);
  }
  // Without a window the message goes to stderr on one line; the answer is OK.
  std::string line = GbkToUtf8(message);
  for (char& c : line) {
    if (c == '\r' || c == '\n') {
      c = ' ';
    }
  }
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  return 0;
}

Text PickFolder(const Text& title, const Text& startFolder) {
  const auto hooks = CurrentHooks();
  if (hooks && hooks->pickFolder) {
    return hooks->pickFolder(title, startFolder);
  }
  return {};
}

bool ShellOpen(const Text& path) {
  const auto hooks = CurrentHooks();
  if (hooks && hooks->shellOpen) {
    return hooks->shellOpen(path);
  }
  return false;
}

void PumpEvents() {
  const auto hooks = CurrentHooks();
  if (hooks && hooks->pumpEvents) {
    hooks->pumpEvents();
  }
}

bool StartWorker(std::function<void()> routine) {
  if (!routine) {
    return false;
  }
  try {
    std::thread worker([routine = std::move(routine)]() {
      // An exception that leaves a worker would end the whole program; it is reported on
      // stderr and the worker ends.
      try {
        routine();
      } catch (const std::exception& error) {
        std::fprintf(stderr, "kelvrane: a worker ended with an error: %s\n", error.what());
      } catch (...) {
        std::fprintf(stderr, "kelvrane: a worker ended with an error\n");
      }
    });
    worker.detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace kelvrane
