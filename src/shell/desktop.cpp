#include "shell/desktop.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QUrl>
#include <cstdio>
#include <cstdlib>

#include "base/codepage.h"
#include "base/files.h"
#include "base/text.h"

namespace kelvrane::shell {

namespace {

// An address with a scheme ("http://", "tencent://") goes to its handler; anything else is a
// path of this computer.
QUrl TargetUrl(const Text& target) {
  const QString text = QString::fromStdString(GbkToUtf8(target));
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
  if (scheme.match(text).hasMatch()) {
    return QUrl(text, QUrl::TolerantMode);
  }
  return QUrl::fromLocalFile(QString::fromStdString(NativePath(target)));
}

// True when the desktop names a program for the address's scheme. Web addresses and files
// always have one; for another scheme ("tencent://") the desktop's own launcher would only say
// that it has none, long after it was started.
bool DesktopHandles(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
      scheme == QLatin1String("file")) {
    return true;
  }
  QProcess query;
  query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                           QStringLiteral("x-scheme-handler/") + scheme});
  constexpr int kQueryMilliseconds = 2000;
  if (!query.waitForFinished(kQueryMilliseconds) || query.exitCode() != 0) {
    query.kill();
    return false;
  }
  return !query.readAllStandardOutput().trimmed().isEmpty();
}

}  // namespace

bool DisplayAvailable() {
  const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
  if (!platform.isEmpty() && !platform.startsWith(QLatin1String("xcb")) &&
      !platform.startsWith(QLatin1String("wayland"))) {
    return true;  // offscreen, vnc and the like need no screen
  }
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

Text StartSaveFolder(const Text& working) {
  if (TextFind(working, "Rar$") > 0) {
    return Utf8ToGbk(QDir::homePath().toStdString());
  }
  return working;
}

QStringList ChineseFontNames() {
  return {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("文泉驿微米黑")};
}

bool OpenOnDesktop(const Text& target) {
  const QUrl url = TargetUrl(target);
  return DesktopHandles(url) && QDesktopServices::openUrl(url);
}

void LeaveProcess(int code) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::quick_exit(code);
}

}  // namespace kelvrane::shell
