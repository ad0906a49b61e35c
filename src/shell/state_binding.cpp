#include "shell/state_binding.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QThread>
#include <algorithm>
#include <utility>

#include "base/codepage.h"
#include "shell/failure_list.h"
#include "shell/qt_text.h"

namespace kelvrane::shell {

namespace {
// A multi-line box gives its lines back joined by "\r\n", as the jobs write them.
Text FromMultiLine(const QString& text) {
  QString withBreaks = text;
  withBreaks.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return GbkFromQString(withBreaks);
}

std::size_t Index(TextControl c) {
  return static_cast<std::size_t>(c);
}

// Appends at the end of the box and scrolls the end into view; keeps the box's own selection
// only when nothing new arrived.
void AppendToEdit(QPlainTextEdit* edit, const QString& text) {
  QTextCursor cursor = edit->textCursor();
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(text);
  edit->setTextCursor(cursor);
  edit->ensureCursorVisible();
}
}  // namespace

StateBinding::StateBinding(WindowState& state, BoundWidgets widgets, QObject* parent)
    : QObject(parent), state_(state), widgets_(widgets) {
  ShowAll();
  WireUserEdits();
  state_.AddListener([this](const StateChange& change) { OnChange(change); });
}

std::size_t StateBinding::SlotOf(const StateChange& change) {
  switch (change.what) {
    case Changed::Text:
      return Index(change.text);
    case Changed::Tick:
      return kTickSlot + static_cast<std::size_t>(change.tick);
    case Changed::ButtonEnabled:
      return kEnabledSlot;
    case Changed::Progress:
    case Changed::Failure:
    case Changed::JobEnd:
      return kProgressSlot;
  }
  return kProgressSlot;
}

void StateBinding::OnChange(const StateChange& change) {
  if (change.what == Changed::Failure) {
    return;  // the counter label shows the count; the list follows at the job's end
  }
  if (change.what == Changed::JobEnd) {
    // A batch's items keep their failures in the batch window: no list per item.
    if (!change.batchItem) {
      ShowJobEnd(change.failures);
    }
    return;
  }
  const std::size_t slot = SlotOf(change);
  if (QThread::currentThread() == thread()) {
    Show(slot);
    return;
  }
  // Only the first write of a burst queues a call; the call clears the mark before it reads,
  // so a write that lands after its read queues the next one.
  if (pending_[slot].exchange(true, std::memory_order_acq_rel)) {
    return;
  }
  QMetaObject::invokeMethod(
      this,
      [this, slot] {
        pending_[slot].store(false, std::memory_order_release);
        Show(slot);
      },
      Qt::QueuedConnection);
}

void StateBinding::ShowJobEnd(const std::vector<SaveFailure>& failures) {
  if (!widgets_.failures) {
    return;
  }
  if (QThread::currentThread() == thread()) {
    widgets_.failures->ShowJobEnd(failures, state_.GetText(TextControl::编辑框2));
    return;
  }
  // Every job's end is shown, in order: the last one shown is the last job's.
  QMetaObject::invokeMethod(
      this,
      [this, failures] {
        widgets_.failures->ShowJobEnd(failures, state_.GetText(TextControl::编辑框2));
      },
      Qt::QueuedConnection);
}

void StateBinding::ShowAll() {
  for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
    Show(slot);
  }
}

void StateBinding::Show(std::size_t slot) {
  applying_ = true;
  if (slot < kTextControlCount) {
    ShowText(static_cast<TextControl>(slot));
  } else if (slot < kEnabledSlot) {
    const auto tick = static_cast<TickControl>(slot - kTickSlot);
    if (QCheckBox* box = widgets_.options[slot - kTickSlot]) {
      box->setChecked(state_.IsTicked(tick));
    }
  } else if (slot == kEnabledSlot) {
    if (widgets_.download) {
      ShowButtonEnabled(state_.ButtonEnabled());
    }
  } else if (widgets_.progress) {
    widgets_.progress->setValue(std::clamp(state_.Progress(), 0, 100));
  }
  applying_ = false;
}

void StateBinding::ShowButtonEnabled(bool enabled) {
  QPushButton* download = widgets_.download;
  // Disabling the focused button moves the focus on to the next control; it comes back when
  // the job ends, so that Space and Enter press the button again.
  if (!enabled && download->isEnabled()) {
    refocusDownload_ = download->hasFocus();
  }
  download->setEnabled(enabled);
  if (enabled && std::exchange(refocusDownload_, false)) {
    download->setFocus(Qt::OtherFocusReason);
  }
}

void StateBinding::ShowText(TextControl control) {
  const Text current = state_.GetText(control);
  Text& shown = shown_[Index(control)];
  if (current == shown) {
    return;
  }
  const bool grew = current.size() > shown.size() && current.compare(0, shown.size(), shown) == 0;
  const std::string_view added = std::string_view(current).substr(grew ? shown.size() : 0);
  switch (control) {
    case TextControl::编辑框4:
      if (widgets_.address) {
        widgets_.address->setText(QStringFromGbk(current));
      }
      break;
    case TextControl::编辑框2:
      if (widgets_.saveFolder) {
        // The box is disabled and cannot scroll: the whole path is its tooltip.
        widgets_.saveFolder->setText(QStringFromGbk(current));
        widgets_.saveFolder->setToolTip(QStringFromGbk(current));
      }
      break;
    case TextControl::编辑框1:
    case TextControl::编辑框3:
    case TextControl::编辑框5: {
      QPlainTextEdit* edit = control == TextControl::编辑框1   ? widgets_.styles
                             : control == TextControl::编辑框3 ? widgets_.log
                                                               : widgets_.html;
      if (!edit) {
        break;
      }
      if (grew) {
        AppendToEdit(edit, QStringFromGbk(added));
      } else {
        edit->setPlainText(QStringFromGbk(current));
      }
      break;
    }
    case TextControl::透明标签4:
      if (widgets_.counter) {
        widgets_.counter->setText(QStringFromGbk(current));
      }
      break;
    case TextControl::按钮2:
      if (widgets_.download) {
        widgets_.download->setText(QStringFromGbk(current));
      }
      break;
  }
  shown = current;
}

void StateBinding::TakeUserText(TextControl control, const Text& text) {
  if (applying_) {
    return;
  }
  shown_[Index(control)] = text;
  state_.SetText(control, text);
}

void StateBinding::WireUserEdits() {
  if (widgets_.address) {
    connect(widgets_.address, &QLineEdit::textEdited, this, [this](const QString& text) {
      TakeUserText(TextControl::编辑框4, GbkFromQString(text));
    });
  }
  const std::pair<QPlainTextEdit*, TextControl> boxes[] = {
      {widgets_.styles, TextControl::编辑框1},
      {widgets_.log, TextControl::编辑框3},
      {widgets_.html, TextControl::编辑框5},
  };
  for (const auto& [edit, control] : boxes) {
    if (!edit) {
      continue;
    }
    connect(edit, &QPlainTextEdit::textChanged, this, [this, edit = edit, control = control] {
      if (!applying_) {
        TakeUserText(control, FromMultiLine(edit->toPlainText()));
      }
    });
  }
  for (std::size_t i = 0; i < kTickControlCount; ++i) {
    if (QCheckBox* box = widgets_.options[i]) {
      connect(box, &QCheckBox::clicked, this, [this, i](bool ticked) {
        if (!applying_) {
          state_.SetTicked(static_cast<TickControl>(i), ticked);
        }
      });
    }
  }
}

}  // namespace kelvrane::shell
