// Small widget kinds of the main window that Qt lacks as such: a label that reports presses,
// a hyperlink that opens its target, and a picture canvas.
#pragma once

#include <QLabel>
#include <QPixmap>
#include <QWidget>

namespace kelvrane::shell {

// A label without a background of its own that reports mouse presses.
class TransparentLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TransparentLabel(QWidget* parent = nullptr);

 signals:
  void pressed(Qt::MouseButton button, QPoint globalPos);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

// A caption drawn in link colours that opens its target through the desktop when pressed; when
// the desktop cannot open it, the fallback message (if any) is shown instead.
class Hyperlink : public TransparentLabel {
  Q_OBJECT
  Q_PROPERTY(QString target READ target)
 public:
  Hyperlink(const QString& caption, const QString& target, const QString& fallbackMessage = {},
            QWidget* parent = nullptr);
  QString target() const { return target_; }

  // Link colours: normal, visited, hovered.
  static QColor NormalColour() { return {0, 0, 255}; }
  static QColor VisitedColour() { return {128, 0, 0}; }
  static QColor HoverColour() { return {51, 153, 255}; }

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void Paint(const QColor& colour);
  void Open();
  QString target_;
  QString fallbackMessage_;
  bool visited_ = false;
};

// Shows one picture and reports mouse presses.
class Canvas : public QWidget {
  Q_OBJECT
 public:
  explicit Canvas(QWidget* parent = nullptr);
  void setPicture(const QPixmap& picture);
  const QPixmap& picture() const { return picture_; }

 signals:
  void pressed(Qt::MouseButton button, QPoint globalPos);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QPixmap picture_;
};

}  // namespace kelvrane::shell
