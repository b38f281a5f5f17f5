/*
 * Converts stored font records to QFont and back. Both directions meet in the em, the character
 * height in device units: ToQFont turns it into points through dpi, and FromQFont turns points
 * back into a negative height. Positive heights are cell heights and are first scaled by
 * proportions measured from the face, so they come back negative after a round trip. A
 * QGuiApplication must exist, since the default font and the metrics depend on it.
 */
#include "platform/qt_font.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

#include "base/charset.h"

namespace platform {

namespace {

// Pitch in the low two bits, family in the high four.
constexpr uint8_t kFixedPitch = 1;
constexpr uint8_t kVariablePitch = 2;
// Pitch and family share one byte: fixed modern is 0x31, which the masks 3 and 0xF0 take apart
// again.
constexpr uint8_t kRoman = 0x10, kSwiss = 0x20, kModern = 0x30, kScript = 0x40, kDecorative = 0x50;

// The face's cell height per unit of character height, measured large so rounding is small.
double CellPerEm(const QFont& face) {
  QFont probe = face;
  probe.setPixelSize(100);
  QFontMetricsF m(probe);
  double cell = m.ascent() + m.descent();
  // The fallback of 1.0 keeps CharacterHeight from dividing by zero.
  return cell > 0 ? cell / 100.0 : 1.0;
}

QFont FaceOf(const LogFont& font) {
  // Starting from the desktop font means an empty or "System" face simply keeps its family.
  QFont f = QGuiApplication::font();
  std::string face = font.FaceName();
  if (!face.empty() && face != kSystemFace) f.setFamily(QString::fromStdString(base::Cp1252ToUtf8(face)));
  return f;
}

}  // namespace

int CharacterHeight(const LogFont& font) {
  if (font.height <= 0) return -font.height;
  // A cell height of 20 on a face with ratio 1.25 gives 16. The minimum of 1 keeps a tiny height
  // from becoming 0, which stands for the default size.
  return std::max(1, static_cast<int>(std::lround(font.height / CellPerEm(FaceOf(font)))));
}

int InternalLeading(const QString& family, int em) {
  QFont f(family);
  return static_cast<int>(std::lround(em * CellPerEm(f))) - em;
}

QFont ToQFont(const LogFont& font, int dpi) {
  QFont f = FaceOf(font);
  int em = CharacterHeight(font);
  // 16 units at 96 dpi become 12 points. With em 0 the desktop font's size stays.
  if (em > 0 && dpi > 0) f.setPointSizeF(em * 72.0 / dpi);
  f.setWeight(font.weight <= 0 ? QFont::Normal : static_cast<QFont::Weight>(std::clamp<int>(font.weight, 1, 1000)));
  f.setItalic(font.italic != 0);
  f.setUnderline(font.underline != 0);
  f.setStrikeOut(font.strikeOut != 0);
  f.setFixedPitch((font.pitchAndFamily & 3) == kFixedPitch);
  // The hint guides Qt's choice of a substitute when the named family is not installed.
  switch (font.pitchAndFamily & 0xF0) {
    case kRoman: f.setStyleHint(QFont::Serif); break;
    case kSwiss: f.setStyleHint(QFont::SansSerif); break;
    case kModern: f.setStyleHint(QFont::Monospace); break;
    case kScript: f.setStyleHint(QFont::Cursive); break;
    case kDecorative: f.setStyleHint(QFont::Decorative); break;
    default: break;
  }
  return f;
}

LogFont FromQFont(const QFont& font, int dpi) {
  LogFont lf;
  int em = 0;
  // pixelSize() is -1 for a font sized in points, which then goes through dpi: 12 points at 96
  // give 16.
  if (font.pixelSize() > 0) em = font.pixelSize();
  else if (dpi > 0) em = static_cast<int>(std::lround(font.pointSizeF() * dpi / 72.0));
  lf.height = static_cast<int16_t>(-std::clamp(em, 0, 32767));
  if (em > 0) {
    QFont sized = font;
    // Measured on a copy sized in pixels, so that the width is in the same device units as the
    // height.
    sized.setPixelSize(em);
    lf.width = static_cast<int16_t>(std::clamp<long>(std::lround(QFontMetricsF(sized).averageCharWidth()), 0, 32767));
  }
  lf.weight = static_cast<int16_t>(font.weight());
  lf.italic = font.italic() ? 1 : 0;
  lf.underline = font.underline() ? 1 : 0;
  lf.strikeOut = font.strikeOut() ? 1 : 0;
  uint8_t family = 0;
  // TypeWriter and Fantasy share a code with Monospace and Decorative, so ToQFont returns them as
  // those.
  switch (font.styleHint()) {
    case QFont::Serif: family = kRoman; break;
    case QFont::SansSerif: family = kSwiss; break;
    case QFont::Monospace: case QFont::TypeWriter: family = kModern; break;
    case QFont::Cursive: family = kScript; break;
    case QFont::Decorative: case QFont::Fantasy: family = kDecorative; break;
    default: break;
  }
  lf.pitchAndFamily = static_cast<uint8_t>((font.fixedPitch() ? kFixedPitch : kVariablePitch) | family);
  lf.SetFaceName(base::Utf8ToCp1252(font.family().toStdString()));
  return lf;
}

}  // namespace platform
