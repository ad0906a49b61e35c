// Start-up as separate processes: one copy per user, the message of a second copy, and the
// one-line notice when there is no display. Also the default save folder.
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <memory>

#include "base/files.h"
#include "instance_test_support.h"
#include "shell/app.h"
#include "shell/main_window.h"
#include "shell/single_instance.h"
#include "shell_test_support.h"
#include "support/system.h"

using namespace kelvrane;
using namespace kelvrane::shell;

class InstanceTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<test::ProgramCopies> copies_;

 private slots:
  void init() {
    copies_ = std::make_unique<test::ProgramCopies>();
    const QString runtime = copies_->GiveFolder("XDG_RUNTIME_DIR", "runtime");
    // The XDG rules want this folder open to its owner alone (0700); mkdir leaves the mode to the
    // umask.
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    copies_->GiveFolder("HOME", "home");
    copies_->GiveFolder("XDG_DATA_HOME", "data");
  }

  void secondCopyBringsTheFirstForwardAndEnds() {
    // Owns the processes, so a failed check that returns early still destroys them, which kills
    // any still running.
    QObject owner;
    QProcess* first = copies_->Start(&owner);
    QVERIFY(first->waitForStarted());
    // Being started is not enough: without waiting for "ready", the two copies could race to be
    // first.
    QTRY_COMPARE_WITH_TIMEOUT(copies_->Count("ready"), 1, 30000);

    QProcess* second = copies_->Start(&owner);
    QVERIFY(second->waitForFinished(30000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(copies_->Count(test::kSecondCopyMessage), 1);
    QTRY_COMPARE_WITH_TIMEOUT(copies_->Count("raise"), 1, 10000);
    // The second copy never showed its window.
    QCOMPARE(copies_->Count("ready"), 1);
    QCOMPARE(first->state(), QProcess::Running);

    // Once the first copy is gone (even without cleaning up), the next start is a first copy.
    first->kill();
    QVERIFY(first->waitForFinished(10000));
    QProcess* third = copies_->Start(&owner);
    QTRY_COMPARE_WITH_TIMEOUT(copies_->Count("ready"), 2, 30000);
    QCOMPARE(third->state(), QProcess::Running);
    third->kill();
    QVERIFY(third->waitForFinished(10000));
  }

  void guardNameFollowsTheTitle() {
    const QString a = SingleInstanceName(MainWindowTitle());
    QCOMPARE(SingleInstanceName(MainWindowTitle()), a);
    // Also fails if the title no longer holds "V6.0", since replace() then changes nothing and the
    // names match.
    QVERIFY(a != SingleInstanceName(QString(MainWindowTitle()).replace("V6.0", "V6.1")));
    QVERIFY(a.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR")));
  }

  // The channel's socket lies only in a folder that no other user may enter or make first:
  // the runtime folder when it is private, else a private folder of the program's in the
  // user's cache folder. A shared folder such as /tmp, or a runtime folder left open, is not
  // used; nor is the program's folder once something else made it open.
  void channelLivesInAPrivateFolder_data() {
    QTest::addColumn<QString>("runtime");  // private, open, link, missing or unset
    QTest::addColumn<bool>("inRuntime");
    QTest::addColumn<bool>("ownFolderTakenFirst");
    QTest::newRow("private runtime folder") << "private" << true << false;
    QTest::newRow("runtime folder open to others") << "open" << false << false;
    QTest::newRow("runtime folder is a link") << "link" << false << false;
    QTest::newRow("runtime folder missing") << "missing" << false << false;
    QTest::newRow("no runtime folder") << "unset" << false << false;
    QTest::newRow("no runtime folder, own folder made open") << "unset" << false << true;
  }

  void channelLivesInAPrivateFolder() {
    QFETCH(QString, runtime);
    QFETCH(bool, inRuntime);
    QFETCH(bool, ownFolderTakenFirst);
    const QString base = copies_->folder() + "/channel";
    const QString runtimePath = base + "/runtime";
    QVERIFY(QDir().mkpath(base + "/private"));
    QVERIFY(QFile::setPermissions(base + "/private", QFileDevice::ReadOwner |
                                                         QFileDevice::WriteOwner |
                                                         QFileDevice::ExeOwner));
    if (runtime == "private" || runtime == "open") {
      QVERIFY(QDir().mkpath(runtimePath));
      QVERIFY(::chmod(QFile::encodeName(runtimePath).constData(),
                      runtime == "private" ? 0700 : 0777) == 0);
    } else if (runtime == "link") {
      QVERIFY(QFile::link(base + "/private", runtimePath));
    }
    const QString cache = base + "/cache";
    if (ownFolderTakenFirst) {
      QVERIFY(QDir().mkpath(cache + "/kelvrane-channel"));
      QVERIFY(::chmod(QFile::encodeName(cache + "/kelvrane-channel").constData(), 0777) == 0);
    }
    const test::EnvironmentChange runtimeChange(
        "XDG_RUNTIME_DIR", runtime == "unset" ? nullptr : runtimePath.toUtf8().constData());
    const test::EnvironmentChange cacheChange("XDG_CACHE_HOME", cache.toUtf8().constData());

    const QString name = SingleInstanceName(MainWindowTitle());
    if (ownFolderTakenFirst) {
      QCOMPARE(name, QString());
      SingleInstance guard(MainWindowTitle());
      QVERIFY(!guard.SignalRunningCopy());
      return;
    }
    QVERIFY(!name.isEmpty());
    const QString folder = QFileInfo(name).path();
    QCOMPARE(folder == runtimePath, inRuntime);
    struct stat info {};
    QVERIFY(::lstat(QFile::encodeName(folder).constData(), &info) == 0);
    QVERIFY(S_ISDIR(info.st_mode));
    QCOMPARE(info.st_uid, ::geteuid());
    QCOMPARE(info.st_mode & 077, 0u);
  }

  void withoutDisplayTheProgramSaysSoInOneLine() {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
      env.remove(name);
    }
    env.insert("XDG_RUNTIME_DIR", copies_->folder() + "/runtime");
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(KELVRANE_PATH), {});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 1);
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
    const QString message = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(message.count(QLatin1Char('\n')), 1);
    QVERIFY(message.endsWith(QLatin1Char('\n')));
    QVERIFY(message.contains("xvfb-run ./run"));
    QVERIFY(message.contains("kelvrane-cli"));
  }

  void defaultSaveFolder() {
    const test::StartFolders folders = test::MakeStartFolders(copies_->folder());
    {
      // The inner block ends this change before the next one begins.
      const test::WorkingFolderChange change(folders.plain);
      QCOMPARE(DefaultSaveFolder(), Utf8ToGbk(folders.plain.string()));
    }
    const test::WorkingFolderChange change(folders.unpacked);
    // In a folder named like "Rar$EXa0.123" the home folder is expected, not the working folder.
    QCOMPARE(DefaultSaveFolder(), Utf8ToGbk(QDir::homePath().toStdString()));
  }
};

KELVRANE_QTEST_MAIN(InstanceTest)
#include "instance_test.moc"
