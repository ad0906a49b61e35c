/*
 * Turns mouse presses on labels, links and a picture into a signal carrying the button and the
 * screen position. A link listens to that signal from its own base class, so a left press opens
 * its target. Its colour is a palette entry, repainted as the pointer enters or leaves and once
 * the link is visited.
 */
#include "shell/widgets.h"

#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>

#include "base/codepage.h"
#include "base/platform.h"
#include "shell/qt_text.h"

namespace kelvrane::shell {

TransparentLabel::TransparentLabel(QWidget* parent) : QLabel(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAutoFillBackground(false);
}

void TransparentLabel::mousePressEvent(QMouseEvent* event) {
  emit pressed(event->button(), event->globalPosition().toPoint());
  // Presses on a label without a handler fall through to the window (dragging, menu).
  if (!isSignalConnected(QMetaMethod::fromSignal(&TransparentLabel::pressed))) {
    // Ignoring the event is what passes it on to the parent widget. A link is connected to its own
    // signal, so its presses are accepted whichever button was used.
    event->ignore();
  } else {
    event->accept();
  }
}

Hyperlink::Hyperlink(const QString& caption, const QString& target, const QString& fallbackMessage,
                     QWidget* parent)
    : TransparentLabel(parent), target_(target), fallbackMessage_(fallbackMessage) {
  setText(caption);
  setCursor(Qt::PointingHandCursor);
  QFont f = font();
  f.setUnderline(true);
  setFont(f);
  Paint(NormalColour());
  connect(this, &TransparentLabel::pressed, this, [this](Qt::MouseButton button, QPoint) {
    if (button == Qt::LeftButton) {
      Open();
    }
  });
}

void Hyperlink::Paint(const QColor& colour) {
  QPalette p = palette();
  p.setColor(QPalette::WindowText, colour);
  setPalette(p);
}

void Hyperlink::Open() {
  // Set before the attempt, so a target that fails to open still counts as visited when the
  // pointer leaves.
  visited_ = true;
  Paint(VisitedColour());
  if (!ShellOpen(GbkFromQString(target_)) && !fallbackMessage_.isEmpty()) {
    ShowMessage(GbkFromQString(fallbackMessage_));
  }
}

void Hyperlink::enterEvent(QEnterEvent* event) {
  Paint(HoverColour());
  TransparentLabel::enterEvent(event);
}

void Hyperlink::leaveEvent(QEvent* event) {
  Paint(visited_ ? VisitedColour() : NormalColour());
  TransparentLabel::leaveEvent(event);
}

Canvas::Canvas(QWidget* parent) : QWidget(parent) {}

void Canvas::setPicture(const QPixmap& picture) {
  picture_ = picture;
  update();
}

// Scales the picture to fill the widget, without keeping its proportions.
void Canvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(rect(), picture_);
}

void Canvas::mousePressEvent(QMouseEvent* event) {
  emit pressed(event->button(), event->globalPosition().toPoint());
  event->accept();
}

}  // namespace kelvrane::shell
