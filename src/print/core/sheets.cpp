/*
 * Turns label sheets and envelopes measured in millimetres into print formats whose grid lines are
 * in device units. A sheet comes from the standard list or is parsed from a typed specification,
 * which must pass CheckLabelSheet before it is handed out. LabelFormat and EnvelopeFormat then set
 * the grid lines and place the address block in its cell. Neither builder checks its measures, so
 * a sheet filled in by hand needs CheckLabelSheet first.
 */
#include "print/core/sheets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "print/core/address.h"

namespace print {

namespace {

LabelSheet Sheet(const char* name, int columns, int rows, double w, double h, double left, double top,
                 double pitchX, double pitchY) {
  LabelSheet s;
  s.name = name;
  s.columns = columns;
  s.rows = rows;
  s.labelWidth = w;
  s.labelHeight = h;
  s.left = left;
  s.top = top;
  s.pitchX = pitchX;
  s.pitchY = pitchY;
  return s;
}

// A decimal number with a dot; false for anything else.
bool Number(const std::string& text, double* value) {
  // strtod leaves end on the terminator for an empty text too, so without this test "" would read
  // as 0.
  if (text.empty()) return false;
  char* end = nullptr;
  *value = std::strtod(text.c_str(), &end);
  return *end == '\0' && std::isfinite(*value);
}

// Empty parts are kept: "3x8:70x37:" gives three parts, and the empty third then fails in Pair
// instead of passing unnoticed.
std::vector<std::string> Split(const std::string& text, char by) {
  std::vector<std::string> parts;
  size_t at = 0;
  while (true) {
    size_t next = text.find(by, at);
    parts.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
    if (next == std::string::npos) return parts;
    at = next + 1;
  }
}

// "AxB" as two numbers.
bool Pair(const std::string& text, char by, double* a, double* b) {
  std::vector<std::string> p = Split(text, by);
  return p.size() == 2 && Number(p[0], a) && Number(p[1], b);
}

std::string Mm(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  std::string s = buf;
  for (char& c : s)
    if (c == '.') c = ',';
  return s;
}

LogFont SansFont(double points) {
  LogFont f;
  f.SetFaceName("DejaVu Sans");
  // A negative LOGFONT height means character height without internal leading. At 300 dpi, 10
  // points give 41.67, stored as -42.
  f.height = static_cast<int16_t>(-std::lround(points * 300 / 72.0));
  f.weight = 400;
  f.pitchAndFamily = 0x22;  // variable pitch, swiss
  return f;
}

constexpr int kA4Width = 2480, kA4Height = 3508;  // A4 at 300 dpi

}  // namespace

RectMm LabelSheet::Label(int slot) const {
  // Slots run left to right, then down: with 3 columns, slot 4 is column 1, row 1, both 0-based.
  // The test avoids a division by zero.
  int c = columns > 0 ? slot % columns : 0;
  int r = columns > 0 ? slot / columns : 0;
  return {left + c * pitchX, top + r * pitchY, labelWidth, labelHeight};
}

const std::vector<LabelSheet>& StandardLabelSheets() {
  static const std::vector<LabelSheet> sheets = {
      Sheet("3x8", 3, 8, 70, 37, 0, 0.5, 70, 37),
      Sheet("3x7", 3, 7, 70, 42.3, 0, 0.45, 70, 42.3),
      Sheet("2x8", 2, 8, 105, 37, 0, 0.5, 105, 37),
      Sheet("2x7", 2, 7, 99.1, 38.1, 4.65, 15.15, 101.6, 38.1),
  };
  return sheets;
}

std::string CheckLabelSheet(const LabelSheet& s) {
  if (s.columns < 1 || s.rows < 1 || s.columns > 20 || s.rows > 40)
    return "Spalten und Zeilen: ganze Zahlen von 1 bis 20 (Spalten) und 1 bis 40 (Zeilen).";
  if (!(s.labelWidth >= 10 && s.labelHeight >= 10)) return "Ein Etikett muss mindestens 10 × 10 mm groß sein.";
  if (s.left < 0 || s.top < 0) return "Die Ränder dürfen nicht kleiner als 0 sein.";
  if (s.columns > 1 && s.pitchX < s.labelWidth - 0.01)
    return "Der Abstand von Etikett zu Etikett (waagerecht) ist kleiner als die Etikettbreite.";
  if (s.rows > 1 && s.pitchY < s.labelHeight - 0.01)
    return "Der Abstand von Etikett zu Etikett (senkrecht) ist kleiner als die Etiketthöhe.";
  // Pitches are known to be no smaller than the labels here, so the last label reaches furthest
  // right and down, and testing it covers the whole sheet. The 0.01 mm absorbs rounding in the
  // sums.
  RectMm last = s.Label(s.LabelsPerSheet() - 1);
  if (last.Right() > s.pageWidth + 0.01 || last.Bottom() > s.pageHeight + 0.01)
    return "Die Etiketten passen nicht auf ein A4-Blatt (210 × 297 mm).";
  return {};
}

std::optional<LabelSheet> FindLabelSheet(const std::string& spec, std::string* message) {
  for (const LabelSheet& s : StandardLabelSheets())
    if (s.name == spec) return s;
  std::vector<std::string> parts = Split(spec, ':');
  LabelSheet s;
  double columns = 0, rows = 0;
  bool ok = parts.size() >= 2 && parts.size() <= 4 && Pair(parts[0], 'x', &columns, &rows) &&
            Pair(parts[1], 'x', &s.labelWidth, &s.labelHeight) && columns == std::floor(columns) &&
            rows == std::floor(rows);
  if (ok) {
    s.columns = static_cast<int>(columns);
    s.rows = static_cast<int>(rows);
    s.pitchX = s.labelWidth;
    s.pitchY = s.labelHeight;
    // The pitch is read before the margins because centring depends on it.
    if (parts.size() >= 4) ok = Pair(parts[3], ',', &s.pitchX, &s.pitchY);
    // Without margins the labels stand in the middle of the page.
    s.left = std::max(0.0, (s.pageWidth - (s.columns - 1) * s.pitchX - s.labelWidth) / 2);
    // Two columns of 100 mm on 210 mm leave 5 mm at each side. A sheet too large for the page gets
    // margin 0 here and is refused by CheckLabelSheet.
    s.top = std::max(0.0, (s.pageHeight - (s.rows - 1) * s.pitchY - s.labelHeight) / 2);
    if (ok && parts.size() >= 3) ok = Pair(parts[2], ',', &s.left, &s.top);
  }
  if (!ok) {
    *message = "Unbekannter Etikettenbogen \"" + spec +
               "\": 3x8, 3x7, 2x8, 2x7 oder SPALTENxZEILEN:BREITExHÖHE[:LINKS,OBEN[:ABSTANDX,ABSTANDY]] in mm.";
    return std::nullopt;
  }
  std::string wrong = CheckLabelSheet(s);
  if (!wrong.empty()) {
    *message = wrong;
    return std::nullopt;
  }
  return s;
}

std::string DescribeLabelSheet(const LabelSheet& s) {
  return std::to_string(s.columns) + " \u00d7 " + std::to_string(s.rows) + " Etiketten, " + Mm(s.labelWidth) +
         " \u00d7 " + Mm(s.labelHeight) + " mm";
}

const std::vector<EnvelopeSize>& EnvelopeSizes() {
  static const std::vector<EnvelopeSize> sizes = {
      {Envelope::kDL, "DL", "DIN lang (220 \u00d7 110 mm)", 220, 110},
      {Envelope::kC6, "C6", "C6 (162 \u00d7 114 mm)", 162, 114},
      {Envelope::kC5, "C5", "C5 (229 \u00d7 162 mm)", 229, 162},
  };
  return sizes;
}

std::optional<EnvelopeSize> FindEnvelope(const std::string& name) {
  for (const EnvelopeSize& e : EnvelopeSizes()) {
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper == e.name) return e;
  }
  return std::nullopt;
}

// The window keeps 15 mm to the lower edge while y counts from the top, so on a DL envelope it
// starts at 110 - 15 - 45 = 50 mm.
RectMm EnvelopeWindow(const EnvelopeSize& e) { return {20, e.height - 15 - 45, 90, 45}; }

double LabelFontPoints(double labelHeight) {
  // Six lines at about 1.17 times the font's size, within the label's upper and lower inset.
  double room = labelHeight - 2 * kLabelInsetY;
  // Six lines take about 2.48 mm per point, so 20 mm of room gives roughly 8 points. The size
  // stays at 6 below about 14.9 mm and at 10 above about 24.8 mm.
  return std::clamp(room / (kAddressLines * 1.17 * 25.4 / 72), 6.0, 10.0);
}

PrintFormat LabelFormat(const LabelSheet& sheet) {
  PrintFormat f = CreateFormat(210, 297, 2, 2, {kA4Width, kA4Height, 50, 40, 10});
  f.defaultFont = SansFont(LabelFontPoints(sheet.labelHeight));
  f.defaultFontSize = static_cast<uint16_t>(std::lround(LabelFontPoints(sheet.labelHeight)));
  // Lines are set from the last to the first, so each has room beside its neighbours.
  f.columnPositions[2] = static_cast<uint16_t>(Units(sheet.pitchX));
  // The first label's lines include the sheet's margin, since the print job adds only whole
  // pitches to them for the other labels.
  f.columnPositions[1] = static_cast<uint16_t>(Units(sheet.left + kLabelInsetX));
  f.rowPositions[1] = static_cast<uint16_t>(Units(sheet.top + kLabelInsetY));
  // BlockHeight counts the last row as 1, so the first row is one unit short: a pitch of 437 gives
  // 436 + 1, unless the text lines are taller.
  f.rowPositions[2] = static_cast<uint16_t>(f.rowPositions[1] + Units(sheet.pitchY) - 1);
  f.columnPositions[3] = f.rowPositions[3] = 0;
  // The object's font is the default, already in device units.
  PrintObject& o = PlaceObject(f, 1, 1, "Anschrift", kAddressField);
  // PlaceObject has scaled the font by 2480 / (5 × 210), about 2.36, which would make it too
  // large.
  o.font = f.defaultFont;
  return f;
}

PrintFormat EnvelopeFormat(const EnvelopeSize& e, const std::string& sender) {
  int width = Units(e.width), height = Units(e.height);
  PrintFormat f = CreateFormat(static_cast<uint16_t>(e.width), static_cast<uint16_t>(e.height), 2, 3,
                               {width, height, 50, 40, 10});
  RectMm window = EnvelopeWindow(e);
  f.columnPositions[1] = static_cast<uint16_t>(Units(window.x + 5));
  f.columnPositions[2] = static_cast<uint16_t>(Units(window.Right()));
  f.rowPositions[1] = static_cast<uint16_t>(Units(window.y + din5008::kReturnZone - 6));
  f.rowPositions[2] = static_cast<uint16_t>(Units(window.y + din5008::kReturnZone));
  // Keeps the last line just inside the kPageEdgeMargin of 6 units that MoveLine enforces.
  f.rowPositions[3] = static_cast<uint16_t>(height - 7);
  f.columnPositions[3] = f.rowPositions[4] = 0;
  // Without a sender, row 1 stays empty and the address keeps its place. The reference must not
  // outlive this block, as the next PlaceObject appends to the same vector and may move its
  // objects.
  if (!sender.empty()) {
    PrintObject& line = PlaceObject(f, 1, 1, sender, 0);
    line.font = SansFont(7);
    line.fontSize = 7;
  }
  PrintObject& address = PlaceObject(f, 1, 2, "Anschrift", kAddressField);
  // No default font is set in this format, so PlaceObject fell back to kReadablePoints; font and
  // size are replaced together to stay in step.
  address.font = SansFont(11);
  address.fontSize = 11;
  return f;
}

}  // namespace print
