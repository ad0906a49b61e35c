// The batch window: opened from the pop-up menu, it runs a pasted list through the main
// window's jobs against the loopback marketplace, shows each item in its table, stops, retries
// the failed items and saves their addresses.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/files.h"
#include "jobs/batch_list.h"
#include "shell/batch_window.h"
#include "shell/failure_list.h"
#include "shell/qt_text.h"
#include "shell_test_support.h"
#include "support/mock_marketplace.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kelvrane::test {

using shell::BatchWindow;
using shell::MainWindow;

class BatchTest : public QObject, public WindowUnderTest {
  Q_OBJECT

 private:
  MockMarketplace shop_;
  std::vector<std::thread> workers_;
  // While set, job routines wait in `held_` until the test runs them.
  bool hold_ = false;
  std::vector<std::function<void()>> held_;
  int surveys_ = 0;
  std::string save_;
  std::string failedList_;

  BatchWindow* Batch() const { return window_->batchWindow(); }
  template <class T>
  T* Part(const char* name) const {
    return Batch()->findChild<T*>(QString::fromUtf8(name));
  }
  QPushButton* Press(const char* caption) const { return Part<QPushButton>(caption); }
  QTableWidget* Table() const { return Part<QTableWidget>("批量表格"); }
  QString Cell(int row, int column) const {
    const QTableWidgetItem* item = Table()->item(row, column);
    return item ? item->text() : QStringLiteral("<none>");
  }
  QStringList Column(int column) const {
    QStringList cells;
    for (int row = 0; row < Table()->rowCount(); ++row) {
      cells << Cell(row, column);
    }
    return cells;
  }
  std::string Item(int id) const { return shop_.Url("/item.htm?id=" + std::to_string(id)); }
  void ServeItem(int id) {
    const std::string picture = "/p/" + std::to_string(id) + ".jpg";
    shop_.Serve("/item.htm?id=" + std::to_string(id), "<img src=\"" + shop_.Url(picture) + "\">");
    shop_.ServePicture(picture);
  }
  void OpenBatch() {
    QAction* item = MenuItem("批量下载…");
    QVERIFY(item);
    item->trigger();
    QVERIFY(Batch());
    QTRY_VERIFY(Batch()->isVisible());
  }
  void PasteList(const std::string& utf8) {
    Part<QPlainTextEdit>("网址列表")->setPlainText(Q(utf8));
  }
  std::string ThreeItems() const {
    return Item(1) + "\n" + Item(2) + "\n# 下一家\n" + Item(3) + "\n";
  }
  void WaitForTheEnd() { QTRY_VERIFY_WITH_TIMEOUT(Press("开始")->isEnabled(), 20000); }

 private slots:
  void init() {
    save_ = MakeTempFolder("batchwin");
    failedList_ = save_ + "/失败的网址.txt";
    hold_ = false;
    held_.clear();
    surveys_ = 0;
    MainWindow::Options options;
    options.jobSettings.fetchLimits.connectSeconds = 2;
    options.jobSettings.fetchLimits.stallSeconds = 2;
    options.startWorker = [this](std::function<void()> routine) {
      if (hold_) {
        held_.push_back(std::move(routine));
      } else {
        workers_.emplace_back(std::move(routine));
      }
      return true;
    };
    options.showSurvey = [this] { ++surveys_; };
    options.pickFailedListFile = [this] { return Utf8ToGbk(failedList_); };
    QVERIFY(OpenWindow(options));
    state_->SetText(TextControl::编辑框2, Utf8ToGbk(save_));
    state_->SetTicked(TickControl::选择框2, false);
    state_->SetTicked(TickControl::选择框3, false);
    ServeItem(1);
    ServeItem(3);
    // Item 2 has no page, whatever an earlier test served.
    shop_.Remove("/item.htm?id=2");
  }

  void cleanup() {
    for (std::thread& worker : workers_) {
      worker.join();
    }
    workers_.clear();
    CloseWindow();
    std::error_code ignored;
    std::filesystem::remove_all(PathFromUtf8(save_), ignored);
    RememberBatchList("");
  }

  void menuItemOpensTheBatchWindowWithItsParts() {
    OpenBatch();
    QCOMPARE(Batch()->windowTitle(), QStringLiteral("批量下载"));
    for (const char* caption : {"开始", "停止", "重试失败的", "保存失败的网址…", "查看原因"}) {
      QVERIFY2(Press(caption), caption);
    }
    QVERIFY(Press("开始")->isEnabled());
    QVERIFY(!Press("停止")->isEnabled());
    QVERIFY(!Press("重试失败的")->isEnabled());
    QStringList headers;
    for (int column = 0; column < Table()->columnCount(); ++column) {
      headers << Table()->horizontalHeaderItem(column)->text();
    }
    QCOMPARE(headers, (QStringList{QStringLiteral("序号"), QStringLiteral("网址"),
                                   QStringLiteral("状态"), QStringLiteral("新下载"),
                                   QStringLiteral("失败"), QStringLiteral("原因")}));
    QCOMPARE(Part<QLabel>("批量设置")->text(),
             Q("保存位置：" + save_ + "　选项：下载宝贝图片、自动删除超链接"));
    // The line names what 开始 would use: it follows a change in the main window.
    state_->SetText(TextControl::编辑框2, Utf8ToGbk(save_ + "/其他"));
    state_->SetTicked(TickControl::选择框4, false);
    QTRY_COMPARE(Part<QLabel>("批量设置")->text(),
                 Q("保存位置：" + save_ + "/其他　选项：下载宝贝图片"));
  }

  // Two items complete, the one between them fails and the batch goes on; the main window
  // follows the items; the batch is one press; retrying runs only the failed item.
  void threeItemsTwoCompleteOneFailsThenRetry() {
    OpenBatch();
    PasteList(ThreeItems());
    Press("开始")->click();
    WaitForTheEnd();
    QCOMPARE(Column(0), (QStringList{"1", "2", "3"}));
    QCOMPARE(Column(1), (QStringList{Q(Item(1)), Q(Item(2)), Q(Item(3))}));
    QCOMPARE(Column(2),
             (QStringList{QStringLiteral("完成"), QStringLiteral("失败"), QStringLiteral("完成")}));
    QCOMPARE(Column(3), (QStringList{"1", "0", "1"}));
    QCOMPARE(Column(4), (QStringList{"0", "1", "0"}));
    QCOMPARE(Column(5), (QStringList{"", QStringLiteral("宝贝不存在或已下架"), ""}));
    QCOMPARE(Part<QProgressBar>("批量进度")->value(), 100);
    QCOMPARE(Part<QLabel>("批量提示")->text(),
             QStringLiteral("批量下载结束：完成2个，失败1个，新下载：2个文件\n"
                            "1个宝贝未完成：1个已下架"));
    QVERIFY(std::filesystem::exists(PathFromUtf8(save_) / "1.jpg"));
    QVERIFY(std::filesystem::exists(PathFromUtf8(save_) / "3.jpg"));
    // No failure list opened on the way; the item's list opens on a double click.
    QVERIFY(!window_->findChild<QDialog*>(QStringLiteral("失败清单"))->isVisible());
    emit Table()->cellDoubleClicked(1, 0);
    QVERIFY(Batch()->reasonsList());
    QTRY_VERIFY(Batch()->reasonsList()->isVisible());
    QVERIFY2(Batch()->reasonsList()->notes().contains(QStringLiteral("宝贝不存在或已下架")),
             qPrintable(Batch()->reasonsList()->notes()));
    // The address box is the seller's again, the counter shows the last item.
    QCOMPARE(Control<QLineEdit>("编辑框4")->text(),
             QStringLiteral("请粘贴淘宝、天猫、阿里巴巴宝贝详情页的网址"));
    QTRY_COMPARE(Control<QLabel>("透明标签4")->text(), QStringLiteral("新下载：1个文件"));
    QVERIFY(Press("重试失败的")->isEnabled());
    QVERIFY(Press("保存失败的网址…")->isEnabled());
    // The list is kept for the next start.
    QCOMPARE(GbkToUtf8(RememberedBatchList()), ThreeItems());

    ServeItem(2);
    shop_.ClearRequests();
    Press("重试失败的")->click();
    WaitForTheEnd();
    QCOMPARE(Column(2), (QStringList(3, QStringLiteral("完成"))));
    QCOMPARE(shop_.RequestCount("/item.htm?id=1"), 0);
    QVERIFY(std::filesystem::exists(PathFromUtf8(save_) / "2.jpg"));
    QVERIFY(!Press("重试失败的")->isEnabled());
    // The batch and the retry were two presses; the survey comes with the third.
    QCOMPARE(surveys_, 0);
    state_->SetText(TextControl::编辑框4, Utf8ToGbk(Item(1)));
    window_->OnDownload();
    QCOMPARE(surveys_, 1);
  }

  // 停止 abandons the item in flight, even while its page is slow: it fails as stopped within
  // a second, no other item starts; retrying runs it and the items that waited. While the
  // batch runs, the main window's folder, options and address box are the batch's, and its
  // title says how far the batch is.
  void stopAbandonsTheItemInFlightThenRetry() {
    OpenBatch();
    PasteList(ThreeItems());
    // Slower than the stop may take, within the stall limit of these tests.
    shop_.ServeLate("/item.htm?id=1", "<img src=\"" + shop_.Url("/p/1.jpg") + "\">", 1900);
    Press("开始")->click();
    QTRY_COMPARE(Cell(0, 2), QStringLiteral("下载中"));
    QTRY_VERIFY(shop_.RequestCount("/item.htm?id=1") > 0);
    for (const char* name : {"编辑框4", "按钮1", "选择框1", "选择框2", "选择框3", "选择框4"}) {
      QVERIFY2(!Control<QWidget>(name)->isEnabled(), name);
      QCOMPARE(Control<QWidget>(name)->toolTip(), QStringLiteral("批量下载进行中"));
    }
    QVERIFY(window_->windowTitle().endsWith(QStringLiteral("批量 1/3")));
    // While the batch runs, the main window's own button and drops on the list wait.
    window_->OnDownload();
    QCOMPARE(calls_->Messages(),
             std::vector<std::string>{"信息：|正在批量下载，请等批量下载结束或停止后再下载。"});
    QMimeData dropped;
    dropped.setText(QStringLiteral("x.y/9"));
    Batch()->AddDropped(dropped);
    QVERIFY(!Part<QPlainTextEdit>("网址列表")->toPlainText().contains(QStringLiteral("x.y/9")));
    QVERIFY(Press("停止")->isEnabled());
    QElapsedTimer stopping;
    stopping.start();
    Press("停止")->click();
    QCOMPARE(Column(2),
             (QStringList{QStringLiteral("失败"), QStringLiteral("等待"), QStringLiteral("等待")}));
    QCOMPARE(Cell(0, 4), QStringLiteral("已停止"));
    QCOMPARE(Cell(0, 5), QStringLiteral("已停止"));
    QVERIFY(!Press("开始")->isEnabled());
    QVERIFY(!Press("重试失败的")->isEnabled());
    QCOMPARE(Part<QLabel>("批量提示")->text(), QStringLiteral("已停止，正在结束当前的下载……"));

    WaitForTheEnd();
    QVERIFY2(stopping.elapsed() < 1000, qPrintable(QString::number(stopping.elapsed())));
    QCOMPARE(Column(2),
             (QStringList{QStringLiteral("失败"), QStringLiteral("等待"), QStringLiteral("等待")}));
    QCOMPARE(shop_.RequestCount("/p/3.jpg"), 0);
    QVERIFY(Part<QLabel>("批量提示")->text().startsWith(QStringLiteral("已停止，还有2个未下载。")));
    // The seller's controls are back.
    for (const char* name : {"编辑框4", "按钮1", "选择框1", "选择框2", "选择框3", "选择框4"}) {
      QVERIFY2(Control<QWidget>(name)->isEnabled(), name);
    }
    QCOMPARE(window_->windowTitle(), shell::MainWindowTitle());

    ServeItem(1);
    Press("重试失败的")->click();
    WaitForTheEnd();
    QCOMPARE(Column(2),
             (QStringList{QStringLiteral("完成"), QStringLiteral("失败"), QStringLiteral("完成")}));
  }

  // While a job of the main window's own button runs, retrying waits as starting does: an
  // item beside it would share its fields and take its end for its own.
  void retryWaitsForTheMainWindowsOwnJob() {
    OpenBatch();
    PasteList(Item(2) + "\n");
    Press("开始")->click();
    WaitForTheEnd();
    QVERIFY(Press("重试失败的")->isEnabled());
    hold_ = true;
    state_->SetButtonEnabled(false);  // as the main window's job does when it begins
    Press("重试失败的")->click();
    QVERIFY(held_.empty());
    QCOMPARE(Cell(0, 2), QStringLiteral("失败"));
    QCOMPARE(Part<QLabel>("批量提示")->text(),
             QStringLiteral("正在下载中，请等当前的下载结束后再开始。"));
    state_->SetButtonEnabled(true);
    hold_ = false;
    ServeItem(2);
    Press("重试失败的")->click();
    WaitForTheEnd();
    QCOMPARE(Cell(0, 2), QStringLiteral("完成"));
  }

  void failedAddressesAreSavedAsAList() {
    OpenBatch();
    PasteList(ThreeItems() + "no address here\n");
    Press("开始")->click();
    WaitForTheEnd();
    QVERIFY(Part<QLabel>("批量提示")->text().startsWith(QStringLiteral("第5行不是网址，已跳过\n")));
    Press("保存失败的网址…")->click();
    std::ifstream file(PathFromUtf8(failedList_), std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    QCOMPARE(saved, Item(2) + "\n");
    QVERIFY(Part<QLabel>("批量提示")->text().endsWith(Q("已保存1个失败的网址：" + failedList_)));
  }

  // Several addresses pasted into the main window's box are offered as a batch: taken, they
  // go to the end of the batch window's list, cleaned, and the box is emptied.
  void severalAddressesInTheMainBoxAreOfferedAsABatch() {
    calls_->messageAnswer = 5;  // yes
    state_->SetText(TextControl::编辑框4,
                    Utf8ToGbk("  https://item.taobao.com/item.htm?id=1&spm=x\n"
                              "【淘宝】https://m.tb.cn/h.5abc?tk=xyz 「宝贝」\r\nc.d/3.jpg  "));
    QTest::keyClick(Control<QLineEdit>("编辑框4"), Qt::Key_Return);
    QVERIFY(Batch());
    QCOMPARE(Part<QPlainTextEdit>("网址列表")->toPlainText(),
             QStringLiteral("https://item.taobao.com/item.htm?id=1\n"
                            "https://m.tb.cn/h.5abc?tk=xyz\nhttp://c.d/3.jpg"));
    QCOMPARE(calls_->Messages(), std::vector<std::string>{"信息：|用批量下载打开这3个网址？"});
    QCOMPARE(state_->GetText(TextControl::编辑框4), Text());
    QVERIFY(workers_.empty());
  }

  // A drop of links and of .txt files adds their lines at the end of the list.
  void droppedLinksAndListFilesAreAdded() {
    OpenBatch();
    PasteList("a.b/1");
    const std::string listFile = save_ + "/list.txt";
    {
      std::ofstream out(PathFromUtf8(listFile), std::ios::binary);
      out << "\xEF\xBB\xBF"
             "c.d/3\r\n# 注释\r\n";
    }
    QMimeData links;
    links.setUrls({QUrl(QStringLiteral("https://e.f/2")), QUrl::fromLocalFile(Q(listFile))});
    Batch()->AddDropped(links);
    QMimeData text;
    text.setText(QStringLiteral("g.h/4\ng.h/5"));
    Batch()->AddDropped(text);
    const QString list = Part<QPlainTextEdit>("网址列表")->toPlainText();
    QCOMPARE(list, QStringLiteral("a.b/1\nhttps://e.f/2\nc.d/3\n# 注释\ng.h/4\ng.h/5"));
    QCOMPARE(ReadBatchList(shell::GbkFromQString(list)).addresses,
             (TextList{"a.b/1", "https://e.f/2", "c.d/3", "g.h/4", "g.h/5"}));
  }

  // A dropped name that ends in .txt but is no file on a disk, such as a named pipe, is not
  // read: opening it would wait for a writer with the window frozen.
  void droppedPipeIsNotRead() {
#ifdef _WIN32
    QSKIP("named pipes in the file system are a POSIX tool");
#else
    OpenBatch();
    PasteList("a.b/1");
    const std::string pipe = save_ + "/list.txt";
    QCOMPARE(::mkfifo(pipe.c_str(), 0600), 0);
    // Should the drop wait for a writer, one comes after a while and the wait shows as lines.
    std::atomic<bool> dropped = false;
    std::thread writer([&pipe, &dropped] {
      for (int i = 0; i < 40 && !dropped; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      if (dropped) {
        return;
      }
      const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        const std::string lines = "x.y/9\n";
        [[maybe_unused]] const auto written = ::write(fd, lines.data(), lines.size());
        ::close(fd);
      }
    });
    QMimeData links;
    links.setUrls({QUrl::fromLocalFile(Q(pipe))});
    Batch()->AddDropped(links);
    dropped = true;
    writer.join();
    QCOMPARE(Part<QPlainTextEdit>("网址列表")->toPlainText(), QStringLiteral("a.b/1"));
    QCOMPARE(Part<QLabel>("批量提示")->text(), QStringLiteral("未能读入文件：list.txt"));
#endif
  }

  // Sixty lines that are no address make one line of the note, the first few by number; each
  // of them is in its tooltip, and the window keeps its size.
  void linesThatAreNoAddressAreCountedInOneLine() {
    OpenBatch();
    const int heightBefore = Batch()->height();
    std::string list = Item(1) + "\n";
    for (int i = 0; i < 60; ++i) {
      list += "junk line " + std::to_string(i) + "\n";
    }
    PasteList(list);
    Press("开始")->click();
    WaitForTheEnd();
    auto* note = Part<QLabel>("批量提示");
    QVERIFY2(note->text().startsWith(QStringLiteral("第2、3、4行等60行不是网址，已跳过\n")),
             qPrintable(note->text()));
    QCOMPARE(note->toolTip().count(QLatin1Char('\n')), 59);
    QVERIFY(note->toolTip().endsWith(QStringLiteral("第61行：junk line 59")));
    QApplication::processEvents();
    QCOMPARE(Batch()->height(), heightBefore);
  }

  // The list is kept as it is edited, before any start; Tab moves on instead of typing a tab;
  // Esc closes the window.
  void theListIsKeptAsEditedTabMovesOnEscCloses() {
    OpenBatch();
    auto* list = Part<QPlainTextEdit>("网址列表");
    list->setFocus();
    QTest::keyClicks(list, "a.b/1");
    QTRY_COMPARE(GbkToUtf8(RememberedBatchList()), std::string("a.b/1"));
    QTest::keyClick(list, Qt::Key_Tab);
    QCOMPARE(list->toPlainText(), QStringLiteral("a.b/1"));
    QTest::keyClick(Batch(), Qt::Key_Escape);
    QTRY_VERIFY(!Batch()->isVisible());
  }

  // A repeated address is marked; closing the window while the batch runs asks whether to stop
  // it or to run on in the background.
  void closingWhileItRunsAsksAndARepeatIsMarked() {
    OpenBatch();
    shop_.ServeLate("/item.htm?id=1", "<img src=\"" + shop_.Url("/p/1.jpg") + "\">", 1500);
    PasteList(Item(1) + "\n" + Item(3) + "\n" + Item(1) + "\n");
    QCOMPARE(Cell(2, 5), QStringLiteral("<none>"));
    Press("开始")->click();
    QCOMPARE(Cell(2, 5), QStringLiteral("与第1个重复"));
    QTRY_COMPARE(Cell(0, 2), QStringLiteral("下载中"));
    int asked = 0;
    Batch()->SetCloseQuestion([&asked] {
      ++asked;
      return BatchWindow::CloseChoice::RunOn;
    });
    Batch()->close();
    QCOMPARE(asked, 1);
    QVERIFY(!Batch()->isVisible());
    QVERIFY2(Batch()->run().Active(), "it runs on in the background");
    window_->OnBatch();
    Batch()->SetCloseQuestion([&asked] {
      ++asked;
      return BatchWindow::CloseChoice::Stop;
    });
    Batch()->close();
    QCOMPARE(asked, 2);
    QVERIFY(Batch()->run().queue().stopped());
    WaitForTheEnd();
  }

  void theListOfTheLastBatchComesBack() {
    RememberBatchList(Utf8ToGbk(Item(7) + "\n"));
    OpenBatch();
    QCOMPARE(Part<QPlainTextEdit>("网址列表")->toPlainText(), Q(Item(7) + "\n"));
  }
};

}  // namespace kelvrane::test

KELVRANE_QTEST_MAIN(kelvrane::test::BatchTest)
#include "batch_test.moc"
