/*
 * Keeps one dialog object that is filled, shown and hidden again for job after job. ShowJobEnd is
 * the entry after a job: with no failures it hides and empties the list, otherwise it positions a
 * hidden list and hands over to ShowFailures. ShowFailures turns the failures into plain text and
 * shows the window without activating it.
 */
#include "shell/failure_list.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "base/codepage.h"
#include "jobs/failure_notes.h"
#include "shell/window_fit.h"

namespace kelvrane::shell {

FailureList::FailureList(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("失败清单"));
  setWindowTitle(QStringLiteral("未能完成的下载"));
  setModal(false);
  // It tells; the seller's typing stays where it was.
  setAttribute(Qt::WA_ShowWithoutActivating);
  heading_ = new QLabel(this);
  notes_ = new QPlainTextEdit(this);
  notes_->setReadOnly(true);
  notes_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  notes_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::AcceptRole);
  // Hides the dialog instead of destroying it, so that the next job can fill it again.
  connect(close, &QPushButton::clicked, this, &QDialog::hide);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading_);
  layout->addWidget(notes_);
  layout->addWidget(buttons);
  resize(640, 280);
  KeepInsideScreenWhenShown(this);
}

void FailureList::ShowJobEnd(const std::vector<SaveFailure>& failures, const Text& saveFolder) {
  // The text is cleared as well as hidden; otherwise heading() and notes() would still report the
  // failures of an earlier job.
  if (failures.empty()) {
    hide();
    heading_->clear();
    notes_->clear();
    return;
  }
  // Only a hidden list is placed; one that is already open stays where the user dragged it.
  if (!isVisible() && parentWidget()) {
    PlaceBeside(*parentWidget()->window());
  }
  ShowFailures(QStringLiteral("本次下载有%1项未能完成：").arg(failures.size()), failures,
               saveFolder);
}

void FailureList::ShowFailures(const QString& heading, const std::vector<SaveFailure>& failures,
                               const Text& saveFolder) {
  heading_->setText(heading);
  QString notes = QString::fromStdString(GbkToUtf8(FailureNotes(failures, saveFolder)));
  // Leaves single line feeds, the form in which toPlainText gives the text back.
  notes.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  notes_->setPlainText(notes);
  show();
  raise();
}

// QRect::right() is the last pixel inside, hence the 1. With a frame ending at x 1169 the list
// starts at 1178, and at 640 wide it needs the screen to reach 1818. When no side has room, the
// place on the right stands.
void FailureList::PlaceBeside(const QWidget& window) {
  constexpr int kGap = 8;
  const QRect frame = window.frameGeometry();
  const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  const QRect room = screen ? screen->availableGeometry() : QRect();
  const QSize size = frameGeometry().size().expandedTo(sizeHint()).expandedTo(this->size());
  QPoint at(frame.right() + 1 + kGap, frame.top());
  if (!room.isEmpty() && at.x() + size.width() > room.right()) {
    if (frame.bottom() + kGap + size.height() <= room.bottom()) {
      at = QPoint(frame.left(), frame.bottom() + 1 + kGap);
    } else if (frame.left() - kGap - size.width() >= room.left()) {
      at = QPoint(frame.left() - kGap - size.width(), frame.top());
    }
  }
  move(at);
}

QString FailureList::heading() const {
  return heading_->text();
}

QString FailureList::notes() const {
  return notes_->toPlainText();
}

}  // namespace kelvrane::shell
