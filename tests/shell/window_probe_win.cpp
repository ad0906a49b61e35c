// Checks the running window program on a real Windows desktop (wine on Xvfb in ./test): finds
// its main window by title, compares the title and the client area's size with the form's,
// saves a picture of the window and closes it.
//   shell_window_probe PICTURE.png REPORT.txt     (exit 0 when every check holds)
#include <windows.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <QThread>
#include <cstdio>
#include <fstream>
#include <string>

#include "shell/main_window.h"

using namespace kelvrane::shell;

namespace {

// The program makes its window before its start-up checks and shows it after them.
HWND WaitForWindow(const std::wstring& title, int seconds) {
  for (int i = 0; i < seconds * 10; ++i) {
    const HWND window = ::FindWindowW(nullptr, title.c_str());
    if (window != nullptr && ::IsWindowVisible(window)) {
      return window;
    }
    QThread::msleep(100);
  }
  return nullptr;
}

std::wstring TitleOf(HWND window) {
  std::wstring title(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  title.resize(static_cast<std::size_t>(
      ::GetWindowTextW(window, title.data(), static_cast<int>(title.size()))));
  return title;
}

// A picture of one colour is a window that never painted.
bool HasDrawing(const QImage& image) {
  const QRgb first = image.pixel(0, 0);
  for (int y = 0; y < image.height(); y += 7) {
    for (int x = 0; x < image.width(); x += 7) {
      if (image.pixel(x, y) != first) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PICTURE.png REPORT.txt\n", argv[0]);
    return 2;
  }
  QGuiApplication app(argc, argv);
  std::ofstream report(argv[2]);
  bool ok = true;
  auto check = [&](bool holds, const std::string& what) {
    report << (holds ? "ok    " : "FAIL  ") << what << "\n";
    ok = ok && holds;
  };

  const std::wstring title = MainWindowTitle().toStdWString();
  const HWND window = WaitForWindow(title, 90);
  check(window != nullptr, "a window with the main window's title is on screen");
  if (window == nullptr) {
    return 1;
  }
  check(TitleOf(window) == title, "its title is the main window title");
  RECT client{};
  ::GetClientRect(window, &client);
  check(client.right - client.left == kClientWidth && client.bottom - client.top == kClientHeight,
        "its client area is " + std::to_string(kClientWidth) + " x " +
            std::to_string(kClientHeight) + " (found " + std::to_string(client.right) + " x " +
            std::to_string(client.bottom) + ")");

  QThread::msleep(1500);  // let it paint
  const QPixmap picture =
      QGuiApplication::primaryScreen()->grabWindow(reinterpret_cast<WId>(window));
  check(!picture.isNull() && HasDrawing(picture.toImage()), "the window shows a drawing");
  check(picture.save(QString::fromLocal8Bit(argv[1])), "the picture was saved");

  ::PostMessageW(window, WM_CLOSE, 0, 0);
  return ok ? 0 : 1;
}
