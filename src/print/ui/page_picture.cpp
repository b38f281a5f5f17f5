/*
 * Shows a print format as a scaled page, either as a designer that edits it with the mouse or as a
 * preview of the first printed page. The format is held by reference, so it must outlive the
 * widget, and edits act on it directly. Mouse points are turned into device units and then into
 * grid cells before an object or line is looked up. Painting also measures the designer's objects,
 * and dragging relies on those measured edges. Placing, deleting and line dragging are modes that
 * end through endMode; moving an object needs no mode.
 */
#include "print/ui/page_picture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include "platform/qt_font.h"
#include "print/ui/print_render.h"

namespace print::ui {

namespace {

// Red is in the lowest byte, then green, then blue: 0x0000FF is pure red and 0xFF0000 pure blue.
QColor FromColourRef(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Fonts in the format's units on a painter whose window is those units, sized as they print.
QFont FontFor(const QPainter& painter, const PrintFormat& format, const LogFont& font) {
  return PrintFont(PrintedFont(font, format), painter.device()->logicalDpiY());
}

}  // namespace

PagePicture::PagePicture(PrintFormat& format, bool designer, QWidget* parent)
    : QWidget(parent), format_(format), designer_(designer) {
  setObjectName(QStringLiteral("102"));
  setAccessibleName(designer ? QStringLiteral("Seitenbild") : QStringLiteral("Druckvorschau"));
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setRoom(QSize(320, 440));
}

void PagePicture::setRoom(QSize room) {
  int w = std::max<int>(format_.pageWidthMm, 1), h = std::max<int>(format_.pageHeightMm, 1);
  // The tighter direction decides, so the whole page fits. A page of 210 x 297 mm in a room of 320
  // x 440 gives min(15, 14) = 14 pixels per 10 mm, and updateSize makes that 294 x 415 pixels, or
  // 588 x 830 when zoomed.
  scale_ = std::max(1, std::min(room.width() * 10 / w, room.height() * 10 / h));
  updateSize();
}

void PagePicture::setZoomed(bool zoomed) {
  zoomed_ = zoomed;
  updateSize();
}

void PagePicture::updateSize() {
  int factor = zoomed_ ? 2 : 1;
  setFixedSize(format_.pageWidthMm * scale_ / 10 * factor, format_.pageHeightMm * scale_ / 10 * factor);
  update();
}

void PagePicture::setMode(Mode mode) {
  mode_ = mode;
  switch (mode) {
    case Mode::kPlaceField:
    case Mode::kPlaceText: setCursor(Qt::CrossCursor); break;
    case Mode::kDelete: setCursor(Qt::ForbiddenCursor); break;
    default: unsetCursor(); break;
  }
}

void PagePicture::endMode() {
  // The mode is cleared before the callback runs, so onModeEnded already sees kNone.
  setMode(Mode::kNone);
  dragLine_ = 0;
  if (onModeEnded) onModeEnded();
}

QPoint PagePicture::toLogical(QPoint p) const {
  // A size of 0 counts as 1 to avoid dividing by zero, and the product is formed in 64 bits so it
  // cannot overflow. With a device width of 2100 and a widget 294 wide, x = 147 becomes 1050.
  int dw = std::max<int>(format_.deviceWidth, 1), dh = std::max<int>(format_.deviceHeight, 1);
  return QPoint(static_cast<int>(static_cast<long long>(p.x()) * dw / std::max(width(), 1)),
                static_cast<int>(static_cast<long long>(p.y()) * dh / std::max(height(), 1)));
}

QPoint PagePicture::toWidget(QPoint p) const {
  int dw = std::max<int>(format_.deviceWidth, 1), dh = std::max<int>(format_.deviceHeight, 1);
  return QPoint(static_cast<int>(static_cast<long long>(p.x()) * width() / dw),
                static_cast<int>(static_cast<long long>(p.y()) * height() / dh));
}

Cell PagePicture::cellAt(QPoint widgetPoint) const {
  // Points left of or above the widget are pulled to its edge; those past the right or bottom are
  // not, so callers that care test for them.
  QPoint l = toLogical(QPoint(std::max(widgetPoint.x(), 0), std::max(widgetPoint.y(), 0)));
  return CellAt(format_, l.x(), l.y());
}

void PagePicture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  painter.setPen(Qt::black);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  if (!designer_) {
    // The first page of the list, laid out as printing lays it out: the format's page on the
    // part of the paper the printer prints on.
    const QMarginsF& m = options.pageMarginsMm;
    // Pixels per millimetre, for the margins: at 294 pixels for 210 mm it is 1.4, and a margin of
    // 5 mm takes 7 pixels.
    const double perMm = static_cast<double>(width()) / std::max<int>(format_.pageWidthMm, 1);
    QRect printable = QRectF(m.left() * perMm, m.top() * perMm, width() - (m.left() + m.right()) * perMm,
                             height() - (m.top() + m.bottom()) * perMm)
                          .toRect();
    painter.setViewport(printable);
    painter.setWindow(0, 0, std::max<int>(format_.deviceWidth, 1), std::max<int>(format_.deviceHeight, 1));
    if (!fetch) return;
    // This job has no records and serves to work out the grid and the places on a page. The real
    // job then gets just enough records to fill page 1: with 24 places and 3 skipped, it gets 21.
    PrintJob sizing = options.grid ? PrintJob(format_, 0, *options.grid)
                                   : PrintJob(format_, 0, format_.deviceHeight, MeasuredLineHeight);
    PrintJob job(format_, sizing.RecordsPerPage() - options.skipSlots, sizing.Grid());
    job.SkipSlots(options.skipSlots);
    const int textRight = job.Grid().textRight;
    job.PrintPage(1, fetch, [&](const PrintObject& o, const std::string& text, int xOffset, int yOffset) {
      DrawPrintedText(painter, format_, o, text, xOffset, yOffset, textRight);
    });
    return;
  }
  MapFormatPage(painter, format_);
  QPen grid(QColor(0x80, 0x80, 0x80));
  // A cosmetic pen keeps its width in pixels, however the page's units are scaled.
  grid.setCosmetic(true);
  painter.setPen(grid);
  for (int c = 1; c <= format_.ColumnCount(); ++c)
    painter.drawLine(format_.columnPositions[c], 0, format_.columnPositions[c], format_.deviceHeight);
  for (int r = 1; r <= format_.RowCount(); ++r)
    painter.drawLine(0, format_.rowPositions[r], format_.deviceWidth, format_.rowPositions[r]);
  for (PrintObject& o : format_.objects) {
    painter.setFont(FontFor(painter, format_, o.font));
    QString text = FromCp1252(o.text);
    // The rectangle is made far larger than a text needs, so the result is the text's own size. It
    // is stored in the object, where the mouse handlers read it; QRect's right and bottom are the
    // last units inside, hence the + 1.
    QRect measured = painter.boundingRect(QRect(o.left, o.top, 1 << 20, 1 << 20), Qt::AlignLeft | Qt::AlignTop, text);
    o.right = measured.right() + 1;
    o.bottom = measured.bottom() + 1;
    o.measurePending = 0;
    if (o.flags & kOpaque) painter.fillRect(measured, FromColourRef(o.backgroundColour));
    painter.setPen(FromColourRef(o.textColour));
    // Centring wins when both flags are set. The rectangle is as wide as the longest line, so
    // alignment shows in the shorter lines of a text with several.
    int align = (o.flags & kCentred) ? Qt::AlignHCenter : (o.flags & kRightAligned) ? Qt::AlignRight : Qt::AlignLeft;
    painter.drawText(measured, align | Qt::AlignTop | Qt::TextDontClip, text);
  }
  if (dragObject_ >= 0) {
    QPen dotted(Qt::black, 0, Qt::DotLine);
    painter.setPen(dotted);
    // With a black pen this operation inverts what lies beneath, so the frame shows on white and
    // on black alike. It comes last, to lie over the objects.
    painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    painter.drawRect(dragRect_);
  }
}

void PagePicture::mousePressEvent(QMouseEvent* event) {
  if (!designer_ || event->button() != Qt::LeftButton) return;
  QPoint logical = toLogical(event->position().toPoint());
  if (mode_ == Mode::kDelete) {
    // Deleting takes the last object in the cell, whereas a drag takes the first. The mode ends
    // after one click, even on an empty cell.
    int index = LastObjectIn(format_, cellAt(event->position().toPoint()));
    if (index >= 0) RemoveObject(format_, index);
    endMode();
    update();
    return;
  }
  if (mode_ == Mode::kColumnLines || mode_ == Mode::kRowLines) {
    GridAxis axis = mode_ == Mode::kColumnLines ? GridAxis::kColumns : GridAxis::kRows;
    dragLine_ = LineAt(format_, axis, axis == GridAxis::kColumns ? logical.x() : logical.y());
    return;
  }
  // Placing a field or text happens on release, so a press in those modes does nothing.
  if (mode_ != Mode::kNone) return;
  int index = FirstObjectIn(format_, cellAt(event->position().toPoint()));
  if (index < 0) return;
  dragObject_ = index;
  const PrintObject& o = format_.objects[index];
  // The frame is at least about 20 units each way, so a tiny or not yet measured object still
  // shows one.
  dragRect_ = QRect(QPoint(o.left, o.top), QPoint(std::max(o.right, o.left + 20), std::max(o.bottom, o.top + 20)));
  setCursor(Qt::ClosedHandCursor);
  update();
}

void PagePicture::mouseMoveEvent(QMouseEvent* event) {
  QPoint p = event->position().toPoint();
  QPoint logical = toLogical(p);
  if (dragObject_ >= 0) {
    const PrintObject& o = format_.objects[dragObject_];
    // Centres the frame on the pointer: an object 100 by 40 units has its top left corner put 50
    // left of and 20 above it.
    dragRect_.moveTo(logical - QPoint((o.right - o.left) / 2, (o.bottom - o.top) / 2));
    update();
    return;
  }
  if ((mode_ == Mode::kColumnLines || mode_ == Mode::kRowLines)) {
    GridAxis axis = mode_ == Mode::kColumnLines ? GridAxis::kColumns : GridAxis::kRows;
    int pos = axis == GridAxis::kColumns ? logical.x() : logical.y();
    if (dragLine_ > 0 && (event->buttons() & Qt::LeftButton)) {
      MoveLine(format_, axis, dragLine_, pos);
      update();
    } else {
      int hit = LineAt(format_, axis, pos);
      if (hit >= 2) setCursor(axis == GridAxis::kColumns ? Qt::SizeHorCursor : Qt::SizeVerCursor);
      else unsetCursor();
    }
  }
  if (onCell) {
    Cell c = (p.x() > width() || p.y() > height()) ? Cell{} : cellAt(p);
    onCell(c.Valid() ? c.row : 0, c.Valid() ? c.column : 0);
  }
}

void PagePicture::mouseReleaseEvent(QMouseEvent* event) {
  if (!designer_ || event->button() != Qt::LeftButton) return;
  QPoint p = event->position().toPoint();
  if (dragObject_ >= 0) {
    Cell c = cellAt(p);
    // A drop outside the page or the grid leaves the object in its old cell; the drag ends either
    // way.
    if (rect().contains(p) && c.Valid()) MoveObjectTo(format_, dragObject_, c);
    dragObject_ = -1;
    unsetCursor();
    update();
    return;
  }
  if (mode_ == Mode::kColumnLines || mode_ == Mode::kRowLines) {
    // A release with no line grabbed keeps the mode, so the user can try again.
    if (dragLine_ > 0) endMode();
    return;
  }
  if (mode_ == Mode::kPlaceField || mode_ == Mode::kPlaceText) {
    Mode placing = mode_;
    Cell c = rect().contains(p) ? cellAt(p) : Cell{};
    if (!c.Valid()) {
      QApplication::beep();
    } else if (placing == Mode::kPlaceText) {
      std::optional<std::string> text = askText ? askText() : std::nullopt;
      // Plain text is placed with field number 0, while a data field passes the number from
      // chosenField. If askText is unset or returns nothing, no object is placed, yet the mode
      // still ends.
      if (text) PlaceObject(format_, static_cast<uint16_t>(c.column), static_cast<uint16_t>(c.row), *text, 0);
    } else if (chosenField) {
      auto [label, field] = chosenField();
      PlaceObject(format_, static_cast<uint16_t>(c.column), static_cast<uint16_t>(c.row), label,
                  static_cast<uint16_t>(field));
    }
    endMode();
    update();
  }
}

// Qt sends this event in place of the second press, so no new drag starts under the editor. The
// picture is redrawn afterwards because onEdit may have changed the object.
void PagePicture::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!designer_ || mode_ != Mode::kNone) return;
  int index = LastObjectIn(format_, cellAt(event->position().toPoint()));
  if (index >= 0 && onEdit) {
    onEdit(index);
    update();
  }
}

}  // namespace print::ui
