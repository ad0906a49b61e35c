// Makes the pictures of the help page's walk-through, which the README shows too: runs the
// window on the X server of xvfb-run and takes it as it looks with an address pasted, then
// after a harvest from a mock marketplace on 127.0.0.1.
//   xvfb-run -s "-screen 0 1094x706x24" build/tests/shell/shell_screenshot_tool src/shell/resources
// writes help_start.png and help_harvest.png into the folder.
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/codepage.h"
#include "base/text.h"
#include "shell/app.h"
#include "shell/main_window.h"
#include "shell/platform_hooks.h"
#include "support/mock_marketplace.h"
#include "support/test_environment.h"

using namespace kelvrane;
using namespace kelvrane::shell;

namespace {

std::string Page(const char* name, const std::string& base) {
  std::ifstream file(std::filesystem::path(KELVRANE_JOBS_FIXTURES) / name, std::ios::binary);
  std::ostringstream all;
  all << file.rdbuf();
  return TextReplace(TextReplace(all.str(), "{{BASE}}", base), "{{LINK}}", "");
}

void WaitFor(const std::function<bool()>& done, int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < milliseconds) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(10);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER (under xvfb-run)\n", argv[0]);
    return 2;
  }
  const std::filesystem::path output = std::filesystem::absolute(argv[1]);
  const std::string root = test::IsolateTestEnvironment();
  QApplication app(argc, argv);
  UseProgramFont();
  InstallWindowHooks(LoggingWindowHooks(root + "/calls.log"));

  test::MockMarketplace shop;
  const std::string base = shop.Base();
  shop.Serve("/item.htm?id=123&ns=1", Page("taobao_item.html", base));
  shop.Serve("/desc/tb.js", Page("taobao_desc.js", base));
  shop.Serve("/css/item.css", Page("item.css", base), 200, "text/css");
  for (const char* picture :
       {"/img/main1.jpg", "/img/main2.jpg", "/img/icon.png", "/img/bg.jpg", "/d/a.jpg", "/d/b.gif",
        "/d/c.png", "/s/x1.png", "/s/x2.jpg", "/s/x3.gif", "/s/font.woff"}) {
    shop.ServePicture(picture);
  }

  static WindowState state;
  MainWindow::Options options;
  static MainWindow window(state, options);
  const std::string saveFolder = test::MakeTempFolder("pics");
  state.SetText(TextControl::编辑框2, Utf8ToGbk(saveFolder));
  // The address a seller would paste; the harvest then fetches the same item from the mock.
  state.SetText(TextControl::编辑框4, "http://item.taobao.com/item.htm?id=123");
  window.move(16, 16);
  window.show();
  WaitFor([] { return window.isVisible(); }, 2000);
  WaitFor([] { return false; }, 500);  // let the window paint
  bool saved = window.grab().save(QString::fromStdString((output / "help_start.png").string()));

  state.SetText(TextControl::编辑框4, Utf8ToGbk(shop.Url("/item.htm?id=123&ns=1")));
  window.OnDownload();
  WaitFor([] { return !state.ButtonEnabled(); }, 5000);
  WaitFor([] { return state.ButtonEnabled(); }, 60000);
  WaitFor([] { return false; }, 800);  // let the last writes paint
  saved =
      window.grab().save(QString::fromStdString((output / "help_harvest.png").string())) && saved;
  std::fflush(stdout);
  std::quick_exit(saved ? 0 : 1);
}
