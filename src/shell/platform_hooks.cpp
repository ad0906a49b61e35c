#include "shell/platform_hooks.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QThread>
#include <cstdlib>
#include <optional>

#include "base/codepage.h"
#include "base/files.h"
#include "shell/desktop.h"
#include "shell/gbk_paths.h"
#include "shell/qt_text.h"

namespace kelvrane::shell {

namespace {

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

}  // namespace

std::unique_ptr<QMessageBox> MakeMessageBox(const Text& message, int style, const Text& caption) {
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  for (const auto& set : kButtonSets) {
    if (set.style == (style & 0x0F)) {
      buttons = set.buttons;
    }
  }
  const QString title = caption.empty() ? QStringLiteral("信息：") : QStringFromGbk(caption);
  auto box = std::make_unique<QMessageBox>(IconOf(style), title, QStringFromGbk(message), buttons);
  box->setWindowModality(Qt::ApplicationModal);
  // What a box says can be selected and copied: a QQ number, a folder's path.
  box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  if (style & 0x1000) {
    box->setWindowFlag(Qt::WindowStaysOnTopHint);  // system-modal
  }
  // A short message would give a box too narrow for its caption, which the title bar then
  // cuts: an empty row as wide as the caption and the title bar's buttons keeps it readable.
  // QMessageBox sizes itself from its layout and ignores a minimum width set on the box.
  if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
    const int width = MessageBoxMinimumWidth(title, box->fontMetrics());
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
  return box;
}

int MessageBoxMinimumWidth(const QString& caption, const QFontMetrics& metrics) {
  // Room for the window icon and the title bar's buttons beside the caption.
  constexpr int kTitleBarExtras = 120;
  return metrics.horizontalAdvance(caption) + kTitleBarExtras;
}

namespace {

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
  const std::unique_ptr<QMessageBox> box = MakeMessageBox(message, style, caption);
  const auto answer = static_cast<QMessageBox::StandardButton>(box->exec());
  for (const auto& entry : kButtonCodes) {
    if (entry.button == answer) {
      return entry.code;
    }
  }
  return 0;
}

Text PickFolderDialog(const Text& title, const Text& startFolder) {
  if (!OnWindowThread()) {
    return {};  // a worker cannot wait for the user's choice
  }
  const QString start = startFolder.empty() ? QString() : QStringFromUtf8(NativePath(startFolder));
  const QString chosen = QFileDialog::getExistingDirectory(
      QApplication::activeWindow(), QStringFromGbk(title), start, QFileDialog::ShowDirsOnly);
  if (chosen.isEmpty()) {
    return {};
  }
  // The system's own separators ("\\" on Windows), without a trailing one except a drive's.
  QString path = QDir::toNativeSeparators(chosen);
  while (path.size() > 1 && path.endsWith(QDir::separator()) &&
         !path.endsWith(QStringLiteral(":\\"))) {
    path.chop(1);
  }
  // Taken with "?" in it, it would show so in the box and every save below it would fail.
  return PickedPath(path, FolderRefusal);
}

bool OpenTarget(const Text& target) {
  if (target.empty()) {
    return false;
  }
  if (!OnWindowThread()) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [target] { OpenTarget(target); }, Qt::QueuedConnection);
    return true;  // handed over; the window thread finds out
  }
  return OpenOnDesktop(target);
}

void AppendLine(const std::string& logPath, const std::string& line) {
  QFile file(QStringFromUtf8(logPath));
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
  hooks.pickFolder = [](const Text&, const Text&) { return Text(); };
  hooks.shellOpen = [logPath](const Text& target) {
    AppendLine(logPath, "open\t" + GbkToUtf8(target));
    return true;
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
  if (!path.empty()) {
    AppendLine(path, line);
  }
}

}  // namespace kelvrane::shell
