/*
 * Draws the three bars of the main window and passes mouse input on to the shared frame
 * controller, which holds the button states and the status texts. The tool bar renders a face for
 * each button and state up front, so painting only picks the picture for the current state. The
 * letter bar uses real push buttons placed by hand. The status line works out its area positions
 * anew from the fonts and the current list title whenever they are asked for, and painting follows
 * them.
 */
#include "shell/widgets/bars.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "shell/core/frame_controller.h"
#include "shell/widgets/bars_accessible.h"
#include "shell/widgets/pictures.h"

namespace shell {
namespace {

const QColor kLightGray(192, 192, 192);
const QColor kGray(128, 128, 128);

// A raised or sunken button face with the glyph on it.
QPixmap ButtonFace(const QPixmap& glyph, int state, qreal ratio) {
  // The face leaves a margin of one pixel around it in the cell; paintEvent adds the same pixel
  // when it places the picture.
  QSize size(kToolCellWidth - 2, ToolBarWidget::kCellHeight - 2);
  // The pixmap is allocated in device pixels, but once its ratio is set the painter works in
  // logical ones. At a ratio of 2 a face 24 high has 48 pixel rows, and the coordinates below stay
  // the same.
  QPixmap face(size * ratio);
  face.setDevicePixelRatio(ratio);
  face.fill(kLightGray);
  QPainter p(&face);
  QRect r(0, 0, size.width() - 1, size.height() - 1);
  bool pressed = state == kToolPressed;
  p.setPen(pressed ? kGray : Qt::white);
  p.drawLine(r.topLeft(), r.topRight());
  p.drawLine(r.topLeft(), r.bottomLeft());
  p.setPen(pressed ? Qt::white : Qt::black);
  p.drawLine(r.bottomLeft(), r.bottomRight());
  p.drawLine(r.topRight(), r.bottomRight());
  if (!pressed) {
    p.setPen(kGray);
    p.drawLine(r.left() + 1, r.bottom() - 1, r.right() - 1, r.bottom() - 1);
    p.drawLine(r.right() - 1, r.top() + 1, r.right() - 1, r.bottom() - 1);
  }
  // Centres a glyph of 20 by 20. In the face height of 24 it starts at 2, or at 3 when pressed, so
  // the glyph seems to move with the button.
  QPoint at((size.width() - 20) / 2 + (pressed ? 1 : 0), (size.height() - 20) / 2 + (pressed ? 1 : 0));
  if (state == kToolDisabled) {
    // Etched: the glyph's shape in white, then in gray one pixel up and left.
    QImage shape = glyph.toImage().convertToFormat(QImage::Format_ARGB32);
    QImage white = shape, gray = shape;
    for (int y = 0; y < shape.height(); ++y)
      for (int x = 0; x < shape.width(); ++x) {
        int a = qAlpha(shape.pixel(x, y));
        int luminance = qGray(shape.pixel(x, y));
        // A pixel with a gray value of 220 becomes transparent, one of 90 keeps its own alpha, so
        // soft edges stay soft.
        int alpha = luminance > 200 ? 0 : a;  // light areas of the glyph vanish
        white.setPixel(x, y, qRgba(255, 255, 255, alpha));
        gray.setPixel(x, y, qRgba(128, 128, 128, alpha));
      }
    white.setDevicePixelRatio(ratio);
    gray.setDevicePixelRatio(ratio);
    // White goes first, because the gray shape has to cover it except for the rim at the lower
    // right.
    p.drawImage(at + QPoint(1, 1), white);
    p.drawImage(at, gray);
  } else {
    p.drawPixmap(at, glyph);
  }
  return face;
}

// The counts line up in a fixed-pitch font of the status line's size.
QFont FixedFont(const QFont& base) {
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // A font sized in pixels reports a point size of -1; the system font then keeps its own size.
  if (base.pointSizeF() > 0) fixed.setPointSizeF(base.pointSizeF());
  return fixed;
}

}  // namespace

// ---- tool bar ----

ToolBarWidget::ToolBarWidget(FrameController* frame, QWidget* parent) : QWidget(parent), frame_(frame) {
  setObjectName(QStringLiteral("Tools"));
  setMouseTracking(true);
  InstallBarAccessibility();
  qreal ratio = qGuiApp->devicePixelRatio();
  for (int i = 0; i < kToolButtons; ++i) {
    // A gap gets no pictures, so picture() returns a null pixmap for it.
    if (frame_->toolBar().button(i).state == kToolGap) continue;
    // The number is padded to two digits: button 3 loads tool_03.svg.
    QPixmap glyph = Picture(QStringLiteral(":/toolbar/tool_%1.svg").arg(i, 2, 10, QLatin1Char('0')), QSize(20, 20));
    for (int s = 0; s < 3; ++s) pictures_[static_cast<size_t>(i)][static_cast<size_t>(s)] = ButtonFace(glyph, s, ratio);
  }
  setFixedSize(sizeHint());
}

QSize ToolBarWidget::sizeHint() const { return QSize(kToolButtons * kToolCellWidth, kCellHeight); }

QPixmap ToolBarWidget::picture(int index, int state) const {
  // Callers may pass an index or state outside the table and get a null pixmap back.
  if (index < 0 || index >= kToolButtons || state < 0 || state > 2) return QPixmap();
  return pictures_[static_cast<size_t>(index)][static_cast<size_t>(state)];
}

void ToolBarWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  for (int i = 0; i < kToolButtons; ++i) {
    const ToolButton& b = frame_->toolBar().button(i);
    if (b.state == kToolGap) continue;
    p.drawPixmap(i * kToolCellWidth + 1, 1, picture(i, b.state));
  }
}

void ToolBarWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  frame_->toolPress(ToolBarModel::indexAt(event->position().toPoint().x()));
}

void ToolBarWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  QPoint pos = event->position().toPoint();
  // Qt keeps sending the mouse to the pressed widget, so a release can lie outside it. indexAt
  // sees only x, so without the rect test a release below the bar would still count for the button
  // above it.
  frame_->toolRelease(rect().contains(pos) ? ToolBarModel::indexAt(pos.x()) : -1);
}

void ToolBarWidget::mouseMoveEvent(QMouseEvent* event) {
  QPoint pos = event->position().toPoint();
  int index = rect().contains(pos) ? ToolBarModel::indexAt(pos.x()) : -1;
  // With mouse tracking on, moves arrive for each small motion; the frame hears only of a change
  // of cell.
  if (index != hovered_) {
    hovered_ = index;
    frame_->toolHover(index);
  }
}

void ToolBarWidget::leaveEvent(QEvent*) {
  // -2 equals neither a button index nor the -1 for no button, so the first move after the mouse
  // returns is reported whatever it is over.
  hovered_ = -2;
  frame_->toolHover(-1);
}

// ---- letter bar ----

LetterBar::LetterBar(FrameController* frame, QWidget* parent) : QWidget(parent), frame_(frame) {
  setObjectName(QStringLiteral("LetterBar"));
  for (int n = 1; n <= 26; ++n) {
    auto* b = new QPushButton(QString(QChar('A' + n - 1)), this);
    b->setObjectName(QStringLiteral("letter%1").arg(QChar('A' + n - 1)));
    // A click on a letter must not take the keyboard focus from where the user is working.
    b->setFocusPolicy(Qt::NoFocus);
    // n is captured by value, since the loop variable is gone by the time a click comes.
    connect(b, &QPushButton::clicked, this, [this, n] { frame_->letterSearch(static_cast<char>('A' + n - 1)); });
    buttons_[static_cast<size_t>(n - 1)] = b;
  }
  setFixedHeight(kHeight);
}

void LetterBar::resizeEvent(QResizeEvent*) {
  // Spread evenly over the width; the remainder pixels go to the first buttons.
  int w = width();
  for (int i = 0; i < 26; ++i) {
    // Both edges come from the same formula, so neighbours meet without a gap or overlap and the
    // last button ends at w. At a width of 100 the first spans 0 to 3, the second 3 to 7 and the
    // last 96 to 100.
    int left = w * i / 26, right = w * (i + 1) / 26;
    buttons_[static_cast<size_t>(i)]->setGeometry(left, 0, right - left, kHeight);
  }
}

// ---- status line ----

StatusLineWidget::StatusLineWidget(FrameController* frame, QWidget* parent) : QWidget(parent), frame_(frame) {
  setObjectName(QStringLiteral("StatusLine"));
  setFixedHeight(kHeight);
  InstallBarAccessibility();
}

// Works from left to right: each start is at least its fixed value and at least the end of the
// area before it, so x[1] has to be settled before x[2], and x[2] before x[3]. The accessible
// areas take their rectangles from here too.
std::array<int, 4> StatusLineWidget::areaPositions() const {
  QFontMetrics fm(font());
  QFontMetrics mono(FixedFont(font()));
  std::array<int, 4> x = {kStatusSelectedX, kStatusCountX, kStatusTitleX, kStatusHintX};
  int selected = mono.horizontalAdvance(QStringLiteral("999999 /")) + 8;
  int count = mono.horizontalAdvance(QStringLiteral("99999999")) + 8;
  int title = fm.horizontalAdvance(QStringLiteral("Gelöschte Datensätze")) + 16;
  x[1] = std::max(x[1], x[0] + selected);
  x[2] = std::max(x[2], x[1] + count);
  // A longer title ("Geburtstage der nächsten 14 Tage") widens its area, as far as half the line,
  // so it is not cut; the hint takes what is left.
  if (frame_) {
    const std::string& shown = frame_->status().listTitle;
    const int wanted = fm.horizontalAdvance(QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()))) + 16;
    // With a width of 800 and x[2] at 200 the cap is 200, so a title wanting 260 gets 200. In a
    // narrow window the cap can be small or negative; the outer max then keeps the room for the
    // sample title.
    title = std::max(title, std::min(wanted, width() / 2 - x[2]));
  }
  x[3] = std::max(x[3], x[2] + title);
  return x;
}

void StatusLineWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The background: a light gray band, raised at the top.
  QLinearGradient band(0, 0, 0, height());
  band.setColorAt(0, QColor(224, 224, 224));
  band.setColorAt(1, kLightGray);
  p.fillRect(rect(), band);
  p.setPen(Qt::white);
  p.drawLine(0, 0, width(), 0);
  p.setPen(kGray);
  p.drawLine(0, 1, width(), 1);
  const StatusLine& s = frame_->status();
  auto x = areaPositions();
  // Sunken separators before the areas.
  for (size_t i = 1; i < x.size(); ++i) {
    p.setPen(kGray);
    // For an area starting at 200 the separator takes columns 196 and 197, while the text before
    // it ends at 194 by the 6 subtracted in draw.
    p.drawLine(x[i] - 4, 4, x[i] - 4, height() - 3);
    p.setPen(Qt::white);
    p.drawLine(x[i] - 3, 4, x[i] - 3, height() - 3);
  }
  p.setPen(Qt::black);
  QFont fixed = FixedFont(font());
  auto draw = [&](int left, int right, const std::string& text, bool mono) {
    p.setFont(mono ? fixed : font());
    p.drawText(QRect(left, 2, right - left - 6, height() - 2), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  };
  // The two counts must use the fixed font, because areaPositions measures their room with it.
  draw(x[0], x[1], s.selectedText(), true);
  draw(x[1], x[2], s.countText(), true);
  draw(x[2], x[3], s.listTitle, false);
  draw(x[3], width(), s.hint, false);
}

}  // namespace shell
