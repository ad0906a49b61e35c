#include "shell/window_fit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace kelvrane::shell {

namespace {

// The start of a stretch of `length` moved the least into [areaStart, areaStart + areaLength).
int KeptWithin(int start, int length, int areaStart, int areaLength) {
  return std::max(areaStart, std::min(start, areaStart + areaLength - length));
}

// Fits its window into the screen each time the window is shown.
class ScreenKeeper : public QObject {
 public:
  explicit ScreenKeeper(QWidget* window) : QObject(window), window_(window) {
    window->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Show) {
      Fit();
    }
    return false;
  }

 private:
  void Fit() {
    QScreen* screen = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
      return;
    }
    const QRect area = screen->availableGeometry();
    // The frame's own share (title bar, borders) stays; the inside gives up what is missing.
    const QSize frame = window_->frameGeometry().size() - window_->size();
    const QSize inside = window_->size().boundedTo(area.size() - frame);
    if (inside != window_->size()) {
      window_->resize(inside.expandedTo(window_->minimumSize()));
    }
    const QRect outer(window_->frameGeometry().topLeft(), window_->size() + frame);
    window_->move(KeptInside(outer, area).topLeft());
  }

  QWidget* window_;
};

}  // namespace

QRect KeptInside(const QRect& frame, const QRect& area) {
  return QRect(KeptWithin(frame.x(), frame.width(), area.x(), area.width()),
               KeptWithin(frame.y(), frame.height(), area.y(), area.height()), frame.width(),
               frame.height());
}

void KeepInsideScreenWhenShown(QWidget* window) {
  new ScreenKeeper(window);  // owned by the window
}

}  // namespace kelvrane::shell
