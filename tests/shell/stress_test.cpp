// A worker writing the window state thousands of times while the window runs: every write
// lands, the window shows the final values, and nothing blocks. Built once more with the
// thread sanitizer.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <atomic>
#include <thread>

#include "shell/main_window.h"
#include "shell_test_support.h"

using namespace kelvrane;
using namespace kelvrane::shell;

class StressTest : public QObject {
  Q_OBJECT

 private slots:
  void workerWritesWhileTheWindowRuns() {
    test::RecordWindowCalls();
    WindowState state;
    MainWindow::Options options;
    options.startWorker = [](std::function<void()>) { return true; };
    options.endProgram = [] {};
    MainWindow window(state, options);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* address = window.findChild<QLineEdit*>(QStringLiteral("编辑框4"));
    auto* html = window.findChild<QPlainTextEdit*>(QStringLiteral("编辑框5"));

    state.SetText(TextControl::编辑框4, "");
    constexpr int kRounds = 4000;
    std::atomic<bool> done = false;
    std::string expectedLog;
    for (int i = 0; i < kRounds; ++i) {
      expectedLog += "http://img/" + std::to_string(i) + ".jpg\r\n";
    }

    std::thread worker([&] {
      for (int i = 0; i < kRounds; ++i) {
        state.AppendToBox(TextControl::编辑框3, "http://img/" + std::to_string(i) + ".jpg\r\n");
        state.SetText(TextControl::透明标签4,
                      Gbk("新下载：") + std::to_string(i + 1) + Gbk("个文件"));
        state.SetProgress(i % 101);
        state.SetText(TextControl::按钮2, i % 2 ? BusyCaption() : IdleCaption());
        state.SetButtonEnabled(i % 2 == 0);
        state.SetTicked(static_cast<TickControl>(i % 4), i % 3 != 0);
        if (i % 50 == 0) {
          state.SetText(TextControl::编辑框5, "<p>" + std::to_string(i) + "</p>");
        }
        if (i % 10 == 0) {
          state.AppendToBox(TextControl::编辑框1, "a.css\r\n");
        }
        // Reads from the worker as jobs do.
        (void)state.GetText(TextControl::编辑框2);
        (void)state.IsTicked(TickControl::选择框1);
      }
      state.SetProgress(100);
      done = true;
    });

    // Meanwhile the user types into the address box and the window keeps handling events.
    int typed = 0;
    while (!done) {
      if (typed < 200) {
        QTest::keyClick(address, Qt::Key_A);
        ++typed;
      }
      QCoreApplication::processEvents();
    }
    worker.join();

    // Every write was made before the join, so every update it queued is waiting now: one
    // delivery of the posted events must bring every widget to the state's final values.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(window.findChild<QPlainTextEdit*>(QStringLiteral("编辑框3"))->toPlainText(),
             QString::fromStdString(expectedLog).replace("\r\n", "\n"));
    QCOMPARE(state.GetText(TextControl::编辑框3), expectedLog);
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("透明标签4"))->text(),
             QStringLiteral("新下载：%1个文件").arg(kRounds));
    QCOMPARE(window.findChild<QProgressBar*>(QStringLiteral("进度条1"))->value(), 100);
    auto* button = window.findChild<QPushButton*>(QStringLiteral("按钮2"));
    QCOMPARE(button->text(), QStringLiteral("正在下载中……"));
    QCOMPARE(button->isEnabled(), state.ButtonEnabled());
    for (int i = 0; i < 4; ++i) {
      auto* box = window.findChild<QCheckBox*>(QStringLiteral("选择框%1").arg(i + 1));
      QCOMPARE(box->isChecked(), state.IsTicked(static_cast<TickControl>(i)));
    }
    QCOMPARE(html->toPlainText(), QStringLiteral("<p>%1</p>").arg((kRounds - 1) / 50 * 50));
    QCOMPARE(state.GetText(TextControl::编辑框4), std::string(typed, 'a'));
    QCOMPARE(address->text(), QString(typed, QLatin1Char('a')));
    QCOMPARE(state.GetText(TextControl::编辑框1).size(), std::size_t{kRounds / 10 * 7});
  }
};

KELVRANE_QTEST_MAIN(StressTest)
#include "stress_test.moc"
