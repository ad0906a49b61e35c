// Makes the pictures of the help page's walk-through, which the README shows too: runs the
// window on the X server of xvfb-run and takes it as it looks with an address pasted, then
// after a harvest of a 淘宝 item. The item's addresses are the marketplace's own; a mock
// marketplace on 127.0.0.1 answers them as the proxy of every fetch.
//   xvfb-run -s "-screen 0 1094x706x24" build/tests/shell/shell_screenshot_tool
//       src/shell/resources [SAVE_FOLDER]
// writes help_start.png, help_harvest.png and help_failures.png (the list of a run again after
// two pictures went missing) into the folder. The harvest saves into
// SAVE_FOLDER (made when missing), by default a folder of the tool's own scratch space.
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
#include "support/system.h"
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
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s FOLDER [SAVE_FOLDER] (under xvfb-run)\n", argv[0]);
    return 2;
  }
  const std::filesystem::path output = std::filesystem::absolute(argv[1]);
  const std::string root = test::IsolateTestEnvironment();
  QApplication app(argc, argv);
  UseProgramFont();
  InstallWindowHooks(LoggingWindowHooks(root + "/calls.log"));

  // Every fetch goes to the mock as its proxy, which is asked for whole addresses.
  test::MockMarketplace shop;
  test::SetEnv("http_proxy", shop.Base().c_str());
  const std::string item = "http://item.taobao.com/item.htm?id=123";
  const std::string base = "http://img.alicdn.com";
  shop.Serve(item, Page("taobao_item.html", base));
  shop.Serve(base + "/desc/tb.js", Page("taobao_desc.js", base));
  shop.Serve(base + "/css/item.css", Page("item.css", base), 200, "text/css");
  for (const char* picture :
       {"/img/main1.jpg", "/img/main2.jpg", "/img/icon.png", "/img/bg.jpg", "/d/a.jpg", "/d/b.gif",
        "/d/c.png", "/s/x1.png", "/s/x2.jpg", "/s/x3.gif", "/s/font.woff"}) {
    shop.ServePicture(base + picture);
  }

  static WindowState state;
  MainWindow::Options options;
  static MainWindow window(state, options);
  const std::string saveFolder = argc == 3 ? std::string(argv[2]) : test::MakeTempFolder("pics");
  std::filesystem::create_directories(test::PathFromUtf8(saveFolder));
  state.SetText(TextControl::编辑框2, Utf8ToGbk(saveFolder));
  // The address as a seller pastes it.
  state.SetText(TextControl::编辑框4, Utf8ToGbk(item));
  window.move(16, 16);
  window.show();
  WaitFor([] { return window.isVisible(); }, 2000);
  WaitFor([] { return false; }, 500);  // let the window paint
  bool saved = window.grab().save(QString::fromStdString((output / "help_start.png").string()));

  window.OnDownload();
  WaitFor([] { return !state.ButtonEnabled(); }, 5000);
  WaitFor([] { return state.ButtonEnabled(); }, 60000);
  WaitFor([] { return false; }, 800);  // let the last writes paint
  saved =
      window.grab().save(QString::fromStdString((output / "help_harvest.png").string())) && saved;

  // Two pictures gone from the folder and from the marketplace: a run again lists them.
  for (const char* gone : {"/img/main2.jpg", "/d/b.gif"}) {
    shop.Remove(base + gone);
  }
  const std::filesystem::path job = test::PathFromUtf8(saveFolder + "/123_Vantoq");
  std::filesystem::remove(job / test::PathFromUtf8("主图及属性图/2.jpg"));
  std::filesystem::remove(job / test::PathFromUtf8("宝贝描述/A1.gif"));
  window.OnDownload();
  WaitFor([] { return !state.ButtonEnabled(); }, 5000);
  WaitFor([] { return state.ButtonEnabled(); }, 60000);
  auto* failures = window.findChild<QWidget*>(QStringLiteral("失败清单"));
  WaitFor([failures] { return failures && failures->isVisible(); }, 5000);
  WaitFor([] { return false; }, 800);
  saved = failures && failures->isVisible() &&
          failures->grab().save(QString::fromStdString((output / "help_failures.png").string())) &&
          saved;
  std::fflush(stdout);
  std::quick_exit(saved ? 0 : 1);
}
