/*
 * Paints the program's pictures with QPainter when they are asked for, so no image file is read.
 * The landscape is drawn into a QImage, and the pixmap and the icon are made from that image; the
 * larger picture goes straight into a QPixmap, its two figures through one shared helper. Shapes
 * are laid over each other from back to front, so the order of the calls is the depth order. A
 * QPixmap needs Qt's GUI application object, which the image alone does not.
 */
#include "shell/artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace kelvrane::shell {

QImage ProgramIconImage(int size) {
  // Drawn on a 48-unit square, scaled to the size asked for.
  constexpr int kSize = 48;
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels; clearing it keeps the corners outside the round frame
  // transparent.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Scales pen widths too: at size 96 the factor is 2, and the ring's 3-unit pen covers 6 pixels.
  p.scale(static_cast<double>(size) / kSize, static_cast<double>(size) / kSize);

  // The margin of 3 leaves room for the frame: the thin outer line is centred 1.5 from the edge
  // and is 1 wide, so it reaches to 1 and stays on the square.
  const QRectF disc(3, 3, kSize - 6, kSize - 6);
  QPainterPath circle;
  circle.addEllipse(disc);
  // With the clip set, the hills can run out to the square's corners and still end at the round
  // edge.
  p.setClipPath(circle);

  QLinearGradient sky(0, 3, 0, 30);
  sky.setColorAt(0, QColor(70, 140, 225));
  sky.setColorAt(1, QColor(185, 220, 250));
  p.fillRect(disc, sky);

  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 205, 60));
  p.drawEllipse(QPointF(32, 15), 5, 5);

  QPainterPath farHills;
  farHills.moveTo(0, 32);
  farHills.cubicTo(10, 18, 18, 20, 26, 29);
  farHills.cubicTo(32, 22, 40, 20, 48, 30);
  farHills.lineTo(48, 48);
  farHills.lineTo(0, 48);
  p.setBrush(QColor(70, 130, 90));
  p.drawPath(farHills);

  QPainterPath nearHill;
  nearHill.moveTo(0, 36);
  nearHill.cubicTo(14, 28, 30, 30, 48, 38);
  nearHill.lineTo(48, 48);
  nearHill.lineTo(0, 48);
  p.setBrush(QColor(110, 175, 80));
  p.drawPath(nearHill);

  // Painted after the near hill so that it lies on it; the clip cuts off its left end.
  p.setBrush(QColor(80, 160, 220));
  p.drawEllipse(QRectF(8, 38, 22, 6));

  // Without this the outer half of the ring, which lies outside the disc, would be cut away.
  p.setClipping(false);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(235, 170, 40), 3));
  p.drawEllipse(disc);
  p.setPen(QPen(QColor(120, 80, 20), 1));
  p.drawEllipse(disc.adjusted(-1.5, -1.5, 1.5, 1.5));
  // Ends the painting before the image is handed back, so that no painter is active on it any
  // more.
  p.end();
  return image;
}

QPixmap TrayPicture() {
  return QPixmap::fromImage(ProgramIconImage(48));
}

QIcon ProgramIcon() {
  return QIcon(TrayPicture());
}

namespace {

// One agent at a desk, seen from the front: monitor, head, headset, shoulders.
void PaintAgent(QPainter& p, QPointF at, const QColor& shirt, const QColor& hair) {
  // Keeps this figure's shift, pen and brush from reaching whatever is painted next.
  p.save();
  // Everything below is relative to `at`: x 0 is the middle of the face, and the head reaches from
  // y -2 to 38.
  p.translate(at);

  // Monitor behind the agent, seen from its back side edge-on to the left.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(60, 66, 80));
  p.drawRoundedRect(QRectF(-70, -10, 56, 40), 3, 3);
  p.setBrush(QColor(140, 200, 240));
  p.drawRect(QRectF(-66, -6, 48, 32));
  p.setBrush(QColor(90, 96, 110));
  p.drawRect(QRectF(-46, 30, 8, 10));
  p.drawRect(QRectF(-56, 39, 28, 4));

  // Shoulders and body.
  QPainterPath body;
  // The body ends flat at y 92. For a figure placed at y 126 that is 218, just under the desk's
  // edge at 214, which hides the cut.
  body.moveTo(-34, 92);
  body.cubicTo(-34, 50, -20, 42, 0, 42);
  body.cubicTo(20, 42, 34, 50, 34, 92);
  body.closeSubpath();
  p.setBrush(shirt);
  p.drawPath(body);
  p.setBrush(QColor(255, 255, 255));
  QPainterPath collar;
  collar.moveTo(-8, 43);
  collar.lineTo(0, 55);
  collar.lineTo(8, 43);
  collar.closeSubpath();
  p.drawPath(collar);

  // Neck and head.
  p.setBrush(QColor(245, 205, 170));
  p.drawRect(QRectF(-6, 32, 12, 12));
  p.drawEllipse(QPointF(0, 18), 17, 20);

  // Hair.
  p.setBrush(hair);
  QPainterPath hairPath;
  hairPath.moveTo(-17, 16);
  hairPath.cubicTo(-19, -6, 19, -6, 17, 16);
  hairPath.cubicTo(10, 4, -10, 4, -17, 16);
  p.drawPath(hairPath);

  // Eyes and smile.
  p.setBrush(QColor(50, 40, 40));
  p.drawEllipse(QPointF(-6, 18), 2, 2.3);
  p.drawEllipse(QPointF(6, 18), 2, 2.3);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(190, 90, 80), 1.6, Qt::SolidLine, Qt::RoundCap));
  // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock: 200 to 340
  // degrees is the lower side, a smile.
  p.drawArc(QRectF(-6, 20, 12, 8), 200 * 16, 140 * 16);

  // Headset: band over the head, ear cups, microphone boom.
  p.setPen(QPen(QColor(40, 40, 48), 3, Qt::SolidLine, Qt::RoundCap));
  p.drawArc(QRectF(-20, -4, 40, 40), 10 * 16, 160 * 16);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 40, 48));
  p.drawRoundedRect(QRectF(-23, 10, 7, 13), 3, 3);
  p.drawRoundedRect(QRectF(16, 10, 7, 13), 3, 3);
  p.setPen(QPen(QColor(40, 40, 48), 2, Qt::SolidLine, Qt::RoundCap));
  QPainterPath boom;
  boom.moveTo(-19, 22);
  boom.cubicTo(-18, 32, -10, 34, -4, 32);
  // The ear cups' brush is still set here and would fill the open curve of the boom.
  p.setBrush(Qt::NoBrush);
  p.drawPath(boom);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(220, 60, 60));
  p.drawEllipse(QPointF(-3, 32), 2.5, 2.5);
  p.restore();
}

}  // namespace

QPixmap ServicePicture() {
  constexpr int kSize = 312;
  QPixmap pixmap(kSize, kSize);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);

  // Office wall and window light.
  QLinearGradient wall(0, 0, 0, kSize);
  wall.setColorAt(0, QColor(226, 238, 250));
  wall.setColorAt(1, QColor(196, 216, 236));
  // Covers the whole square, so the pixmap's undefined first contents never show.
  p.fillRect(0, 0, kSize, kSize, wall);
  QRadialGradient glow(QPointF(250, 40), 140);
  glow.setColorAt(0, QColor(255, 255, 255, 200));
  glow.setColorAt(1, QColor(255, 255, 255, 0));
  p.fillRect(0, 0, kSize, kSize, glow);

  // A row of windows.
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 3; ++i) {
    p.setBrush(QColor(170, 205, 235));
    p.drawRoundedRect(QRectF(20 + i * 96, 24, 80, 64), 4, 4);
    p.setBrush(QColor(210, 230, 248));
    p.drawRect(QRectF(26 + i * 96, 30, 32, 52));
  }

  // The figures come before the desk, which has to cover their lower ends.
  PaintAgent(p, QPointF(96, 126), QColor(70, 120, 200), QColor(45, 35, 30));
  PaintAgent(p, QPointF(236, 126), QColor(230, 110, 60), QColor(90, 55, 35));

  // Desk across the front with keyboards.
  QLinearGradient desk(0, 214, 0, kSize);
  desk.setColorAt(0, QColor(196, 150, 104));
  desk.setColorAt(1, QColor(150, 108, 70));
  p.setBrush(desk);
  p.drawRect(QRectF(0, 214, kSize, kSize - 214));
  p.setBrush(QColor(120, 84, 52));
  p.drawRect(QRectF(0, 214, kSize, 6));
  p.setBrush(QColor(238, 238, 242));
  p.drawRoundedRect(QRectF(62, 232, 70, 14), 3, 3);
  p.drawRoundedRect(QRectF(202, 232, 70, 14), 3, 3);

  // A speech bubble: the agents answer questions.
  p.setBrush(QColor(255, 255, 255));
  QPainterPath bubble;
  bubble.addRoundedRect(QRectF(120, 100, 72, 40), 12, 12);
  bubble.moveTo(140, 138);
  bubble.lineTo(132, 152);
  bubble.lineTo(152, 138);
  // The tail overlaps the box between y 138 and 140. The path's odd-even filling would leave that
  // overlap empty; simplified() joins both into one outline.
  p.drawPath(bubble.simplified());
  p.setBrush(QColor(70, 120, 200));
  for (int i = 0; i < 3; ++i) {
    p.drawEllipse(QPointF(140 + i * 16, 120), 4, 4);
  }

  // Caption along the bottom.
  p.setPen(QColor(255, 255, 255));
  // Only size and weight are changed. The family stays the application's, so a font set there
  // shows here only if it was set before this call.
  QFont font = p.font();
  font.setPixelSize(22);
  font.setBold(true);
  p.setFont(font);
  p.drawText(QRectF(0, 262, kSize, 40), Qt::AlignCenter, QStringLiteral("在线客服 点击咨询"));
  return pixmap;
}

}  // namespace kelvrane::shell
