/*
 * Paints the installer's artwork with QPainter calls in fixed pixel coordinates. The cyclist and
 * banner routines place their shapes relative to the caller's x and y and wrap pen, brush, font
 * and transform changes in save and restore, so one painter can go through them in any order. The
 * disk picture takes no painter; it makes its own pixmap and returns it.
 */
#include "install/widgets/pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace install {

// After the translate, the figure has its own coordinates, with the wheels reaching down to y =
// 44. The frame works as a flag: zero gives one pose, any other value the second.
void DrawCyclist(QPainter& p, int x, int y, int frame) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(x, y);
  const QPointF rear(13, 33), front(47, 33);
  const qreal r = 11;
  QPen wheelPen(QColor(30, 30, 30), 2.5);
  p.setPen(wheelPen);
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(rear, r, r);
  p.drawEllipse(front, r, r);
  // Spokes turn by half a spoke angle between the two frames.
  p.setPen(QPen(QColor(90, 90, 90), 1));
  for (int i = 0; i < 3; ++i) {
    qreal a = qDegreesToRadians(60.0 * i + (frame ? 30.0 : 0.0));
    QPointF d(std::cos(a) * r, std::sin(a) * r);
    p.drawLine(rear - d, rear + d);
    p.drawLine(front - d, front + d);
  }
  // Frame of the bicycle.
  const QPointF crank(28, 33), seat(24, 19), bar(42, 17);
  p.setPen(QPen(QColor(200, 30, 30), 2.5));
  p.drawLine(rear, crank);
  p.drawLine(crank, seat);
  p.drawLine(seat, rear);
  p.drawLine(seat, QPointF(40, 20));
  p.drawLine(QPointF(40, 20), crank);
  p.drawLine(QPointF(40, 20), front);
  p.drawLine(QPointF(40, 20), bar);
  // The rider: pedal positions alternate with the frame.
  const QPointF hip(24, 16), shoulder(34, 6), hand(42, 16);
  // Seen from the crank at (28, 33), the foot is at (5, 4) or (-5, -4), opposite points of one
  // pedal turn.
  QPointF foot = frame ? QPointF(33, 37) : QPointF(23, 29);
  QPointF knee = frame ? QPointF(32, 24) : QPointF(31, 20);
  p.setPen(QPen(QColor(20, 60, 160), 3.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(hip, shoulder);
  p.drawLine(shoulder, hand);
  p.drawLine(hip, knee);
  p.drawLine(knee, foot);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(240, 200, 160));
  p.drawEllipse(QPointF(37, 3), 4, 4);
  p.setBrush(QColor(250, 210, 0));
  // Qt counts arc angles in sixteenths of a degree, so this is the upper half of the ellipse.
  p.drawChord(QRectF(32, -2, 10, 8), 0, 180 * 16);
  p.restore();
}

void DrawBanner(QPainter& p, int x, int y, const QString& text, int poleLength) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(80, 60, 40), 3));
  p.drawLine(x + 4, y, x + 4, y + poleLength);
  p.drawLine(x + kBannerWidth - 4, y, x + kBannerWidth - 4, y + poleLength);
  QRect cloth(x + 4, y + 2, kBannerWidth - 8, 22);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(text == QLatin1String("ZIEL") ? QColor(250, 250, 250) : QColor(250, 220, 40));
  p.drawRect(cloth);
  QFont font = p.font();
  font.setBold(true);
  font.setPixelSize(15);
  p.setFont(font);
  p.drawText(cloth, Qt::AlignCenter, text);
  p.restore();
}

void DrawRoad(QPainter& p, int left, int top, int right, int bottom) {
  // Both corners belong to the rectangle: left 0 and right 399 fill 400 columns.
  p.fillRect(QRect(QPoint(left, top), QPoint(right, bottom)), QColor(128, 128, 128));
}

QPixmap DiskPicture() {
  QPixmap pixmap(48, 48);
  // A new pixmap has undefined contents; without this fill the area around the disk could show
  // garbage.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath body;
  body.moveTo(4, 4);
  body.lineTo(38, 4);
  body.lineTo(44, 10);
  body.lineTo(44, 44);
  body.lineTo(4, 44);
  body.closeSubpath();
  p.setPen(QPen(Qt::black, 1.5));
  p.setBrush(QColor(40, 60, 120));
  p.drawPath(body);
  p.setBrush(QColor(190, 190, 200));
  p.drawRect(QRectF(13, 4, 20, 13));
  p.setBrush(QColor(40, 60, 120));
  p.drawRect(QRectF(26, 6, 4, 9));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(9, 24, 30, 18));
  p.setPen(QPen(QColor(120, 120, 120), 1));
  for (int y = 29; y < 42; y += 4) p.drawLine(12, y, 36, y);
  return pixmap;
}

}  // namespace install
