// Shared pieces of the window tests: a main that runs one Qt Test class on the offscreen
// platform inside the isolated test environment, window hooks that record what the program
// would show or open, and the main window as the tests open it.
#pragma once

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QString>
#include <QtTest>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/codepage.h"
#include "base/platform.h"
#include "shell/main_window.h"
#include "support/test_environment.h"
// The window state names its controls in Chinese, which moc cannot parse.
#ifndef Q_MOC_RUN
#include "jobs/window_state.h"
#endif

namespace kelvrane::test {

// What the window services were asked to do, in UTF-8.
struct RecordedCalls {
  std::mutex mutex;
  std::vector<std::string> messages;  // "caption|message"
  std::vector<std::string> opened;
  std::string folderToPick;  // what the folder browser answers
  std::vector<std::string> pickTitles;
  std::vector<std::string> pickStarts;  // the folder each browser opened in
  bool desktopOpens = true;             // what the desktop answers to an opening
  int messageAnswer = 0;                // the button a message box answers (0: OK, 5: yes)

  std::vector<std::string> Messages() {
    std::lock_guard lock(mutex);
    return messages;
  }
  std::vector<std::string> Opened() {
    std::lock_guard lock(mutex);
    return opened;
  }
};

// Installs hooks that record into a fresh RecordedCalls and returns it.
inline std::shared_ptr<RecordedCalls> RecordWindowCalls() {
  auto calls = std::make_shared<RecordedCalls>();
  WindowHooks hooks;
  hooks.showMessage = [calls](const Text& message, int, const Text& caption) {
    std::lock_guard lock(calls->mutex);
    calls->messages.push_back(GbkToUtf8(caption.empty() ? Gbk("信息：") : caption) + "|" +
                              GbkToUtf8(message));
    return calls->messageAnswer;
  };
  hooks.pickFolder = [calls](const Text& title, const Text& start) {
    std::lock_guard lock(calls->mutex);
    calls->pickTitles.push_back(GbkToUtf8(title));
    calls->pickStarts.push_back(GbkToUtf8(start));
    return Utf8ToGbk(calls->folderToPick);
  };
  hooks.shellOpen = [calls](const Text& target) {
    std::lock_guard lock(calls->mutex);
    calls->opened.push_back(GbkToUtf8(target));
    return calls->desktopOpens;
  };
  hooks.pumpEvents = [] { QCoreApplication::processEvents(); };
  InstallWindowHooks(std::move(hooks));
  return calls;
}

inline QString Q(const std::string& utf8) {
  return QString::fromStdString(utf8);
}

// The main window over a fresh WindowState, shown, with the window calls recorded: a test class
// derives from it as well as from QObject and opens the window in init().
class WindowUnderTest {
 protected:
  // False when the window never became exposed.
  [[nodiscard]] bool OpenWindow(const shell::MainWindow::Options& options) {
    calls_ = RecordWindowCalls();
    state_ = std::make_unique<WindowState>();
    window_ = std::make_unique<shell::MainWindow>(*state_, options);
    window_->show();
    return QTest::qWaitForWindowExposed(window_.get());
  }
  void CloseWindow() {
    window_.reset();
    state_.reset();
  }
  // The control named `name` (UTF-8), or null.
  template <class T = QWidget>
  T* Control(const char* name) const {
    return window_->findChild<T*>(QString::fromUtf8(name));
  }
  // The pop-up menu's item with the caption `caption` (UTF-8), or null.
  QAction* MenuItem(const std::string& caption) const {
    for (QAction* action : window_->popupMenu()->actions()) {
      if (!action->isSeparator() && action->text() == QString::fromStdString(caption)) {
        return action;
      }
    }
    return nullptr;
  }

  std::unique_ptr<WindowState> state_;
  std::unique_ptr<shell::MainWindow> window_;
  std::shared_ptr<RecordedCalls> calls_;
};

}  // namespace kelvrane::test

// main() of a window test program: the offscreen platform is chosen before the application
// object exists, so that listing the tests needs no display either.
#define KELVRANE_QTEST_MAIN(TestClass)                                 \
  int main(int argc, char** argv) {                                    \
    qputenv("QT_QPA_PLATFORM", "offscreen");                           \
    const std::string root = kelvrane::test::IsolateTestEnvironment(); \
    QApplication app(argc, argv);                                      \
    TestClass test;                                                    \
    const int result = QTest::qExec(&test, argc, argv);                \
    std::error_code ignored;                                           \
    std::filesystem::remove_all(root, ignored);                        \
    return result;                                                     \
  }
