/*
 * Draws the folder pictures as line art at fixed logical coordinates. The spine, open binder and
 * tab are drawn from the painter's origin, so a caller translates the painter to place them, while
 * the shelf fills the rectangle it is given. Each picture is painted back to front, so the order
 * of the calls decides what covers what. Most shapes sit on half pixels, which lets a one pixel
 * outline fill whole pixels. The button icons need no painter from outside: they are painted on
 * pixmaps made here.
 */
#include "folders/ui/pictures.h"

#include <QFontDatabase>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

namespace folders::ui {
namespace {

// The edge strips, the tabs and the icons share red, blue and green, so a change here shows in all
// three.
const QColor kRed(200, 40, 40);
const QColor kBlue(40, 80, 190);
const QColor kGreen(40, 150, 70);
const QColor kPaper(252, 250, 240);
const QColor kLine(170, 200, 230);
const QColor kYellow(255, 255, 0);

// The vertical spine font: fixed pitch, 12 pixels.
QFont SpineFont() {
  // The size is set in pixels, not points, so the letters keep fitting the fixed label whatever
  // the screen's resolution.
  QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  f.setPixelSize(12);
  f.setBold(true);
  return f;
}

}  // namespace

// Only 1 to 3 are matched; every other number gets the colour of folder 4. A number with the
// every-card offset must therefore be reduced first: 12 would not give the red of folder 2.
QColor FolderColour(int folder) {
  switch (folder) {
    case 1: return QColor(50, 90, 170);
    case 2: return QColor(170, 45, 45);
    case 3: return QColor(40, 130, 70);
    default: return QColor(200, 150, 30);
  }
}

void DrawSpine(QPainter& p, int folder, const QString& caption, bool pressed, bool focused, bool frontOnly) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QColor cover = FolderColour(folder);
  if (!frontOnly) {
    // The side of the binder, in perspective.
    QPolygonF side;
    // The left edge at 39.5 is also the right edge of the front face. The far edge starts six
    // pixels lower, at 7.5, which gives the slant.
    side << QPointF(39.5, 1.5) << QPointF(55.5, 7.5) << QPointF(55.5, 115.5) << QPointF(39.5, 115.5);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(cover.darker(150));
    p.drawPolygon(side);
  }
  // Ends at 39.5 and 115.5; with the pen's half pixel on each side the face covers exactly 40 ×
  // 116.
  QRectF front(0.5, 0.5, 39, 115);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(cover);
  p.drawRoundedRect(front, 3, 3);
  // A lighter stripe down the left edge gives the spine its roundness.
  p.setPen(Qt::NoPen);
  p.setBrush(cover.lighter(135));
  p.drawRect(QRectF(3, 3, 4, 110));
  // Label field; yellow while its folder is open.
  QRectF label(11.5, 28.5, 19, 73);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(pressed ? kYellow : kPaper);
  p.drawRect(label);
  // Finger hole.
  p.setBrush(cover.darker(200));
  p.drawEllipse(QPointF(20, 108), 4.5, 4.5);
  // The caption runs down the label, its letters' tops to the right, from y = 35. Its line is
  // centred across the whole label, so the dots of capital umlauts stay inside it.
  const QRectF inside = label.adjusted(1, 1, -1, -1);
  // A caption too long for the label is cut at its inner edge. The clip must be set before the
  // turn below, because its rectangle is in upright coordinates.
  p.setClipRect(inside);
  p.setFont(SpineFont());
  p.setPen(Qt::black);
  // After the quarter turn x runs down the spine and y runs left. The text box of 66 × 17 thus
  // covers y 35 to 101 and goes from x = 29.5 back to 12.5.
  p.translate(inside.right(), 35);
  p.rotate(90);
  p.drawText(QRectF(0, 0, 66, inside.width()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption);
  p.restore();
  // Drawn after the restore, since the frame needs upright coordinates and lies two pixels outside
  // the label, where the caption's clip would hide it.
  if (focused) {
    p.save();
    QPen pen(Qt::black, 1, Qt::DotLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(9.5, 26.5, 23, 77));
    p.restore();
  }
}

void DrawShelf(QPainter& p, const QRect& r) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QColor wood(160, 105, 55);
  const QColor back(110, 70, 40);
  p.fillRect(r, back);
  // Grain on the back wall.
  p.setPen(QPen(back.lighter(115), 1));
  // Each line falls two pixels on its way to the right. The grain comes before the boards, which
  // then cover its ends.
  for (int y = r.top() + 14; y < r.bottom(); y += 9) p.drawLine(r.left(), y, r.right(), y + 2);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(wood);
  // drawRect puts the far outline at left plus width, so one less keeps it on r.right(). The side
  // boards come last and overlap both long boards at the corners.
  p.drawRect(QRect(r.left(), r.top(), r.width() - 1, 10));                // top board
  p.drawRect(QRect(r.left(), r.bottom() - 10, r.width() - 1, 10));        // shelf board
  p.drawRect(QRect(r.left(), r.top(), 10, r.height() - 1));               // left side
  p.drawRect(QRect(r.right() - 10, r.top(), 10, r.height() - 1));         // right side
  p.setPen(QPen(wood.lighter(130), 1));
  // A light line just under the shelf board's upper outline, kept between the two sides.
  p.drawLine(r.left() + 11, r.bottom() - 9, r.right() - 11, r.bottom() - 9);
  p.restore();
}

void DrawOpenBinder(QPainter& p, int w, int h, bool infoPage) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // Cover.
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(QColor(60, 60, 70));
  p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 8, 8);
  // Pages.
  const QRectF left(34.5, 10.5, w / 2.0 - 44, h - 21);
  // Both pages keep 34.5 from the outer edge and leave 19 between them for the ring mechanism.
  // With w = 400 they span 34.5 to 190.5 and 209.5 to 365.5.
  const QRectF right(w / 2.0 + 9.5, 10.5, w / 2.0 - 44, h - 21);
  for (const QRectF& page : {left, right}) {
    p.setPen(QPen(QColor(120, 120, 120), 1));
    p.setBrush(kPaper);
    p.drawRect(page);
    p.setPen(QPen(kLine, 1));
    for (double y = page.top() + 22; y < page.bottom() - 4; y += 16) p.drawLine(QPointF(page.left() + 2, y), QPointF(page.right() - 2, y));
  }
  // Edge strips.
  p.setPen(Qt::NoPen);
  p.setBrush(infoPage ? kBlue : kRed);
  // One pixel in from the page's side, so its grey outline stays visible beside the strip.
  p.drawRect(QRectF(left.left() + 1, left.top() + 1, 4, left.height() - 1));
  p.setBrush(infoPage ? kGreen : kBlue);
  p.drawRect(QRectF(right.right() - 5, right.top() + 1, 4, right.height() - 1));
  // The ring mechanism ("RANDOBEN", "RANDUNTEN") and the rings ("RING").
  const double cx = w / 2.0;
  p.setPen(QPen(Qt::black, 1));
  // The gradient is in painter coordinates, not relative to the shape, so it has to follow cx.
  // Light in the middle and dark at the edges makes the bar look round.
  QLinearGradient metal(cx - 8, 0, cx + 8, 0);
  metal.setColorAt(0, QColor(150, 150, 160));
  metal.setColorAt(0.5, QColor(235, 235, 240));
  metal.setColorAt(1, QColor(120, 120, 130));
  p.setBrush(metal);
  p.drawRoundedRect(QRectF(cx - 7, 14, 14, h - 28), 5, 5);
  for (double y : {h * 0.2, h * 0.5, h * 0.8}) {
    p.setPen(QPen(QColor(90, 90, 100), 3));
    p.setBrush(Qt::NoBrush);
    // drawArc counts sixteenths of a degree, counterclockwise from three o'clock: this is the
    // upper half. The thin light arc below runs from 20 to 160 degrees as a shine on the ring.
    p.drawArc(QRectF(cx - 22, y - 9, 44, 18), 0, 180 * 16);
    p.setPen(QPen(QColor(230, 230, 235), 1));
    p.drawArc(QRectF(cx - 21, y - 8, 42, 16), 20 * 16, 140 * 16);
    // Punched holes beside the rings.
    p.setPen(QPen(QColor(120, 120, 120), 1));
    // The cover's own colour, so that the hole seems to go through the page.
    p.setBrush(QColor(60, 60, 70));
    p.drawEllipse(QPointF(cx - 18, y + 2), 3, 3);
    p.drawEllipse(QPointF(cx + 18, y + 2), 3, 3);
  }
  p.restore();
}

void DrawTab(QPainter& p, TabPicture tab, bool down, bool focused) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QColor colour;
  QString text;
  // arrow chooses a triangle instead of a caption, arrowUp its direction; text stays empty for
  // both arrows.
  bool arrowUp = false, arrow = false;
  switch (tab) {
    case TabPicture::kMemoOben: colour = kRed; text = QStringLiteral("Memo"); break;
    case TabPicture::kMemoUnten: colour = kRed.lighter(160); text = QStringLiteral("Memo"); break;
    case TabPicture::kInfoLinks: colour = kBlue; text = QStringLiteral("Info"); break;
    case TabPicture::kInfoRechts: colour = kGreen; text = QStringLiteral("Info"); break;
    case TabPicture::kHoch: colour = QColor(210, 210, 210); arrow = arrowUp = true; break;
    case TabPicture::kRunter: colour = QColor(210, 210, 210); arrow = true; break;
  }
  // Divides the brightness by 1.25, so a pressed tab keeps its hue.
  if (down) colour = colour.darker(125);
  QRectF r(0.5, 0.5, 19, 64);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(colour);
  p.drawRoundedRect(r, 5, 5);
  if (arrow) {
    QPolygonF tri;
    // Both triangles are 12 wide about x = 10 and 20 high; only the tip changes ends.
    if (arrowUp)
      tri << QPointF(10, 20) << QPointF(16, 40) << QPointF(4, 40);
    else
      tri << QPointF(10, 45) << QPointF(16, 25) << QPointF(4, 25);
    p.setBrush(Qt::black);
    p.drawPolygon(tri);
  } else {
    QFont f = p.font();
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    // The lightened red needs dark letters; the three full colours carry white ones.
    p.setPen(tab == TabPicture::kMemoUnten ? Qt::black : Qt::white);
    // Turned as on the spine: the box of 57 × 11 covers y 4 to 61 and x from 15 back to 4.
    p.translate(15, 4);
    p.rotate(90);
    p.drawText(QRectF(0, 0, 57, 11), Qt::AlignCenter, text);
  }
  p.restore();
  if (focused) {
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(2.5, 2.5, 14, 59));
  }
}

// Paints the picture twice, at 24 and 48 pixels, so that QIcon can pick the one that suits the
// screen.
QIcon ButtonIcon(int id) {
  QIcon icon;
  for (int scale : {1, 2}) {
    QPixmap pm(24 * scale, 24 * scale);
    // Must be set before the painter opens. All coordinates then stay within 24 × 24: at scale 2
    // the point (12, 12) falls on pixel 24 of 48.
    pm.setDevicePixelRatio(scale);
    // A new pixmap's content is undefined until it is filled.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    // A sheet of paper, the common ground of all document commands.
    auto sheet = [&](QColor fill) {
      QPainterPath path;
      path.moveTo(5.5, 2.5);
      path.lineTo(15.5, 2.5);
      path.lineTo(19.5, 6.5);
      path.lineTo(19.5, 21.5);
      path.lineTo(5.5, 21.5);
      path.closeSubpath();
      p.setBrush(fill);
      p.drawPath(path);
      p.setPen(QPen(QColor(150, 150, 150), 1));
      for (int y = 9; y <= 18; y += 3) p.drawLine(8, y, 17, y);
      p.setPen(QPen(Qt::black, 1));
    };
    // A thick arrow pointing right along the middle, from x0 to x1.
    auto arrow = [&](QColor colour, double x0, double x1) {
      p.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(x0, 12), QPointF(x1, 12));
      p.drawLine(QPointF(x1 - 3, 8), QPointF(x1, 12));
      p.drawLine(QPointF(x1 - 3, 16), QPointF(x1, 12));
    };
    switch (id) {
      case 302:  // Bearbeiten: a sheet and a pencil
        sheet(Qt::white);
        p.setPen(QPen(QColor(200, 120, 0), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(10, 19), QPointF(21, 8));
        break;
      case 300:  // Einfügen: a sheet with a green arrow into the binder
        sheet(Qt::white);
        arrow(kGreen, 2, 11);
        break;
      case 301:  // Entnehmen: a sheet with a blue arrow out
        sheet(Qt::white);
        // Starts on the sheet and ends beyond its right edge at 19.5; the arrow for inserting
        // starts outside the left edge and ends on the sheet.
        arrow(kBlue, 12, 22);
        break;
      case 303:  // Memo: a yellow note
        p.setBrush(QColor(255, 240, 120));
        p.drawRect(QRectF(4.5, 4.5, 15, 15));
        p.setPen(QPen(QColor(120, 100, 0), 1));
        for (int y = 9; y <= 16; y += 3) p.drawLine(7, y, 17, y);
        break;
      case 304:  // Memo ⇄ Info: two pages and a double arrow
        p.setBrush(QColor(255, 240, 120));
        p.drawRect(QRectF(2.5, 3.5, 9, 12));
        p.setBrush(QColor(200, 220, 255));
        p.drawRect(QRectF(12.5, 3.5, 9, 12));
        p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5, 20), QPointF(19, 20));
        p.drawLine(QPointF(5, 20), QPointF(8, 17.5));
        p.drawLine(QPointF(19, 20), QPointF(16, 22.5));
        break;
      case 305:  // Löschen: a sheet crossed out in red
        sheet(Qt::white);
        p.setPen(QPen(kRed, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6, 6), QPointF(19, 19));
        p.drawLine(QPointF(19, 6), QPointF(6, 19));
        break;
      // Any id without a case of its own gets the tick, never an empty icon.
      default:  // OK: a tick
        p.setPen(QPen(kGreen, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 13), QPointF(10, 19));
        p.drawLine(QPointF(10, 19), QPointF(20, 5));
        break;
    }
    // Painting ends before the icon takes the pixmap, so it gets a finished picture.
    p.end();
    icon.addPixmap(pm);
  }
  return icon;
}

}  // namespace folders::ui
