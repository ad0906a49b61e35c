#include "shell/app.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QSystemTrayIcon>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "base/codepage.h"
#include "base/data_folders.h"
#include "base/platform.h"
#include "base/text.h"
#include "jobs/window_state.h"
#include "shell/artwork.h"
#include "shell/desktop.h"
#include "shell/help.h"
#include "shell/main_window.h"
#include "shell/missing_qt_texts.h"
#include "shell/platform_hooks.h"
#include "shell/program_font.h"
#include "shell/single_instance.h"
#include "shell/update_check.h"
#include "web/web_client.h"

namespace kelvrane::shell {

namespace {

// The program-wide web client: created before the window, released by the exit routine.
std::unique_ptr<WebClient>& TheWebClient() {
  static std::unique_ptr<WebClient> client;
  return client;
}

void ReleaseWebClient() {
  if (auto& client = TheWebClient()) {
    client->Release();
    client.reset();
  }
}

// Runs the exit routine, then leaves the process without running the destructors of objects
// that detached workers may still be using (the window state, the fetch set-up).
[[noreturn]] void EndProcess(int code) {
  ReleaseWebClient();
  LeaveProcess(code);
}

bool HasArgument(int argc, char** argv, const char* wanted) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == wanted) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool InstallQtTranslations(QCoreApplication& app) {
  // What Qt's translation lacks is there whether or not the translation is installed.
  auto missing = std::make_unique<MissingQtTexts>();
  missing->setParent(&app);
  QCoreApplication::installTranslator(missing.release());
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return false;
  }
  translator->setParent(&app);  // the application owns it from here on
  return QCoreApplication::installTranslator(translator.release());
}

void UseProgramFont() {
  const QString family = ProgramFontFamily();
  if (!family.isEmpty()) {
    QFont font(family);
    font.setPointSize(9);
    QApplication::setFont(font);
  }
}

Text DefaultSaveFolder() {
  return StartSaveFolder(WorkingFolder());
}

int RunProgram(int argc, char** argv) {
  if (!DisplayAvailable() && !HasArgument(argc, argv, "-platform")) {
    std::fprintf(stderr,
                 "kelvrane: no display to open the window on (DISPLAY is not set); start it "
                 "under a virtual screen with `xvfb-run ./run`, or download without a window "
                 "with kelvrane-cli (see kelvrane-cli --help).\n");
    return 1;
  }

  // The platform's own start-up.
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Kelvrane"));
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setWindowIcon(ProgramIcon());
  UseProgramFont();
  InstallQtTranslations(app);

  MainWindow::Options options;
  // The web client only talks to the maker's server, which the window waits for.
  TheWebClient() = std::make_unique<WebClient>(options.settings.makerServerLimits);

  const std::string testLog = TestLogPath();
  InstallWindowHooks(testLog.empty() ? QtWindowHooks() : LoggingWindowHooks(testLog));

  // Workers are never joined, so the state and the window outlive the event loop.
  static WindowState state;
  options.webClient = TheWebClient().get();
  static MainWindow window(state, options);

  // Creation handler: one copy per user.
  static SingleInstance guard(MainWindowTitle());
  if (guard.SignalRunningCopy()) {
    ShowMessage(Gbk("请不要重复打开《Kelvrane》！"), 0, Gbk("Morvel提醒您："));
    EndProcess(0);
  }
  guard.Listen(window);
  QObject::connect(&guard, &SingleInstance::showRequested, &window, [] {
    window.BringForward();
    TestLog("raise");
  });

  StartUpdateCheck(window.settings());
  state.SetText(TextControl::编辑框2, DefaultSaveFolder());

  static QSystemTrayIcon tray(ProgramIcon(), &window);
  tray.setToolTip(QStringLiteral("Kelvrane"));
  QObject::connect(&window, &MainWindow::batchProgressChanged, &tray, [](const QString& progress) {
    tray.setToolTip(progress.isEmpty() ? QStringLiteral("Kelvrane")
                                       : QStringLiteral("Kelvrane ") + progress);
  });
  QObject::connect(&tray, &QSystemTrayIcon::activated, &window,
                   [](QSystemTrayIcon::ActivationReason reason) {
                     switch (reason) {
                       case QSystemTrayIcon::Trigger:
                         window.OnTray(kTrayClick);
                         break;
                       case QSystemTrayIcon::DoubleClick:
                         window.OnTray(kTrayDoubleClick);
                         break;
                       case QSystemTrayIcon::Context:
                         window.OnTray(kTrayMenu);
                         break;
                       default:
                         break;
                     }
                   });
  // Without a notification area (a bare X server, the offscreen platform) there is no icon.
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    tray.show();
  }

  window.Centre();
  window.show();
  TestLog("ready");

  QApplication::exec();
  tray.hide();
  EndProcess(0);
}

}  // namespace kelvrane::shell
