// The main window's form, its binding to the window state, the address box, the folder
// buttons, the links, the pop-up menu and the tray handler.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "base/clock.h"
#include "base/data_folders.h"
#include "base/files.h"
#include "base/text.h"
#include "jobs/address_box.h"
#include "jobs/cookies_file.h"
#include "shell/artwork.h"
#include "shell/batch_window.h"
#include "shell/desktop.h"
#include "shell/failure_list.h"
#include "shell/main_window.h"
#include "shell/program_font.h"
#include "shell/widgets.h"
#include "shell/window_fit.h"
#include "shell_test_support.h"
#include "support/loopback_server.h"
#include "web/fetch.h"

using namespace kelvrane;
using namespace kelvrane::shell;
using kelvrane::test::Q;

namespace {

// One line of the table that describes the form. The test finds a control by its name and compares
// the rest with the live widget.
struct ExpectedControl {
  const char* name;
  // The full class name as Qt's meta object reports it, namespace included. A base class name
  // would not match.
  const char* kind;
  QRect geometry;
  QString text;
};

// A loopback server that keeps the Cookie header of the last request it was sent. Sent() makes
// one download of a page from it and gives the cookies that download carried.
class CookieRecorder {
 public:
  CookieRecorder() {
    server_.server().Get(".*",
                         [this](const httplib::Request& request, httplib::Response& response) {
                           std::lock_guard lock(mutex_);
                           header_ = request.get_header_value("Cookie");
                           response.set_content("ok", "text/plain");
                         });
    server_.Start();
  }

  std::string Sent() {
    FetchBytes(server_.Url("/item.htm?id=1"));
    std::lock_guard lock(mutex_);
    return header_;
  }

 private:
  test::LoopbackServer server_;
  std::mutex mutex_;
  std::string header_;
};

QString Utf(const std::string& s) {
  return QString::fromStdString(s);
}

// The whole form, as the window must show it right after it was created.
std::vector<ExpectedControl> ExpectedForm(const ShellSettings& s) {
  // Geometry is x, y, width and height inside the window. Texts with names or numbers are built
  // from the settings, so changing those does not break the table; changing the layout does.
  return {
      {"透明标签5", "kelvrane::shell::TransparentLabel", {8, 6, 88, 24}, "淘宝地址："},
      {"编辑框4", "QLineEdit", {72, 6, 624, 24}, "请粘贴淘宝、天猫、阿里巴巴宝贝详情页的网址"},
      {"透明标签8",
       "kelvrane::shell::TransparentLabel",
       {704, 6, 344, 24},
       "淘宝、天猫商品描述地址，或图片地址，或淘宝加密的图片地址。"},
      {"选择框1", "QCheckBox", {30, 38, 304, 24}, "同时下载淘宝地址中的图片，并智能下载宝贝主图。"},
      {"选择框2", "QCheckBox", {343, 38, 121, 24}, "智能分类保存"},
      {"选择框3", "QCheckBox", {468, 38, 116, 24}, "导出CSV数据包"},
      {"选择框4", "QCheckBox", {599, 38, 128, 24}, "自动删除超链接"},
      {"画板1", "kelvrane::shell::Canvas", {744, 40, 312, 312}, ""},
      {"透明标签3", "kelvrane::shell::TransparentLabel", {8, 68, 88, 24}, "保存位置："},
      {"编辑框2", "QLineEdit", {72, 72, 512, 24}, ""},
      {"按钮1", "QPushButton", {592, 72, 56, 24}, "浏览"},
      {"按钮5", "QPushButton", {656, 72, 72, 24}, "打开文件夹"},
      {"编辑框1", "QPlainTextEdit", {72, 110, 656, 100}, ""},
      {"透明标签1", "kelvrane::shell::TransparentLabel", {8, 144, 64, 24}, "CSS地址："},
      {"透明标签7",
       "kelvrane::shell::TransparentLabel",
       {584, 218, 144, 24},
       Utf(s.makerWebsiteLabel + "（" + s.makerSiteName + "）")},
      {"编辑框3", "QPlainTextEdit", {72, 222, 488, 120}, ""},
      {"按钮2", "QPushButton", {579, 248, 145, 40}, "立即下载"},
      {"透明标签6", "kelvrane::shell::TransparentLabel", {8, 270, 88, 24}, "图片文件："},
      {"透明标签4",
       "kelvrane::shell::TransparentLabel",
       {565, 302, 168, 49},
       Utf(s.makerName + " 出品\n客服QQ：" + s.contact1)},
      {"进度条1", "QProgressBar", {16, 351, 704, 9}, ""},
      {"标签1", "QLabel", {13, 368, 96, 24}, "宝贝描述HTML："},
      {"按钮3", "QPushButton", {108, 366, 50, 24}, "全选"},
      {"按钮4", "QPushButton", {170, 366, 50, 24}, "复制"},
      {"按钮7", "QPushButton", {232, 366, 50, 24}, "预览"},
      {"按钮6", "QPushButton", {328, 366, 72, 24}, "反馈建议"},
      {"透明标签9",
       "kelvrane::shell::TransparentLabel",
       {481, 368, 167, 16},
       Utf("官方指定QQ群：" + s.qqGroup)},
      {"超级链接框2",
       "kelvrane::shell::Hyperlink",
       {657, 364, 100, 24},
       Utf("客服QQ：" + s.contact1)},
      {"超级链接框3",
       "kelvrane::shell::Hyperlink",
       {769, 364, 100, 24},
       Utf("客服QQ：" + s.contact2)},
      {"超级链接框1",
       "kelvrane::shell::Hyperlink",
       {888, 368, 153, 16},
       Utf("收藏《" + s.partnerStoreName + "》")},
      {"编辑框5", "QPlainTextEdit", {8, 392, 1048, 280}, ""},
  };
}

QString TextOf(QWidget* w) {
  if (auto* label = qobject_cast<QLabel*>(w)) {
    return label->text();
  }
  if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    return edit->text();
  }
  if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) {
    return edit->toPlainText();
  }
  if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    return button->text();
  }
  return {};
}

}  // namespace

class FormTest : public QObject, public test::WindowUnderTest {
  Q_OBJECT

 private:
  int workersStarted_ = 0;
  int surveysShown_ = 0;
  int programEnds_ = 0;
  // Read anew whenever the window asks for the time, so a test can change the hour after the
  // window was opened.
  int hour_ = 12;
  std::string cookiesToPick_;  // what the cookies file dialog answers (UTF-8)

  // Sends the focus event straight to the widget, so the address box rules can be tested without
  // the window being active on the desktop.
  void Leave(QWidget* w) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w, &out);
  }
  void Enter(QWidget* w) {
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w, &in);
  }
  // What a job would read, in GBK. It is compared apart from the widget's text because the two are
  // kept in step by the window's binding.
  Text Address() { return state_->GetText(TextControl::编辑框4); }

 private slots:
  void init() {
    workersStarted_ = surveysShown_ = programEnds_ = 0;
    MainWindow::Options options;
    options.startWorker = [this](std::function<void()>) {
      ++workersStarted_;
      return true;
    };
    options.showSurvey = [this] { ++surveysShown_; };
    options.endProgram = [this] { ++programEnds_; };
    options.now = [this] {
      Moment m;
      m.year = 2024;
      m.hour = hour_;
      return m;
    };
    options.pickCookiesFile = [this] { return Utf8ToGbk(cookiesToPick_); };
    // The loopback server stands for a marketplace host.
    options.jobSettings.marketplaceDomains = {"127.0.0.1", "taobao.com"};
    options.jobSettings.secureMarketplaceHosts = false;  // it serves plain http
    QVERIFY(OpenWindow(options));
  }

  void cleanup() {
    CloseWindow();
    // A cookies file remembered by a test is not loaded by the next one.
    std::error_code ignored;
    // In most tests the file does not exist, so the error is ignored. It goes after the window has
    // closed, and a left-over would make the next window load cookies at its start.
    std::filesystem::remove(NativePath(TextJoin({WindowsFolder(), "cookies_file.txt"})), ignored);
    cookiesToPick_.clear();
  }

  void formHasEveryControlInPlace() {
    const auto expected = ExpectedForm(window_->settings());
    for (const ExpectedControl& c : expected) {
      QWidget* w = Control(c.name);
      // Stops with the control's name before the pointer is used below.
      QVERIFY2(w, c.name);
      QCOMPARE(QString::fromLatin1(w->metaObject()->className()), QString::fromLatin1(c.kind));
      // The geometry of a widget is relative to its parent, so the numbers in the table hold only
      // for direct children of the window.
      QCOMPARE(w->parentWidget(), window_.get());
      QCOMPARE(w->geometry(), c.geometry);
      QCOMPARE(TextOf(w), c.text);
    }
  }

  void windowFrameAndSettings() {
    QCOMPARE(window_->windowTitle(),
             QStringLiteral("《Kelvrane》 淘宝、天猫、1688阿里图片批量下载器 "
                            "（包含CSS图片分析并下载）店铺宝贝复制 V6.0"));
    QCOMPARE(window_->size(), QSize(1062, 674));
    // Equal limits fix the size, which suits controls placed by absolute coordinates.
    QCOMPARE(window_->minimumSize(), window_->maximumSize());
    const Qt::WindowFlags flags = window_->windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);

    // The default button is the one that Enter presses from the address box.
    QVERIFY(Control<QPushButton>("按钮2")->isDefault());
    // The folder cannot be typed in; it changes through the browse button or through the state.
    QVERIFY(!Control("编辑框2")->isEnabled());
    for (const char* name : {"选择框1", "选择框2", "选择框3", "选择框4"}) {
      QVERIFY(Control<QCheckBox>(name)->isChecked());
    }
    auto* bar = Control<QProgressBar>("进度条1");
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 100);
    QCOMPARE(bar->value(), 0);
    QCOMPARE(Control<kelvrane::shell::Canvas>("画板1")->picture().size(), QSize(312, 312));
    QCOMPARE(TrayPicture().size(), QSize(48, 48));
  }

  // On a screen less high than the form (1920 x 1080 at 150 %: 1280 x 680 available) the
  // description box gives up the missing height and the title bar stays on the screen; every
  // other control keeps its place. A screen that holds the form leaves it whole.
  void formFitsTheAvailableArea() {
    const struct {
      const char* name;
      QRect area;
      int descriptionHeight;  // 280 in the whole form
    } cases[] = {
        {"large screen", QRect(0, 0, 1920, 1040), 280},
        {"laptop at 150 %", QRect(0, 0, 1280, 680), 254},
        {"taskbar at the top", QRect(0, 40, 1280, 680), 254},
        {"tiny screen", QRect(0, 0, 1024, 400), kLeastDescriptionHeight},
        {"large screen again", QRect(0, 0, 1920, 1040), 280},
    };
    const auto expected = ExpectedForm(window_->settings());
    for (const auto& c : cases) {
      window_->FitInto(c.area);
      QWidget* description = Control("编辑框5");
      QVERIFY2(description->height() == c.descriptionHeight, c.name);
      const int shrink = 280 - c.descriptionHeight;
      QVERIFY2(window_->size() == QSize(kClientWidth, kClientHeight - shrink), c.name);
      QCOMPARE(window_->minimumSize(), window_->maximumSize());
      const QRect outer(window_->pos(), QSize(kOuterWidth, kOuterHeight - shrink));
      QVERIFY2(outer.top() >= c.area.top(), c.name);
      QVERIFY2(c.area.height() < outer.height() || c.area.contains(outer), c.name);
      for (const ExpectedControl& control : expected) {
        if (QString::fromUtf8(control.name) != QStringLiteral("编辑框5")) {
          QVERIFY2(Control(control.name)->geometry() == control.geometry, control.name);
        }
      }
    }
  }

  // The batch window and the failure list, shown where part of them would be off the screen,
  // come back inside its available area.
  void batchWindowAndFailureListStayOnTheScreen() {
    window_->OnBatch();
    QWidget* failures = window_->findChild<FailureList*>();
    QVERIFY(failures);
    for (QWidget* shown : {static_cast<QWidget*>(window_->batchWindow()), failures}) {
      QVERIFY(shown);
      const QRect area = shown->screen()->availableGeometry();
      shown->hide();
      shown->move(area.right() - 50, area.bottom() - 20);
      shown->show();
      QVERIFY(QTest::qWaitForWindowExposed(shown));
      QVERIFY2(area.contains(shown->frameGeometry()), shown->objectName().toUtf8());
      shown->hide();
    }
  }

  void keptInside() {
    const QRect area(0, 40, 1280, 680);
    const struct {
      QRect frame;
      QPoint at;
    } cases[] = {
        {QRect(100, 100, 640, 280), QPoint(100, 100)},   // inside already
        {QRect(-50, 10, 640, 280), QPoint(0, 40)},       // above and left of the area
        {QRect(900, 600, 640, 280), QPoint(640, 440)},   // below and right of it
        {QRect(300, -200, 1068, 706), QPoint(212, 40)},  // higher than the area: at its top
        {QRect(300, 100, 1400, 200), QPoint(0, 100)},    // wider than the area: at its left
    };
    for (const auto& c : cases) {
      QCOMPARE(KeptInside(c.frame, area).topLeft(), c.at);
      QCOMPARE(KeptInside(c.frame, area).size(), c.frame.size());
    }
  }

  void tabStopsColoursAndFonts() {
    for (const char* name : {"编辑框4", "编辑框5", "按钮2", "选择框1"}) {
      QVERIFY2(Control(name)->focusPolicy() & Qt::TabFocus, name);
    }
    for (const char* name : {"编辑框1", "编辑框3", "透明标签4", "画板1"}) {
      QVERIFY2(!(Control(name)->focusPolicy() & Qt::TabFocus), name);
    }
    const QColor grey(128, 128, 128);
    QCOMPARE(Control("透明标签8")->palette().color(QPalette::WindowText), grey);
    QCOMPARE(Control("透明标签7")->palette().color(QPalette::WindowText), grey);
    QCOMPARE(Control("透明标签9")->palette().color(QPalette::WindowText), grey);
    QCOMPARE(Control("透明标签4")->palette().color(QPalette::WindowText), QColor(128, 0, 128));
    QCOMPARE(Control("超级链接框1")->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(Control("编辑框1")->palette().color(QPalette::Base), QColor(236, 236, 236));
    QCOMPARE(Control("编辑框3")->palette().color(QPalette::Base), QColor(236, 236, 236));
    QCOMPARE(Control("编辑框5")->palette().color(QPalette::Base), QColor(Qt::white));
    QCOMPARE(Control("编辑框5")->font().pixelSize(), 16);
    QVERIFY(Control("透明标签9")->font().bold());
    QCOMPARE(Control("透明标签9")->font().pointSize(), 9);
    // The description is in the platform's Chinese font when it is installed (WenQuanYi Micro
    // Hei here and under wine, which has no Microsoft YaHei).
    if (const QString family = ProgramFontFamily(); !family.isEmpty()) {
      QCOMPARE(Control("编辑框5")->font().family(), family);
    }
  }

  // The platform's font is found by any of its names, as the font list may give either.
  void chineseFontFoundByAnyOfItsNames() {
    const QStringList names{QStringLiteral("Microsoft YaHei"), QStringLiteral("微软雅黑")};
    const struct {
      QStringList installed;
      QString found;
    } cases[] = {
        {{QStringLiteral("Arial"), QStringLiteral("Microsoft YaHei")}, "Microsoft YaHei"},
        {{QStringLiteral("宋体"), QStringLiteral("微软雅黑")}, QStringLiteral("微软雅黑")},
        {{QStringLiteral("microsoft yahei")}, "microsoft yahei"},
        {{QStringLiteral("Microsoft YaHei UI"), QStringLiteral("SimSun")}, ""},
        {{}, ""},
    };
    for (const auto& c : cases) {
      QCOMPARE(InstalledFamily(c.installed, names), c.found);
    }
    QVERIFY(ChineseFontNames().size() >= 2);
  }

  void escapeDoesNotCloseAndEnterPressesDownload() {
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    QVERIFY(window_->isVisible());
    QCOMPARE(programEnds_, 0);

    // An address typed without leaving the box is cleaned by the press as leaving would: the
    // job fetches it with its scheme, and the box shows what it fetches.
    state_->SetText(TextControl::编辑框2, test::MakeTempFolder("enter"));
    auto* address = Control<QLineEdit>("编辑框4");
    address->clear();
    QTest::keyClicks(address, "a.b/c");
    QTest::keyClick(address, Qt::Key_Return);
    QCOMPARE(workersStarted_, 1);
    QCOMPARE(Address(), Text("http://a.b/c"));

    state_->SetButtonEnabled(false);
    QTest::keyClick(address, Qt::Key_Return);
    QCOMPARE(workersStarted_, 1);
  }

  // "导入Cookie文件…" loads the live cookies for the marketplaces of a cookies file into the
  // cookie store, tells how many cookies came and how many were left out, or why none came and
  // what to do, and remembers a file that gave cookies; the next window loads the remembered
  // file at its start. A file that gives none changes nothing. No cookie value is ever shown.
  void importedCookiesFileIsSentRememberedAndLoadedAtStart() {
    CookieRecorder recorder;
    auto sentCookies = [&] { return recorder.Sent(); };
    const std::filesystem::path folder = test::MakeTempFolder("cookies");
    auto write = [&](const char* name, const std::string& content) {
      std::ofstream(folder / name, std::ios::binary) << content;
      return (folder / name).string();
    };
    const std::string good = write("cookies.txt",
                                   "# Netscape HTTP Cookie File\n"
                                   "127.0.0.1\tFALSE\t/\tFALSE\t0\tsid\tvalue-one\n"
                                   "#HttpOnly_127.0.0.1\tFALSE\t/\tFALSE\t0\ttk\tvalue-two\n"
                                   "127.0.0.1\tFALSE\t/\tFALSE\t1600000000\tgone\tvalue-old\n"
                                   "other.test\tFALSE\t/\tFALSE\t0\tx\tvalue-foreign\n");
    const std::string none = write("none.txt", "# Netscape HTTP Cookie File\nno cookie here\n");
    const std::string foreign =
        write("foreign.txt", "other.test\tFALSE\t/\tFALSE\t0\tx\tvalue-foreign\n");
    const std::string empty = write("empty.txt", "");
    const std::string big = write("big.txt", "x");
    std::filesystem::resize_file(big, kMostCookiesFileBytes + 1);
    const std::string missing = (folder / "missing.txt").string();
    QAction* importItem = MenuItem("导入Cookie文件…");
    QVERIFY(importItem);

    struct Case {
      std::string file;
      std::string message;  // empty: no message
    };
    const std::vector<Case> failures = {
        {"", ""},
        {missing, "信息：|找不到Cookie文件：" + missing},
        {folder.string(),
         "信息：|无法读取Cookie文件（文件为空或没有读取权限）：" + folder.string()},
        {empty, "信息：|无法读取Cookie文件（文件为空或没有读取权限）：" + empty},
        {none,
         "信息：|这个文件里没有Cookie。请用浏览器的Cookie导出扩展导出cookies.txt后再导入：" + none},
        {foreign,
         "信息：|这个文件里没有淘宝、天猫、1688的Cookie，未导入。请先在浏览器中登录，再用Cookie"
         "导出扩展导出cookies.txt：" +
             foreign},
        {big,
         "信息：|Cookie文件太大（超过10MB），未读取。请用浏览器的Cookie导出扩展导出cookies.txt：" +
             big},
    };
    for (const Case& c : failures) {
      calls_ = test::RecordWindowCalls();
      cookiesToPick_ = c.file;
      importItem->trigger();
      QCOMPARE(calls_->Messages(), c.message.empty() ? std::vector<std::string>{}
                                                     : std::vector<std::string>{c.message});
      QVERIFY(RememberedCookiesFile().empty());
    }
    QVERIFY(sentCookies().find("sid=") == std::string::npos);

    calls_ = test::RecordWindowCalls();
    cookiesToPick_ = good;
    importItem->trigger();
    QCOMPARE(calls_->Messages(),
             std::vector<std::string>{"信息：|已导入2个Cookie，另有1个不属于淘宝、天猫、1688的"
                                      "Cookie未导入，1个已过期的Cookie未导入：" +
                                      good});
    QCOMPARE(GbkToUtf8(RememberedCookiesFile()), good);
    const std::string header = sentCookies();
    QVERIFY2(header.find("sid=value-one") != std::string::npos, header.c_str());
    QVERIFY2(header.find("tk=value-two") != std::string::npos, header.c_str());

    // A file whose cookies have all expired changes nothing: the live cookies stay, and so does
    // the remembered file.
    const std::string expired =
        write("expired.txt", "127.0.0.1\tFALSE\t/\tFALSE\t1600000000\tsid\tvalue-old\n");
    calls_ = test::RecordWindowCalls();
    cookiesToPick_ = expired;
    importItem->trigger();
    QCOMPARE(calls_->Messages(),
             std::vector<std::string>{"信息：|这个文件里的Cookie都已过期，未导入，原有的Cookie"
                                      "照常使用。请在浏览器中重新登录后再导出cookies.txt：" +
                                      expired});
    QCOMPARE(GbkToUtf8(RememberedCookiesFile()), good);
    const std::string afterExpired = sentCookies();
    QVERIFY2(afterExpired.find("sid=value-one") != std::string::npos, afterExpired.c_str());

    // The next start loads the remembered file as it is then.
    write("cookies.txt", "127.0.0.1\tFALSE\t/\tFALSE\t0\tlater\tvalue-three\n");
    CloseWindow();  // keeps what the test left in the data folder
    init();
    const std::string afterStart = sentCookies();
    QVERIFY2(afterStart.find("later=value-three") != std::string::npos, afterStart.c_str());
    QCOMPARE(Control<QPlainTextEdit>("编辑框3")->toPlainText(), QString());

    // A remembered file that has gone is named in the log at the first start, and not at the
    // starts after it.
    std::filesystem::remove(good);
    CloseWindow();  // keeps what the test left in the data folder
    init();
    QCOMPARE(state_->GetText(TextControl::编辑框3),
             TextJoin({Gbk("找不到Cookie文件："), Utf8ToGbk(good), "\r\n"}));
    QCOMPARE(GbkToUtf8(RememberedCookiesFile()), good);
    CloseWindow();
    init();
    QCOMPARE(state_->GetText(TextControl::编辑框3), Text());
    QCOMPARE(GbkToUtf8(RememberedCookiesFile()), good);

    for (const std::string& shown : calls_->Messages()) {
      for (const char* value :
           {"value-one", "value-two", "value-three", "value-old", "value-foreign"}) {
        QVERIFY2(shown.find(value) == std::string::npos, shown.c_str());
      }
    }
  }

  // "停用Cookie文件" forgets the remembered file and empties the cookie store: no download
  // sends a cookie any more, and the next start loads nothing.
  void stoppingTheCookiesFileSendsNoCookieAndForgetsIt() {
    CookieRecorder recorder;
    auto sentCookies = [&] { return recorder.Sent(); };
    const std::filesystem::path folder = test::MakeTempFolder("cookies");
    const std::string file = (folder / "cookies.txt").string();
    std::ofstream(file, std::ios::binary) << "127.0.0.1\tFALSE\t/\tFALSE\t0\tsid\tvalue-one\n";
    QAction* importItem = MenuItem("导入Cookie文件…");
    QAction* stopItem = MenuItem("停用Cookie文件");
    QVERIFY(importItem);
    QVERIFY(stopItem);

    calls_ = test::RecordWindowCalls();
    stopItem->trigger();
    QCOMPARE(calls_->Messages(), std::vector<std::string>{"信息：|没有在用的Cookie文件。"});

    cookiesToPick_ = file;
    importItem->trigger();
    const std::string afterImport = sentCookies();
    QVERIFY2(afterImport.find("sid=value-one") != std::string::npos, afterImport.c_str());

    calls_ = test::RecordWindowCalls();
    stopItem->trigger();
    QCOMPARE(
        calls_->Messages(),
        std::vector<std::string>{"信息：|已停用Cookie文件，下载时不再发送其中的Cookie：" + file});
    QCOMPARE(sentCookies(), std::string());
    QVERIFY(RememberedCookiesFile().empty());

    CloseWindow();
    init();
    QCOMPARE(sentCookies(), std::string());
    QCOMPARE(state_->GetText(TextControl::编辑框3), Text());
  }

  void popupMenuItemsInOrder() {
    QMenu* menu = window_->popupMenu();
    QCOMPARE(menu->title(), QStringLiteral("右键菜单"));
    QStringList captions;
    for (QAction* action : menu->actions()) {
      captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
      QVERIFY(action->isEnabled());
      QVERIFY(action->shortcut().isEmpty());
    }
    QCOMPARE(captions,
             (QStringList{"打开作者淘宝店", "收藏作者淘宝店", "-", "打开官方网站", "下载新版本",
                          Utf(window_->settings().sponsorCaption), "-", "批量下载…", "使用帮助",
                          "导入Cookie文件…", "停用Cookie文件", "关闭程序"}));
  }

  void popupMenuOpensFromBackgroundCanvasAndGroupLabel() {
    QMenu* menu = window_->popupMenu();
    const struct {
      const char* where;
      Qt::MouseButton button;
      QPoint at;
    } openings[] = {
        {nullptr, Qt::RightButton, {20, 200}},  // the window's background
        {"画板1", Qt::RightButton, {10, 10}},
        {"透明标签9", Qt::LeftButton, {5, 5}},
    };
    for (const auto& opening : openings) {
      QWidget* target = opening.where ? Control(opening.where) : window_.get();
      QTest::mousePress(target, opening.button, {}, opening.at);
      QTRY_VERIFY2(menu->isVisible(), opening.where ? opening.where : "background");
      menu->hide();
      QTest::mouseRelease(target, opening.button, {}, opening.at);
    }
    QVERIFY(calls_->Opened().empty());
  }

  // A right click in an edit box opens that box's own menu only, never the pop-up menu too.
  void popupMenuStaysClosedOverTheEditBoxes() {
    QMenu* menu = window_->popupMenu();
    for (const char* box : {"编辑框1", "编辑框3", "编辑框5"}) {
      QTest::mousePress(Control<QPlainTextEdit>(box)->viewport(), Qt::RightButton, {}, {5, 5});
      QVERIFY2(!menu->isVisible(), box);
      QTest::mouseRelease(Control<QPlainTextEdit>(box)->viewport(), Qt::RightButton, {}, {5, 5});
    }
    QTest::mousePress(Control("编辑框4"), Qt::RightButton, {}, {5, 5});
    QVERIFY(!menu->isVisible());
    QTest::mouseRelease(Control("编辑框4"), Qt::RightButton, {}, {5, 5});
    // The background next to them still opens it.
    QTest::mousePress(window_.get(), Qt::RightButton, {}, {20, 200});
    QTRY_VERIFY(menu->isVisible());
    menu->hide();
  }

  void addressBoxRules_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("afterLeave");
    QTest::newRow("bare address") << "a.b/c.htm?id=1"
                                  << "http://a.b/c.htm?id=1";
    QTest::newRow("one http kept") << "http://a.b/x"
                                   << "http://a.b/x";
    QTest::newRow("inner http removed") << "x.y/http://z"
                                        << "http://x.y/z";
    QTest::newRow("empty gives hint") << ""
                                      << "请粘贴淘宝、天猫、阿里巴巴宝贝详情页的网址";
  }

  void addressBoxRules() {
    QFETCH(QString, typed);
    QFETCH(QString, afterLeave);
    auto* address = Control<QLineEdit>("编辑框4");

    // Entering the box while it shows the hint empties it.
    Enter(address);
    QCOMPARE(address->text(), QString());
    QCOMPARE(Address(), Text());

    QTest::keyClicks(address, typed);
    QCOMPARE(Address(), Utf8ToGbk(typed.toStdString()));
    Leave(address);
    QCOMPARE(address->text(), afterLeave);
    QCOMPARE(Address(), Utf8ToGbk(afterLeave.toStdString()));
    QCOMPARE(Address(), AddressAfterLeave(Utf8ToGbk(typed.toStdString()), DefaultJobSettings()));

    // Leaving again changes nothing; entering keeps an address.
    Leave(address);
    QCOMPARE(address->text(), afterLeave);
    const bool isHint = Address() == AddressPlaceholder();
    Enter(address);
    QCOMPARE(address->text(), isHint ? QString() : afterLeave);
  }

  void doubleClickEmptiesTheBoxUntilItIsLeft() {
    auto* address = Control<QLineEdit>("编辑框4");
    Enter(address);
    QTest::keyClicks(address, "a.b/item.htm?id=7");
    Leave(address);
    // The double click empties both the widget and the state. The hint comes back only when the
    // box is left.
    QTest::mouseDClick(address, Qt::LeftButton);
    QCOMPARE(address->text(), QString());
    QCOMPARE(Address(), Text());
    Leave(address);
    QCOMPARE(Address(), AddressPlaceholder());
  }

  void browseAndOpenFolder() {
    state_->SetText(TextControl::编辑框2, "/srv/pics");
    // An empty answer is a cancelled dialog, and the folder in the box must then stay.
    calls_->folderToPick = "";
    Control<QPushButton>("按钮1")->click();
    QCOMPARE(Control<QLineEdit>("编辑框2")->text(), QStringLiteral("/srv/pics"));

    calls_->folderToPick = "/srv/新图片";
    Control<QPushButton>("按钮1")->click();
    QCOMPARE(Control<QLineEdit>("编辑框2")->text(), QStringLiteral("/srv/新图片"));
    QCOMPARE(state_->GetText(TextControl::编辑框2), Gbk("/srv/新图片"));

    QCOMPARE(calls_->pickTitles, std::vector<std::string>(2, "选择要下载的位置"));
    // The browser opens in the folder the box names.
    QCOMPARE(calls_->pickStarts, std::vector<std::string>(2, "/srv/pics"));

    Control<QPushButton>("按钮5")->click();
    // The open button uses the folder that was just picked, not the one the test began with.
    QCOMPARE(calls_->Opened(), std::vector<std::string>{"/srv/新图片"});
  }

  void linksOpenTheirTargets() {
    const ShellSettings& s = window_->settings();
    const std::string chat1 = "tencent://message/?uin=" + s.contact1 + "&Site=Vantoq&Menu=yes";
    const std::string chat2 = "tencent://message/?uin=" + s.contact2 + "&Site=Vantoq&Menu=yes";
    QVERIFY(s.storeFavoritesAddress.find("/popup/add_collection.htm?") != std::string::npos);
    // Checks only that the parts are there; their values belong to the settings.
    for (const char* key : {"spm=", "&id=", "&itemid=", "&itemtype=0", "&sellerid=", "&scjjc=2"}) {
      QVERIFY2(s.storeFavoritesAddress.find(key) != std::string::npos, key);
    }
    QVERIFY(s.partnerFavoritesAddress.find("&ownerid=") != std::string::npos);

    Control<QPushButton>("按钮6")->click();
    QTest::mousePress(Control("透明标签4"), Qt::LeftButton);
    QTest::mousePress(Control("超级链接框2"), Qt::LeftButton);
    QTest::mousePress(Control("超级链接框3"), Qt::LeftButton);
    QTest::mousePress(Control("超级链接框1"), Qt::LeftButton);
    // The order is that of the presses. The feedback button and the first QQ link lead to the same
    // contact, so chat1 appears twice.
    QCOMPARE(calls_->Opened(), (std::vector<std::string>{chat1, s.storeFavoritesAddress, chat1,
                                                         chat2, s.partnerFavoritesAddress}));
    QVERIFY(calls_->Messages().empty());
  }

  // Without a program for "tencent://" every QQ link says which number to add instead.
  void qqLinksShowTheNumberWhenNothingOpensThem() {
    const ShellSettings& s = window_->settings();
    // Opening now reports failure, which is what makes the window fall back to a message.
    calls_->desktopOpens = false;
    // At 20 o'clock the canvas leads to the second contact, which explains the second message
    // below.
    hour_ = 20;
    Control<QPushButton>("按钮6")->click();
    QTest::mousePress(Control("画板1"), Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mousePress(Control("超级链接框2"), Qt::LeftButton);
    QTest::mousePress(Control("超级链接框3"), Qt::LeftButton);
    QTest::mousePress(Control("超级链接框1"), Qt::LeftButton);  // a web page: no number
    const std::string say = "信息：|请在QQ中添加客服：";
    QCOMPARE(calls_->Messages(), (std::vector<std::string>{say + s.contact1, say + s.contact2,
                                                           say + s.contact1, say + s.contact2}));
    // Five presses make five attempts, failed ones included, but only the four chat links give a
    // message.
    QCOMPARE(calls_->Opened().size(), std::size_t{5});
  }

  void menuItemsOpenTheirTargets() {
    const ShellSettings& s = window_->settings();
    for (const std::string& caption :
         {std::string("打开作者淘宝店"), std::string("收藏作者淘宝店"), std::string("打开官方网站"),
          std::string("下载新版本"), s.sponsorCaption}) {
      QAction* item = MenuItem(caption);
      QVERIFY2(item, caption.c_str());
      item->trigger();
    }
    QCOMPARE(calls_->Opened(),
             (std::vector<std::string>{s.storeAddress, s.storeFavoritesAddress, s.makerWebsite,
                                       s.sharePage, s.sponsorPage}));
    QCOMPARE(programEnds_, 0);
  }

  void servicePictureFollowsTheHour() {
    const ShellSettings& s = window_->settings();
    // The contact is held by reference to the window's settings, which outlive the table.
    const struct {
      int hour;
      const std::string& contact;
    } cases[] = {{17, s.contact1}, {18, s.contact2}, {8, s.contact2},
                 {9, s.contact1},  {0, s.contact2},  {23, s.contact2}};
    std::vector<std::string> expected;
    for (const auto& c : cases) {
      // The first contact answers from 9 up to and including 17, the second from 18 through
      // midnight to 8. The cases test both sides of each border.
      hour_ = c.hour;
      QTest::mousePress(Control("画板1"), Qt::LeftButton, {}, QPoint(100, 100));
      expected.push_back("tencent://message/?uin=" + c.contact + "&Site=Vantoq&Menu=yes");
    }
    QCOMPARE(calls_->Opened(), expected);
  }

  // A dropped link lands as a paste does: never inside the hint, and the leave rule applies.
  void dropOntoTheAddressBox_data() {
    QTest::addColumn<QString>("before");  // empty: the box shows the hint
    QTest::addColumn<QString>("dropped");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("after");
    QTest::newRow("onto the hint")
        << ""
        << "http://a.b/item.htm?id=55" << 8 << "http://a.b/item.htm?id=55";
    QTest::newRow("bare address onto the hint") << ""
                                                << " a.b/item.htm?id=55\n"
                                                << 0 << "http://a.b/item.htm?id=55";
    QTest::newRow("text into an address") << "http://a.b/c"
                                          << "x" << 12 << "http://a.b/cx";
    // A link replaces the address, wherever it lands.
    QTest::newRow("a link before the scheme") << "http://a.b/c"
                                              << "http://d.e/" << 0 << "http://d.e/";
    QTest::newRow("a second item link inside the first")
        << "http://item.taobao.com/item.htm?id=604"
        << "https://item.taobao.com/item.htm?id=605" << 10
        << "https://item.taobao.com/item.htm?id=605";
    QTest::newRow("a bare link after the address")
        << "http://a.b/item.htm?id=1"
        << "d.e/item.htm?id=2" << 24 << "http://d.e/item.htm?id=2";
    // What an app's share text holds is the address alone, without its tracking parameters.
    QTest::newRow("a share text")
        << "http://a.b/c"
        << "【淘宝】https://item.taobao.com/item.htm?id=605&spm=a1 「宝贝」" << 3
        << "https://item.taobao.com/item.htm?id=605";
    // Several links, the offer of a batch declined: the first one.
    QTest::newRow("several links kept as the first")
        << ""
        << "http://a.b/1.htm\nhttp://a.b/2.htm" << 0 << "http://a.b/1.htm";
  }

  void dropOntoTheAddressBox() {
    QFETCH(QString, before);
    QFETCH(QString, dropped);
    QFETCH(int, position);
    QFETCH(QString, after);
    auto* address = Control<QLineEdit>("编辑框4");
    if (!before.isEmpty()) {
      state_->SetText(TextControl::编辑框4, Utf8ToGbk(before.toStdString()));
    }
    QMimeData data;
    data.setText(dropped);
    // A point of the box where a drop lands at `position` of what it shows.
    QPoint at(0, address->height() / 2);
    while (at.x() < address->width() && address->cursorPositionAt(at) < position) {
      at.rx() += 1;
    }
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(address, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(address, &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(address->text(), after);
    QCOMPARE(Address(), Utf8ToGbk(after.toStdString()));
    const bool several = dropped.count(QStringLiteral("http")) > 1;
    QCOMPARE(calls_->Messages(), several
                                     ? std::vector<std::string>{"信息：|用批量下载打开这2个网址？"}
                                     : std::vector<std::string>{});
  }

  // A double click brings back a hidden or minimised window, shown normally and active; it
  // hides the window only when it is on screen.
  void trayDoubleClickRestores_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("shownAfter");
    QTest::newRow("on screen") << "shown" << false;
    QTest::newRow("hidden") << "hidden" << true;
    QTest::newRow("minimised") << "minimised" << true;
    QTest::newRow("hidden while minimised") << "hidden minimised" << true;
  }

  void trayDoubleClickRestores() {
    QFETCH(QString, before);
    QFETCH(bool, shownAfter);
    if (before.contains("minimised")) {
      window_->showMinimized();
      QTRY_VERIFY(window_->isMinimized());
    }
    if (before.contains("hidden")) {
      window_->hide();
    }
    window_->OnTray(kTrayDoubleClick);
    QCOMPARE(window_->isVisible(), shownAfter);
    if (shownAfter) {
      QVERIFY(!window_->isMinimized());
      QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    }
  }

  // A job disables the download button; when it had the focus, it gets it back at the end.
  void focusReturnsToTheDownloadButtonAfterAJob() {
    QApplication::setActiveWindow(window_.get());
    // Focus moves only in an active window, so without this wait the checks below would say
    // nothing about the code.
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    auto* download = Control<QPushButton>("按钮2");
    const struct {
      const char* focusedAtStart;
      bool downloadFocusedAfter;
    } cases[] = {{"按钮2", true}, {"编辑框5", false}};
    for (const auto& c : cases) {
      Control(c.focusedAtStart)->setFocus(Qt::MouseFocusReason);
      QTRY_VERIFY(Control(c.focusedAtStart)->hasFocus());
      // Qt takes the focus away from a widget that is disabled, so the window has to remember that
      // the button had it.
      state_->SetButtonEnabled(false);
      QVERIFY(!download->hasFocus());
      state_->SetButtonEnabled(true);
      // With the editor focused at the start, the end of a job must not pull the focus away while
      // the user types.
      QCOMPARE(download->hasFocus(), c.downloadFocusedAfter);
    }
  }

  void saveFolderShowsItsWholePathAsTooltip() {
    // Far longer than the 512 pixels of the box can show, and it ends in non-Latin characters that
    // must survive the way through GBK.
    const std::string path = "/srv/" + std::string(200, 'p') + "/图片";
    state_->SetText(TextControl::编辑框2, Utf8ToGbk(path));
    QCOMPARE(Control("编辑框2")->toolTip(), Q(path));
  }

  void trayToggleAndMenu() {
    QVERIFY(window_->isVisible());
    // A single click changes nothing in either state; only the double click shows or hides the
    // window.
    window_->OnTray(kTrayClick);
    QVERIFY(window_->isVisible());
    window_->OnTray(kTrayDoubleClick);
    QVERIFY(!window_->isVisible());
    window_->OnTray(kTrayClick);
    QVERIFY(!window_->isVisible());
    window_->OnTray(kTrayDoubleClick);
    QVERIFY(window_->isVisible());
    window_->OnTray(kTrayMenu);
    QTRY_VERIFY(window_->popupMenu()->isVisible());
    window_->popupMenu()->hide();
  }

  void closeItemEndsTheProgramAlsoWhenHidden() {
    window_->OnTray(kTrayDoubleClick);
    QVERIFY(!window_->isVisible());
    QAction* closeItem = MenuItem("关闭程序");
    QVERIFY(closeItem);
    closeItem->trigger();
    QCOMPARE(programEnds_, 1);
    QVERIFY(!window_->isVisible());
  }

  void closeBoxEndsTheProgram() {
    // Closing the window has to report the end of the program exactly once.
    window_->close();
    QCOMPARE(programEnds_, 1);
  }

  void stateWritesReachTheWidgets() {
    state_->SetText(TextControl::编辑框5, Gbk("<p>描述</p>"));
    // Appending adds no line break of its own, so the two addresses run together. The "\r\n" of
    // the state shows as "\n" in the widget.
    state_->AppendToBox(TextControl::编辑框3, "http://a/1.jpg");
    state_->AppendToBox(TextControl::编辑框3, "http://a/2.jpg\r\n");
    state_->SetText(TextControl::透明标签4, Gbk("新下载：2个文件"));
    state_->SetText(TextControl::按钮2, BusyCaption());
    state_->SetButtonEnabled(false);
    // Beyond the end of the bar on purpose: the widget stops at 100, while the state still returns
    // the 150 it was given.
    state_->SetProgress(150);
    state_->SetTicked(TickControl::选择框3, false);
    QCOMPARE(Control<QPlainTextEdit>("编辑框5")->toPlainText(), QStringLiteral("<p>描述</p>"));
    QCOMPARE(Control<QPlainTextEdit>("编辑框3")->toPlainText(),
             QStringLiteral("http://a/1.jpghttp://a/2.jpg\n"));
    QCOMPARE(Control<QLabel>("透明标签4")->text(), QStringLiteral("新下载：2个文件"));
    QCOMPARE(Control<QPushButton>("按钮2")->text(), QStringLiteral("正在下载中……"));
    QVERIFY(!Control("按钮2")->isEnabled());
    QCOMPARE(Control<QProgressBar>("进度条1")->value(), 100);
    QCOMPARE(state_->Progress(), 150);
    QVERIFY(!Control<QCheckBox>("选择框3")->isChecked());
  }

  void textThatIsNotGbkPassesThroughTheState() {
    // These bytes have no clean conversion to Unicode. If the window wrote its converted text back
    // after showing it, the state would lose them, so showing must not count as an edit.
    const Text odd = "<b>\x81\xff</b>\x80";
    state_->SetText(TextControl::编辑框5, odd);
    QCOMPARE(state_->GetText(TextControl::编辑框5), odd);
    QVERIFY(Control<QPlainTextEdit>("编辑框5")->toPlainText().startsWith("<b>"));
  }

  void userEditsAreWrittenIntoTheState() {
    QTest::mouseClick(Control("选择框2"), Qt::LeftButton);
    QVERIFY(!state_->IsTicked(TickControl::选择框2));
    // The neighbouring box is checked too, so a click that was stored under the wrong control
    // would be noticed.
    QVERIFY(state_->IsTicked(TickControl::选择框1));

    auto* html = Control<QPlainTextEdit>("编辑框5");
    state_->SetText(TextControl::编辑框5, "ab");
    html->moveCursor(QTextCursor::End);
    // A key event with text and no key code, much as characters that no single key produces can
    // arrive.
    QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("中文"));
    QCoreApplication::sendEvent(html, &typed);
    QCOMPARE(state_->GetText(TextControl::编辑框5), Gbk("ab中文"));
    QTest::keyClick(html, Qt::Key_Return);
    QTest::keyClicks(html, "x");
    // The widget's line break goes into the state as "\r\n", the form that the rest of the program
    // uses.
    QCOMPARE(state_->GetText(TextControl::编辑框5), Gbk("ab中文\r\nx"));
  }
};

// The test class is declared in this source file, so its moc output has to be included below;
// without it the functions that Q_OBJECT declares would be missing at link time.
KELVRANE_QTEST_MAIN(FormTest)
#include "form_test.moc"
