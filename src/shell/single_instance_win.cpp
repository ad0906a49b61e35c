// The single-copy guard in its Windows form: a named event whose name is the window title, and
// the registry value "temp" directly under HKEY_CURRENT_USER holding the first copy's window
// handle. A later copy finds the event, restores and activates the window that the value
// names, and ends.
#include <windows.h>

#include <QWidget>
#include <cstdint>
#include <string>

#include "shell/single_instance.h"

namespace kelvrane::shell {

namespace {

constexpr const wchar_t* kHandleValue = L"temp";

// The window handle value; 0 when it is missing or unreadable. Window handles fit in 32 bits,
// also in a 64-bit program.
DWORD ReadHandleValue() {
  DWORD value = 0;
  DWORD size = sizeof value;
  if (::RegGetValueW(HKEY_CURRENT_USER, nullptr, kHandleValue, RRF_RT_REG_DWORD, nullptr, &value,
                     &size) != ERROR_SUCCESS) {
    return 0;
  }
  return value;
}

void WriteHandleValue(DWORD value) {
  ::RegSetValueExW(HKEY_CURRENT_USER, kHandleValue, 0, REG_DWORD,
                   reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// Brings a window forward: restored when minimised or hidden, then activated. Handle 0, or
// one that names no window any more, does nothing.
void RestoreWindow(DWORD value) {
  const HWND window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(value));
  if (window == nullptr || !::IsWindow(window)) {
    return;
  }
  ::ShowWindow(window, ::IsIconic(window) || !::IsWindowVisible(window) ? SW_RESTORE : SW_SHOW);
  ::SetForegroundWindow(window);
}

}  // namespace

// The event of the first copy: held until the process ends.
struct SingleInstance::Guard {
  HANDLE event = nullptr;
  Guard() = default;
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;
  ~Guard() {
    if (event != nullptr) {
      ::CloseHandle(event);
    }
  }
};

QString SingleInstanceName(const QString& windowTitle) {
  return QStringLiteral("Local\\") + windowTitle;
}

SingleInstance::SingleInstance(const QString& windowTitle, QObject* parent)
    : QObject(parent), name_(SingleInstanceName(windowTitle)), guard_(std::make_unique<Guard>()) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::SignalRunningCopy() {
  const std::wstring name = name_.toStdWString();
  const HANDLE running = ::OpenEventW(EVENT_ALL_ACCESS, FALSE, name.c_str());
  if (running == nullptr) {
    return false;
  }
  ::CloseHandle(running);
  RestoreWindow(ReadHandleValue());
  return true;
}

bool SingleInstance::Listen(QWidget& window) {
  const std::wstring name = name_.toStdWString();
  // Automatic reset, not signalled: only its existence counts.
  guard_->event = ::CreateEventW(nullptr, FALSE, FALSE, name.c_str());
  // winId() makes the window's system window if it has none yet.
  WriteHandleValue(static_cast<DWORD>(static_cast<std::uintptr_t>(window.winId())));
  return guard_->event != nullptr;
}

}  // namespace kelvrane::shell
