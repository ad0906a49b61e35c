// Start-up as separate processes: one copy per user, the message of a second copy, and the
// one-line notice when there is no display. Also the default save folder.
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>

#include "base/files.h"
#include "shell/app.h"
#include "shell/main_window.h"
#include "shell/single_instance.h"
#include "shell_test_support.h"

using namespace kelvrane;
using namespace kelvrane::shell;

namespace {

QStringList LogLines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace

class InstanceTest : public QObject {
  Q_OBJECT

 private:
  QString folder_;
  QString log_;

  QProcess* StartCopy(QObject* owner) {
    auto* process = new QProcess(owner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", folder_ + "/runtime");
    env.insert("HOME", folder_ + "/home");
    env.insert("XDG_DATA_HOME", folder_ + "/data");
    env.insert("KELVRANE_TEST_LOG", log_);
    process->setProcessEnvironment(env);
    process->setWorkingDirectory(folder_);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QStringLiteral(KELVRANE_PATH), {});
    return process;
  }

  int Count(const QString& line) { return LogLines(log_).count(line); }

 private slots:
  void init() {
    folder_ = QString::fromStdString(test::MakeTempFolder("instance"));
    for (const char* sub : {"runtime", "home", "data"})
      QDir(folder_).mkdir(sub);
    QFile::setPermissions(folder_ + "/runtime",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    log_ = folder_ + "/calls.log";
  }

  void secondCopyBringsTheFirstForwardAndEnds() {
    QObject owner;
    QProcess* first = StartCopy(&owner);
    QVERIFY(first->waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(Count("ready"), 1, 30000);

    QProcess* second = StartCopy(&owner);
    QVERIFY(second->waitForFinished(30000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(Count(QStringLiteral("message\tMorvel提醒您：\t请不要重复打开《Kelvrane》！")), 1);
    QTRY_COMPARE_WITH_TIMEOUT(Count("raise"), 1, 10000);
    // The second copy never showed its window.
    QCOMPARE(Count("ready"), 1);
    QCOMPARE(first->state(), QProcess::Running);

    // Once the first copy is gone (even without cleaning up), the next start is a first copy.
    first->kill();
    QVERIFY(first->waitForFinished(10000));
    QProcess* third = StartCopy(&owner);
    QTRY_COMPARE_WITH_TIMEOUT(Count("ready"), 2, 30000);
    QCOMPARE(third->state(), QProcess::Running);
    third->kill();
    QVERIFY(third->waitForFinished(10000));
  }

  void guardNameFollowsTheTitle() {
    const QString a = SingleInstanceName(MainWindowTitle());
    QCOMPARE(SingleInstanceName(MainWindowTitle()), a);
    QVERIFY(a != SingleInstanceName(QString(MainWindowTitle()).replace("V6.0", "V6.1")));
    QVERIFY(a.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR")));
  }

  void withoutDisplayTheProgramSaysSoInOneLine() {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
      env.remove(name);
    env.insert("XDG_RUNTIME_DIR", folder_ + "/runtime");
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
    const std::filesystem::path keep = std::filesystem::current_path();
    const std::filesystem::path plain = folder_.toStdString() + "/tools";
    const std::filesystem::path rar = folder_.toStdString() + "/Rar$EXa0.123";
    std::filesystem::create_directories(plain);
    std::filesystem::create_directories(rar);
    std::filesystem::current_path(plain);
    QCOMPARE(DefaultSaveFolder(), Utf8ToGbk(plain.string()));
    std::filesystem::current_path(rar);
    QCOMPARE(DefaultSaveFolder(), Utf8ToGbk(QDir::homePath().toStdString()));
    std::filesystem::current_path(keep);
  }
};

KELVRANE_QTEST_MAIN(InstanceTest)
#include "instance_test.moc"
