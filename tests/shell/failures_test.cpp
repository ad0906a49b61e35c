// What the window tells the seller when a job could not save everything: the list of failures
// with their addresses and reasons and what to do, opened when a job ends with failures and
// kept apart from the log box.
#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QtTest>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "shell/failure_list.h"
#include "shell_test_support.h"
#include "support/mock_marketplace.h"

namespace kelvrane::test {

using shell::FailureList;
using shell::MainWindow;

class FailuresTest : public QObject, public WindowUnderTest {
  Q_OBJECT

 private:
  MockMarketplace shop_;
  std::thread worker_;
  std::string save_;

  FailureList* List() const { return window_->findChild<FailureList*>(QStringLiteral("失败清单")); }
  QString Log() const { return Control<QPlainTextEdit>("编辑框3")->toPlainText(); }

  // Runs one job for `target` on a worker thread, as the window does, and waits for its end.
  void RunJob(const std::string& target) {
    state_->SetText(TextControl::编辑框4, Utf8ToGbk(shop_.Url(target)));
    window_->OnDownload();
    if (worker_.joinable()) {
      worker_.join();
    }
    QTRY_VERIFY(Control<QPushButton>("按钮2")->isEnabled());
    QCoreApplication::processEvents();
  }

 private slots:
  void init() {
    save_ = MakeTempFolder("failures");
    MainWindow::Options options;
    options.jobSettings.fetchLimits.connectSeconds = 2;
    options.jobSettings.fetchLimits.stallSeconds = 2;
    options.startWorker = [this](std::function<void()> routine) {
      worker_ = std::thread(std::move(routine));
      return true;
    };
    options.showSurvey = [] {};
    QVERIFY(OpenWindow(options));
    state_->SetText(TextControl::编辑框2, Utf8ToGbk(save_));
    state_->SetTicked(TickControl::选择框3, false);
    shop_.Serve("/item.htm?id=1", "<img src=\"" + shop_.Url("/p/1.jpg") + "\"><img src=\"" +
                                      shop_.Url("/p/2.jpg") + "\">");
    shop_.ServePicture("/p/1.jpg");
    shop_.ServePicture("/p/2.jpg");
  }

  void cleanup() {
    if (worker_.joinable()) {
      worker_.join();
    }
    CloseWindow();
    std::error_code ignored;
    std::filesystem::remove_all(PathFromUtf8(save_), ignored);
  }

  // A picture answered with 404 is listed with its file, address and reason and the advice
  // for it; the log box lists the same lines as for a run where everything was saved.
  void failedPictureIsListedApartFromTheLog() {
    QVERIFY(List());
    shop_.Remove("/p/2.jpg");
    RunJob("/item.htm?id=1");
    QTRY_VERIFY(List()->isVisible());
    QCOMPARE(List()->heading(), QStringLiteral("本次下载有1项未能完成："));
    // The file is named below the save folder, the status in words, and the advice fits: a
    // picture the seller removed cannot be filled by a run again.
    QCOMPARE(List()->notes(), Q("未能保存：1_Vantoq\\主图及属性图\\2.jpg（已不存在（HTTP 404））" +
                                shop_.Url("/p/2.jpg") + "\n图片已被卖家删除，无法补全"));
    const QString expectedLog = Q(shop_.Url("/p/1.jpg") + "\n" + shop_.Url("/p/2.jpg") + "\n");
    QCOMPARE(Log(), expectedLog);
    QCOMPARE(Control<QLabel>("透明标签4")->text(), QStringLiteral("新下载：1个文件，失败：1个"));
    // The seller's typing stays where it was.
    QVERIFY(List()->testAttribute(Qt::WA_ShowWithoutActivating));

    // Run again once the picture is there: only it is fetched, and the list goes away.
    shop_.ServePicture("/p/2.jpg");
    RunJob("/item.htm?id=1");
    QTRY_VERIFY(!List()->isVisible());
    QCOMPARE(Log(), expectedLog + expectedLog);
    QCOMPARE(Control<QLabel>("透明标签4")->text(), QStringLiteral("新下载：1个文件"));
  }

  void jobThatSavesEverythingOpensNoList() {
    RunJob("/item.htm?id=1");
    QVERIFY(!List()->isVisible());
    QCOMPARE(Control<QLabel>("透明标签4")->text(), QStringLiteral("新下载：2个文件"));
  }

  // A login page in place of the item: the list says so and names the menu item that imports
  // cookies; the panel no longer shows the earlier item's description.
  void loginPageNamesTheCookieImport() {
    shop_.Serve("/login.htm?id=2", "<form id=\"login-form\"><input id=\"fm-login-id\"></form>");
    state_->SetText(TextControl::编辑框5, "<p>earlier</p>");
    RunJob("/login.htm?id=2");
    QTRY_VERIFY(List()->isVisible());
    const QString notes = List()->notes();
    QVERIFY2(notes.startsWith(
                 Q("打开的是登录或验证页面，不是宝贝页面：" + shop_.Url("/login.htm?id=2"))),
             qPrintable(notes));
    QVERIFY2(notes.contains(QStringLiteral("“导入Cookie文件…”")), qPrintable(notes));
    QVERIFY(!notes.contains(QStringLiteral("可补全缺少的文件")));
    QCOMPARE(Control<QPlainTextEdit>("编辑框5")->toPlainText(), QString());
    // The item named is the pop-up menu's.
    bool named = false;
    for (const QAction* action : window_->popupMenu()->actions()) {
      named = named || action->text() == QStringLiteral("导入Cookie文件…");
    }
    QVERIFY(named);
  }
};

}  // namespace kelvrane::test

KELVRANE_QTEST_MAIN(kelvrane::test::FailuresTest)
#include "failures_test.moc"
