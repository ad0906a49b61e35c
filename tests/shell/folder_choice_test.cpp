// The folder browser and the cookies file dialog take only paths that the program can name: one
// that holds a character outside GBK is refused with a message, and nothing changes.
#include <QDir>
#include <QFileDialog>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "jobs/cookies_file.h"
#include "shell/gbk_paths.h"
#include "shell/main_window.h"
#include "shell/platform_hooks.h"
#include "shell_test_support.h"

using namespace kelvrane;
using namespace kelvrane::shell;
using namespace kelvrane::test;

class FolderChoiceTest : public QObject {
  Q_OBJECT

 private:
  std::vector<std::string> messages_;  // UTF-8

  // Opens the program's folder browser and picks `folder` in it (an absolute path, UTF-8).
  Text PickInDialog(const std::string& folder) {
    WindowHooks hooks = QtWindowHooks();
    hooks.showMessage = [this](const Text& message, int, const Text&) {
      messages_.push_back(GbkToUtf8(message));
      return 0;
    };
    InstallWindowHooks(std::move(hooks));
    bool answered = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) {
        return;
      }
      dialog->setDirectory(QString::fromStdString(folder));
      QMetaObject::invokeMethod(dialog, "accept");
      answered = true;
    });
    const Text picked = PickFolder(Gbk("选择要下载的位置"));
    [&] { QVERIFY(answered); }();
    return picked;
  }

 private slots:
  void init() { messages_.clear(); }

  void foldersOutsideGbkAreRefused_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("taken");
    QTest::newRow("Chinese") << QStringLiteral("店铺资料") << true;
    QTest::newRow("plain") << QStringLiteral("shop 2024") << true;
    QTest::newRow("emoji") << QStringLiteral("店铺\U0001F600资料") << false;
    QTest::newRow("outside GBK") << QStringLiteral("가게") << false;
  }

  void foldersOutsideGbkAreRefused() {
    QFETCH(QString, name);
    QFETCH(bool, taken);
    const std::filesystem::path root = MakeTempFolder("pick");
    const std::string folder = Utf8Of(root) + "/" + name.toStdString();
    std::filesystem::create_directories(PathFromUtf8(folder));
    const Text picked = PickInDialog(folder);
    if (taken) {
      QCOMPARE(GbkToUtf8(picked), folder);
      QVERIFY(messages_.empty());
    } else {
      QVERIFY(picked.empty());
      QCOMPARE(messages_.size(), std::size_t{1});
      QVERIFY2(messages_[0].find("无法使用的字符") != std::string::npos, messages_[0].c_str());
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  // The cookies file dialog refuses a file whose path GBK cannot name, and imports nothing.
  void cookiesFileOutsideGbkIsRefused() {
    WindowHooks hooks = QtWindowHooks();
    hooks.showMessage = [this](const Text& message, int, const Text&) {
      messages_.push_back(GbkToUtf8(message));
      return 0;
    };
    InstallWindowHooks(std::move(hooks));
    WindowState state;
    MainWindow::Options options;
    options.startWorker = [](std::function<void()>) { return true; };
    MainWindow window(state, options);
    const std::filesystem::path root = MakeTempFolder("cookies");
    const std::string file = Utf8Of(root) + "/饼干\U0001F36A.txt";
    std::ofstream(PathFromUtf8(file)) << ".taobao.com\tTRUE\t/\tTRUE\t0\tsid\tx\n";
    bool answered = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) {
        return;
      }
      dialog->selectFile(QString::fromStdString(file));
      QMetaObject::invokeMethod(dialog, "accept");
      answered = true;
    });
    window.OnImportCookies();
    QVERIFY(answered);
    QCOMPARE(messages_.size(), std::size_t{1});
    QVERIFY2(messages_[0].find("无法使用的字符") != std::string::npos, messages_[0].c_str());
    QVERIFY(RememberedCookiesFile().empty());
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  void gbkPathKeepsWhatGbkHolds() {
    QCOMPARE(GbkToUtf8(*GbkPath(QStringLiteral("/srv/店铺/图片"))), std::string("/srv/店铺/图片"));
    QVERIFY(!GbkPath(QStringLiteral("/srv/店铺\U0001F600")));
  }
};

KELVRANE_QTEST_MAIN(FolderChoiceTest)
#include "folder_choice_test.moc"
