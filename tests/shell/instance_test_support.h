// The one-copy tests' set-up on every system: copies of the window program started as separate
// processes on the offscreen platform, in a fresh temporary folder, each writing what it shows
// to one log (KELVRANE_TEST_LOG) whose lines the tests count.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <filesystem>

#include "support/test_environment.h"

namespace kelvrane::test {

// What a second copy shows before it ends, as the log has it.
inline const QString kSecondCopyMessage =
    QStringLiteral("message\tMorvel提醒您：\t请不要重复打开《Kelvrane》！");

class ProgramCopies {
 public:
  ProgramCopies()
      : folder_(QString::fromStdString(MakeTempFolder("instance"))),
        log_(folder_ + "/calls.log"),
        environment_(QProcessEnvironment::systemEnvironment()) {
    environment_.insert("QT_QPA_PLATFORM", "offscreen");
    environment_.insert("KELVRANE_TEST_LOG", log_);
  }

  const QString& folder() const { return folder_; }

  // Makes the folder `name` in the temporary folder and names it in `variable` for every copy
  // started from now on. Returns its path.
  QString GiveFolder(const char* variable, const QString& name) {
    QDir(folder_).mkdir(name);
    const QString path = folder_ + "/" + name;
    environment_.insert(variable, QDir::toNativeSeparators(path));
    return path;
  }

  // Starts a copy in the temporary folder; `owner` owns the process.
  QProcess* Start(QObject* owner) const {
    auto* process = new QProcess(owner);
    process->setProcessEnvironment(environment_);
    process->setWorkingDirectory(folder_);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QStringLiteral(KELVRANE_PATH), {});
    return process;
  }

  // How many lines of the log, from every copy so far, are `line`.
  int Count(const QString& line) const {
    QFile file(log_);
    if (!file.open(QIODevice::ReadOnly)) {
      return 0;
    }
    return QString::fromUtf8(file.readAll())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
        .count(line);
  }

 private:
  QString folder_;
  QString log_;
  QProcessEnvironment environment_;
};

// The folders the default save folder is tried in, made in `folder`: a plain one, and one named
// as an archiver names the folder it unpacks a program into to run it.
struct StartFolders {
  std::filesystem::path plain;
  std::filesystem::path unpacked;
};
inline StartFolders MakeStartFolders(const QString& folder) {
  const StartFolders made{PathFromUtf8(folder.toStdString() + "/tools"),
                          PathFromUtf8(folder.toStdString() + "/Rar$EXa0.123")};
  std::filesystem::create_directories(made.plain);
  std::filesystem::create_directories(made.unpacked);
  return made;
}

}  // namespace kelvrane::test
