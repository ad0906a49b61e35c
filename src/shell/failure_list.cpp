#include "shell/failure_list.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/codepage.h"
#include "jobs/failure_notes.h"
#include "shell/window_fit.h"

namespace kelvrane::shell {

FailureList::FailureList(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("失败清单"));
  setWindowTitle(QStringLiteral("未能完成的下载"));
  setModal(false);
  heading_ = new QLabel(this);
  notes_ = new QPlainTextEdit(this);
  notes_->setReadOnly(true);
  notes_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  notes_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::AcceptRole);
  connect(close, &QPushButton::clicked, this, &QDialog::hide);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading_);
  layout->addWidget(notes_);
  layout->addWidget(buttons);
  resize(640, 280);
  KeepInsideScreenWhenShown(this);
}

void FailureList::ShowJobEnd(const std::vector<SaveFailure>& failures) {
  if (failures.empty()) {
    hide();
    heading_->clear();
    notes_->clear();
    return;
  }
  heading_->setText(QStringLiteral("本次下载有%1项未能完成：").arg(failures.size()));
  QString notes = QString::fromStdString(GbkToUtf8(FailureNotes(failures)));
  notes.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  notes_->setPlainText(notes);
  show();
  raise();
}

QString FailureList::heading() const {
  return heading_->text();
}

QString FailureList::notes() const {
  return notes_->toPlainText();
}

}  // namespace kelvrane::shell
