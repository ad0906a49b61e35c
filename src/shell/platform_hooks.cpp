#include "shell/platform_hooks.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>
#include <cstdlib>

#include "base/codepage.h"
#include "base/files.h"

namespace kelvrane::shell {

namespace {

QString Q(const Text& gbk) {
  return QString::fromStdString(GbkToUtf8(gbk));
}

// Button sets and icons of the message style, in the classic message-box numbering.
struct ButtonSet {
  int style;
  QMessageBox::StandardButtons buttons;
};
constexpr ButtonSet kButtonSets[] = {
    {0, QMessageBox::Ok},
    {1, QMessageBox::Ok | QMessageBox::Cancel},
    {2, QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore},
    {3, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel},
    {4, QMessageBox::Yes | QMessageBox::No},
    {5, QMessageBox::Retry | QMessageBox::Cancel},
};

struct ButtonCode {
  QMessageBox::StandardButton button;
  int code;
};
constexpr ButtonCode kButtonCodes[] = {
    {QMessageBox::Ok, 0},    {QMessageBox::Cancel, 1}, {QMessageBox::Abort, 2},
    {QMessageBox::Retry, 3}, {QMessageBox::Ignore, 4}, {QMessageBox::Yes, 5},
    {QMessageBox::No, 6},
};

QMessageBox::Icon IconOf(int style) {
  switch (style & 0xF0) {
    case 0x10:
      return QMessageBox::Critical;
    case 0x20:
      return QMessageBox::Question;
    case 0x30:
      return QMessageBox::Warning;
    case 0x40:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

bool OnWindowThread() {
  return QCoreApplication::instance() &&
         QThread::currentThread() == QCoreApplication::instance()->thread();
}

int ShowMessageBox(const Text& message, int style, const Text& caption) {
  if (!OnWindowThread()) {
    // Widgets belong to the window thread and a worker must never wait for it: the box is
    // handed over and shown there, and the worker goes on as if OK was pressed.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [message, style, caption] { ShowMessageBox(message, style, caption); },
        Qt::QueuedConnection);
    return 0;
  }
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  for (const auto& set : kButtonSets) {
    if (set.style == (style & 0x0F))
      buttons = set.buttons;
  }
  QMessageBox box(IconOf(style), caption.empty() ? QStringLiteral("信息：") : Q(caption),
                  Q(message), buttons);
  box.setWindowModality(Qt::ApplicationModal);
  if (style & 0x1000)
    box.setWindowFlag(Qt::WindowStaysOnTopHint);  // system-modal
  const auto answer = static_cast<QMessageBox::StandardButton>(box.exec());
  for (const auto& entry : kButtonCodes) {
    if (entry.button == answer)
      return entry.code;
  }
  return 0;
}

Text PickFolderDialog(const Text& title) {
  if (!OnWindowThread())
    return {};  // a worker cannot wait for the user's choice
  const QString chosen = QFileDialog::getExistingDirectory(QApplication::activeWindow(), Q(title),
                                                           QString(), QFileDialog::ShowDirsOnly);
  if (chosen.isEmpty())
    return {};
  QString path = chosen;
  while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
    path.chop(1);
  return Utf8ToGbk(path.toStdString());
}

// An address with a scheme ("http://", "tencent://") goes to its handler; anything else is a
// path of this computer.
QUrl TargetUrl(const Text& target) {
  const QString text = Q(target);
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
  if (scheme.match(text).hasMatch())
    return QUrl(text, QUrl::TolerantMode);
  return QUrl::fromLocalFile(QString::fromStdString(NativePath(target)));
}

void OpenTarget(const Text& target) {
  if (target.empty())
    return;
  if (!OnWindowThread()) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [target] { OpenTarget(target); }, Qt::QueuedConnection);
    return;
  }
  QDesktopServices::openUrl(TargetUrl(target));
}

void AppendLine(const std::string& logPath, const std::string& line) {
  QFile file(QString::fromStdString(logPath));
  if (file.open(QIODevice::Append | QIODevice::WriteOnly)) {
    file.write(QByteArray::fromStdString(line + "\n"));
  }
}

}  // namespace

WindowHooks QtWindowHooks() {
  WindowHooks hooks;
  hooks.showMessage = ShowMessageBox;
  hooks.pickFolder = PickFolderDialog;
  hooks.shellOpen = OpenTarget;
  hooks.pumpEvents = [] { QCoreApplication::processEvents(); };
  return hooks;
}

WindowHooks LoggingWindowHooks(const std::string& logPath) {
  WindowHooks hooks;
  hooks.showMessage = [logPath](const Text& message, int, const Text& caption) {
    AppendLine(logPath, "message\t" + GbkToUtf8(caption.empty() ? Gbk("信息：") : caption) + "\t" +
                            GbkToUtf8(message));
    return 0;
  };
  hooks.pickFolder = [](const Text&) { return Text(); };
  hooks.shellOpen = [logPath](const Text& target) {
    AppendLine(logPath, "open\t" + GbkToUtf8(target));
  };
  hooks.pumpEvents = [] { QCoreApplication::processEvents(); };
  return hooks;
}

std::string TestLogPath() {
  const char* path = std::getenv("KELVRANE_TEST_LOG");
  return path ? std::string(path) : std::string();
}

void TestLog(const std::string& line) {
  const std::string path = TestLogPath();
  if (!path.empty())
    AppendLine(path, line);
}

}  // namespace kelvrane::shell
