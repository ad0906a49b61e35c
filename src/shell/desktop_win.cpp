// The Windows desktop: there is always a screen, the shell's "open" verb opens files and
// addresses, and the process ends through TerminateProcess (mingw's C library has no
// quick_exit).
#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/codepage.h"
#include "base/files.h"
#include "shell/desktop.h"
#include "shell/start_folder.h"

namespace kelvrane::shell {

bool DisplayAvailable() {
  return true;
}

namespace {

// A folder in its long form, as the file system names it: the temporary folder often comes in
// its short 8.3 form (C:\Users\ADMINI~1\...), and a program may be started from either.
Text LongFolder(const QString& folder) {
  const QString canonical = QFileInfo(folder).canonicalFilePath();
  return Utf8ToGbk(
      QDir::toNativeSeparators(canonical.isEmpty() ? folder : canonical).toStdString());
}

}  // namespace

Text StartSaveFolder(const Text& working) {
  const StartPlaces places{LongFolder(QCoreApplication::applicationDirPath()),
                           LongFolder(QDir::tempPath())};
  if (!UnfitStartFolder(working, places) &&
      !UnfitStartFolder(LongFolder(QString::fromStdString(GbkToUtf8(working))), places)) {
    return working;
  }
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (pictures.isEmpty()) {
    return {};
  }
  const QString folder = QDir(pictures).filePath(QStringLiteral("Kelvrane"));
  QDir().mkpath(folder);
  return Utf8ToGbk(QDir::toNativeSeparators(folder).toStdString());
}

QStringList ChineseFontNames() {
  return {QStringLiteral("Microsoft YaHei"), QStringLiteral("微软雅黑")};
}

bool OpenOnDesktop(const Text& target) {
  QString text = QString::fromStdString(GbkToUtf8(target));
  // An address with a scheme ("http://", "tencent://") goes to its handler as it is; anything
  // else is a path of this computer.
  static const QRegularExpression schemePattern(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*)://"));
  const QRegularExpressionMatch scheme = schemePattern.match(text);
  if (!scheme.hasMatch()) {
    text = QDir::toNativeSeparators(QString::fromStdString(NativePath(target)));
  }
  const QString name = scheme.captured(1).toLower();
  const bool webOrFile = !scheme.hasMatch() || name == QLatin1String("http") ||
                         name == QLatin1String("https") || name == QLatin1String("file");
  const std::wstring wide = text.toStdWString();
  SHELLEXECUTEINFOW open{};
  open.cbSize = sizeof open;
  // The shell itself reports a file it cannot open. For another scheme ("tencent://") without a
  // program the answer is only false, and the caller says what to do instead.
  open.fMask = webOrFile ? 0 : SEE_MASK_FLAG_NO_UI;
  open.lpVerb = L"open";
  open.lpFile = wide.c_str();
  open.nShow = SW_SHOWNORMAL;
  return ::ShellExecuteExW(&open) != FALSE;
}

void LeaveProcess(int code) {
  std::fflush(stdout);
  std::fflush(stderr);
  // Ends every thread at once; no destructor and no library's detach routine runs.
  ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(code));
  std::_Exit(code);
}

}  // namespace kelvrane::shell
