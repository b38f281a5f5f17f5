/*
 * Keeps a print format, a grid of column and row lines in device units with objects bound to its
 * cells, and converts it to the bytes of a format file and back. A format comes from CreateFormat
 * or LoadFormatFile, is edited by the placing, moving and line functions, and goes out through
 * SaveFormatFile. An object belongs to its cell by column and row; left and top follow from the
 * lines, so the functions that shift lines or change an object's cell end with SnapObjects.
 * FitToDevice carries a format over to a device of another size.
 */
#include "print/core/print_format.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>

#include "base/os.h"
#include "print/core/address.h"
#include "platform/file_bytes.h"
#include "platform/stream.h"

namespace print {

namespace {

constexpr uint32_t kBlue = 0xFF0000;  // 00BBGGRR
constexpr uint32_t kWhite = 0xFFFFFF;

std::vector<uint16_t>& Lines(PrintFormat& f, GridAxis axis) {
  return axis == GridAxis::kColumns ? f.columnPositions : f.rowPositions;
}
const std::vector<uint16_t>& Lines(const PrintFormat& f, GridAxis axis) {
  return axis == GridAxis::kColumns ? f.columnPositions : f.rowPositions;
}

void WriteFont(platform::StreamWriter& out, const LogFont& font) {
  out.Bytes(font.Bytes().data(), LogFont::kSize);
}
void ReadFont(platform::StreamReader& in, LogFont* font) {
  uint8_t bytes[LogFont::kSize];
  // On a short read the font keeps its old value; the callers notice through in.Failed().
  if (in.Bytes(bytes, LogFont::kSize)) *font = LogFont::Decode(bytes);
}

void WritePositions(platform::StreamWriter& out, const std::vector<uint16_t>& lines) {
  // A position vector has a spare slot at each end, and the file stores only the lines between
  // them. CreateFormat puts the end of the last cell into the final slot, ReadPositions leaves 0
  // there, so code must not rely on its value.
  uint16_t count = static_cast<uint16_t>(lines.size() - 2);
  out.U16(count);
  for (uint16_t i = 1; i <= count; ++i) out.U16(lines[i]);
}

// Positions 1 … count with 0 before and after; false for a count of 0 or a short file.
bool ReadPositions(platform::StreamReader& in, std::vector<uint16_t>* lines) {
  uint16_t count = 0;
  // The count is checked against the bytes left before memory is set aside: a count of 500 with
  // 600 bytes left fails, as those hold only 300 positions.
  if (!in.U16(&count) || count == 0 || in.Remaining() / 2 < count) return false;
  std::vector<uint16_t> read(static_cast<size_t>(count) + 2, 0);
  for (uint16_t i = 1; i <= count; ++i) in.U16(&read[i]);
  if (in.Failed()) return false;
  *lines = std::move(read);
  return true;
}

// The order and width of these fields are the file format. ReadObject must mirror every change
// here, or all that follows in the file is read shifted.
void WriteObject(platform::StreamWriter& out, const PrintObject& o) {
  out.I32(o.left);
  out.I32(o.top);
  out.I32(o.right);
  out.I32(o.bottom);
  out.U16(o.reserved);
  out.I32(static_cast<int32_t>(o.textColour));
  out.I32(static_cast<int32_t>(o.backgroundColour));
  WriteFont(out, o.font);
  out.U16(o.fontSize);
  // ReadObject refuses longer texts, so cutting here keeps a saved file loadable.
  out.LongText(std::string_view(o.text).substr(0, kMaxObjectText));
  out.U16(o.dataField);
  out.U16(o.flags);
  out.U8(o.measurePending);
  out.U16(o.column);
  out.U16(o.row);
}

bool ReadObject(platform::StreamReader& in, PrintObject* o) {
  int32_t textColour = 0, backgroundColour = 0;
  in.I32(&o->left);
  in.I32(&o->top);
  in.I32(&o->right);
  in.I32(&o->bottom);
  in.U16(&o->reserved);
  in.I32(&textColour);
  in.I32(&backgroundColour);
  ReadFont(in, &o->font);
  in.U16(&o->fontSize);
  in.LongText(&o->text);
  in.U16(&o->dataField);
  in.U16(&o->flags);
  in.U8(&o->measurePending);
  in.U16(&o->column);
  in.U16(&o->row);
  o->textColour = static_cast<uint32_t>(textColour);
  o->backgroundColour = static_cast<uint32_t>(backgroundColour);
  // The reads above are not checked one by one; this test covers them all, and the caller drops
  // the object when it fails.
  return !in.Failed() && o->text.size() <= kMaxObjectText;
}

std::string PathIn(const std::string& driverDir, const std::string& fileName) {
  return driverDir.empty() ? fileName : driverDir + "/" + fileName;
}

// A name typed in a dialog must stay inside the DRIVER directory.
bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// Font sizes are 16 bits wide. 40000 becomes 32767 here, where a plain cast would turn it into
// -25536 and so flip the sign.
int16_t ClampToInt16(long long v) {
  return static_cast<int16_t>(std::clamp<long long>(v, std::numeric_limits<int16_t>::min(),
                                                    std::numeric_limits<int16_t>::max()));
}

}  // namespace

PrintFormat CreateFormat(uint16_t pageWidthMm, uint16_t pageHeightMm, uint16_t columnCount,
                         uint16_t rowCount, const PrinterMetrics& printer) {
  PrintFormat f;
  f.pageWidthMm = pageWidthMm;
  f.pageHeightMm = pageHeightMm;
  f.deviceWidth = static_cast<uint16_t>(printer.horizontalResolution);
  f.deviceHeight = static_cast<uint16_t>(printer.verticalResolution);
  // A count of 0 would divide by zero below, and ReadPositions rejects it when the file is loaded.
  columnCount = std::max<uint16_t>(columnCount, 1);
  rowCount = std::max<uint16_t>(rowCount, 1);
  // Whole units only: 2480 units in 3 columns give a width of 826, with lines at 0, 826 and 1652
  // and the final slot at 2478.
  int columnWidth = printer.horizontalResolution / columnCount;
  // Text height plus ascent and descent: rows are twice the font's height apart.
  int rowHeight = printer.fontHeight + printer.fontAscent + printer.fontDescent;
  f.columnPositions.assign(static_cast<size_t>(columnCount) + 2, 0);
  for (size_t i = 1; i < f.columnPositions.size(); ++i)
    f.columnPositions[i] = static_cast<uint16_t>((i - 1) * columnWidth);
  f.rowPositions.assign(static_cast<size_t>(rowCount) + 2, 0);
  for (size_t i = 1; i < f.rowPositions.size(); ++i)
    f.rowPositions[i] = static_cast<uint16_t>((i - 1) * rowHeight);
  return f;
}

std::string SerializeFormat(const PrintFormat& f) {
  platform::StreamWriter out;
  out.Type(kPrintFormatType);
  out.U16(f.pageWidthMm);
  out.U16(f.pageHeightMm);
  WritePositions(out, f.columnPositions);
  WritePositions(out, f.rowPositions);
  out.U16(f.deviceWidth);
  out.U16(f.deviceHeight);
  // A format read without an object collection is written back the same way, with a 0 in place of
  // the collection's type. As soon as it holds an object, the collection is written.
  if (f.objectsMissing && f.objects.empty()) {
    out.Type(0);
  } else {
    out.Type(kCollectionType);
    out.U16(static_cast<uint16_t>(f.objects.size()));
    out.U16(f.objectCapacity);
    out.U16(f.objectGrowth);
    for (const PrintObject& o : f.objects) {
      out.Type(kPrintObjectType);
      WriteObject(out, o);
    }
  }
  WriteFont(out, f.defaultFont);
  out.U16(f.defaultFontSize);
  return out.data();
}

namespace {

// An object's position must lie on the device page and its extent within what one page can
// hold: a damaged or foreign file may hold any number there, which drawing would carry into
// its sums. (A position off its own cell but on the page is what the designer leaves after a
// move; printing snaps it to its cell.)
bool PlausiblePosition(const PrintFormat& f, const PrintObject& o) {
  // The 64-bit parameters keep the differences of two arbitrary 32-bit numbers from overflowing.
  auto near = [](int64_t a, int64_t b) { return a - b <= 0xFFFF && b - a <= 0xFFFF; };
  return o.left >= 0 && o.left <= f.deviceWidth && o.top >= 0 && o.top <= f.deviceHeight && near(o.right, o.left) &&
         near(o.bottom, o.top);
}

}  // namespace

ParseResult ParseFormat(std::string_view bytes, PrintFormat* format) {
  platform::StreamReader in(bytes);
  uint16_t type = 0;
  // Only a wrong or missing type at the start makes a file foreign; every later mismatch counts as
  // damage, and LoadFormatFile words its message accordingly.
  if (!in.Type(&type) || type != kPrintFormatType) return ParseResult::kForeign;
  // Everything is read into a local format and handed over at the very end, so the caller's format
  // is unchanged unless the result is kOk.
  PrintFormat f;
  in.U16(&f.pageWidthMm);
  in.U16(&f.pageHeightMm);
  if (!ReadPositions(in, &f.columnPositions) || !ReadPositions(in, &f.rowPositions))
    return ParseResult::kDamaged;
  in.U16(&f.deviceWidth);
  in.U16(&f.deviceHeight);
  uint16_t collection = 0;
  if (!in.Type(&collection)) return ParseResult::kDamaged;
  if (collection == 0) {
    f.objectsMissing = true;
  } else if (collection == kCollectionType) {
    uint16_t count = 0;
    in.U16(&count);
    in.U16(&f.objectCapacity);
    in.U16(&f.objectGrowth);
    for (uint16_t i = 0; i < count && !in.Failed(); ++i) {
      uint16_t itemType = 0;
      PrintObject o;
      if (!in.Type(&itemType) || itemType != kPrintObjectType || !ReadObject(in, &o))
        return ParseResult::kDamaged;
      // An object outside the grid has no cell to snap to.
      if (o.column < 1 || o.column > f.ColumnCount() || o.row < 1 || o.row > f.RowCount())
        return ParseResult::kDamaged;
      // Needs the device size, which the file stores ahead of the objects.
      if (!PlausiblePosition(f, o)) return ParseResult::kDamaged;
      f.objects.push_back(std::move(o));
    }
  } else {
    return ParseResult::kDamaged;
  }
  ReadFont(in, &f.defaultFont);
  in.U16(&f.defaultFontSize);
  // The file is one object: bytes after it mean it is not what a format file holds.
  if (in.Failed() || !in.AtEnd()) return ParseResult::kDamaged;
  *format = std::move(f);
  return ParseResult::kOk;
}

bool LoadFormatFile(const std::string& driverDir, const std::string& fileName, PrintFormat* format,
                    std::string* message) {
  std::string bytes;
  if (!IsPlainFileName(fileName) || platform::ReadFileBytes(PathIn(driverDir, fileName), &bytes) != 0) {
    *message = "Die Formatdatei " + fileName + " kann nicht gelesen werden.";
    return false;
  }
  switch (ParseFormat(bytes, format)) {
    case ParseResult::kOk:
      return true;
    case ParseResult::kForeign:
      *message = "Die Datei " + fileName + " ist keine Formatdatei.";
      return false;
    case ParseResult::kDamaged:
      break;
  }
  *message = "Die Formatdatei " + fileName + " ist beschädigt und kann nicht geladen werden.";
  return false;
}

// The failure text is set first, so each early return already carries it, and success clears it.
// Only the last level of driverDir is created, not its parents; an empty driverDir means the
// current directory and skips that step.
bool SaveFormatFile(const std::string& driverDir, const std::string& fileName,
                    const PrintFormat& format, std::string* message) {
  *message = "Die Formatdatei " + fileName + " kann nicht geschrieben werden.";
  if (!IsPlainFileName(fileName)) return false;
  // The DRIVER directory may not exist yet in a new start directory.
  if (!driverDir.empty() && ::mkdir(base::os::ResolveCase(driverDir).c_str(), 0755) != 0 &&
      errno != EEXIST)
    return false;
  if (platform::WriteFileBytesSafely(PathIn(driverDir, fileName), SerializeFormat(format)) != 0)
    return false;
  message->clear();
  return true;
}

bool DeleteFormatFile(const std::string& driverDir, const std::string& fileName,
                      std::string* message) {
  if (IsPlainFileName(fileName) &&
      base::os::CurrentEnv()->Delete(base::os::ResolveCase(PathIn(driverDir, fileName))) == 0) {
    message->clear();
    return true;
  }
  *message = "Die Formatdatei " + fileName + " kann nicht gelöscht werden.";
  return false;
}

bool FormatFileExists(const std::string& driverDir, const std::string& fileName) {
  return IsPlainFileName(fileName) &&
         base::os::CurrentEnv()->Exists(base::os::ResolveCase(PathIn(driverDir, fileName)));
}

std::vector<std::string> ListFormatFiles(const std::string& driverDir) {
  std::vector<std::string> names, formats;
  base::os::CurrentEnv()->ListDir(base::os::ResolveCase(driverDir.empty() ? "." : driverDir), &names);
  for (std::string& name : names)
    if (base::os::MatchWildcard("*.pdr", name)) formats.push_back(std::move(name));
  // Sorted by byte value, so names starting with a capital come before those starting with a small
  // letter.
  std::sort(formats.begin(), formats.end());
  return formats;
}

// Cuts at the first dot: "Brief.alt.pdr" becomes "Brief.PDR". A name without a dot is kept whole.
std::string FormatFileName(const std::string& typedName) {
  return typedName.substr(0, typedName.find('.')) + ".PDR";
}

// Moves only left and top; right and bottom keep their values. An object whose column or row lies
// beyond the position vector keeps that coordinate.
void SnapObjects(PrintFormat& f) {
  for (PrintObject& o : f.objects) {
    if (o.column < f.columnPositions.size()) o.left = f.columnPositions[o.column];
    if (o.row < f.rowPositions.size()) o.top = f.rowPositions[o.row];
  }
}

// Height 0 means that no size was chosen, and such a font gets a readable one. For 3508 units on
// 297 mm a point is about 4.17 units, so 10 points would give -42. The negative sign asks for the
// height of the characters rather than of the whole line cell.
LogFont PrintedFont(const LogFont& font, const PrintFormat& f) {
  if (font.height != 0) return font;
  LogFont readable = font;
  // Points to units along the page's height: units per mm × 25.4 / 72.
  double unitsPerPoint = f.pageHeightMm > 0 ? f.deviceHeight * 25.4 / (72.0 * f.pageHeightMm) : 1;
  readable.height = ClampToInt16(-std::llround(kReadablePoints * unitsPerPoint));
  // On a very coarse device the size may round to 0, which would again mean "not chosen".
  if (readable.height == 0) readable.height = -1;
  return readable;
}

// A positive height already is the height of the line cell. A negative one leaves out the space
// above the characters, so 17 percent is added: -50 gives 59.
int EstimatedLineHeight(const LogFont& font) {
  if (font.height >= 0) return font.height;
  return static_cast<int>(std::ceil(-font.height * 1.17));
}

int ObjectLines(const PrintObject& o) { return o.dataField == kAddressField ? kAddressLines : 1; }

// Adds up the rows, each as tall as the distance to the next line or as its tallest object,
// whichever is more. With lines at 0 and 100, an address field of 6 lines of 30 units stretches
// row 1 to 180; a single line of 30 in the last row makes 210 in all.
int BlockHeight(const PrintFormat& f, const LineHeightOf& lineHeight) {
  int rows = f.RowCount();
  int total = 0;
  for (int r = 1; r <= rows; ++r) {
    // The last row has no line after it, so it starts at 1 and its objects decide.
    int height = r < rows ? f.rowPositions[r + 1] - f.rowPositions[r] : 1;
    for (const PrintObject& o : f.objects) {
      if (o.row != r) continue;
      LogFont font = PrintedFont(o.font, f);
      int line = lineHeight ? lineHeight(font) : EstimatedLineHeight(font);
      height = std::max(height, line * ObjectLines(o));
    }
    total += height;
  }
  return total;
}

void FitToDevice(PrintFormat& f, uint16_t deviceWidth, uint16_t deviceHeight) {
  // With no former size there is no ratio to scale by, and a zero would be a divisor below; the
  // new size is simply noted.
  if (f.deviceWidth == 0 || f.deviceHeight == 0 || (f.deviceWidth == deviceWidth && f.deviceHeight == deviceHeight)) {
    f.deviceWidth = deviceWidth;
    f.deviceHeight = deviceHeight;
    return;
  }
  auto scale = [](long long v, int to, int from) { return v * to / from; };
  for (uint16_t& x : f.columnPositions)
    x = static_cast<uint16_t>(std::min<long long>(scale(x, deviceWidth, f.deviceWidth), 65535));
  for (uint16_t& y : f.rowPositions)
    y = static_cast<uint16_t>(std::min<long long>(scale(y, deviceHeight, f.deviceHeight), 65535));
  // Left and top are missing here because SnapObjects takes them from the scaled lines at the end.
  for (PrintObject& o : f.objects) {
    o.right = static_cast<int32_t>(scale(o.right, deviceWidth, f.deviceWidth));
    o.bottom = static_cast<int32_t>(scale(o.bottom, deviceHeight, f.deviceHeight));
    o.font.height = ClampToInt16(scale(o.font.height, deviceHeight, f.deviceHeight));
    o.font.width = ClampToInt16(scale(o.font.width, deviceWidth, f.deviceWidth));
  }
  // Set only after all scaling, since the ratios above need the old size. Going from 2480 to 4960
  // units moves a line from 1000 to 2000.
  f.deviceWidth = deviceWidth;
  f.deviceHeight = deviceHeight;
  SnapObjects(f);
}

// Treats the font's numbers as fifths of a millimetre: on a page 210 mm and 2480 units wide,
// height -20 becomes -20 * 2480 / 1050 = -47. Height and width both use the ratio of the page
// width. A page width of 0 leaves the font as it is.
LogFont ScaleFontToDevice(const LogFont& font, const PrintFormat& f) {
  LogFont scaled = font;
  long long divisor = 5LL * f.pageWidthMm;
  if (divisor == 0) return scaled;
  scaled.height = ClampToInt16(font.height * static_cast<long long>(f.deviceWidth) / divisor);
  scaled.width = ClampToInt16(font.width * static_cast<long long>(f.deviceWidth) / divisor);
  return scaled;
}

// Appends an object and returns a reference into f.objects, which holds only until that vector
// changes again. The cell is not checked against the grid; a column or row beyond the position
// vector gives coordinate 0.
PrintObject& PlaceObject(PrintFormat& f, uint16_t column, uint16_t row, std::string text,
                         uint16_t dataField) {
  PrintObject o;
  o.column = column;
  o.row = row;
  o.text = std::move(text);
  if (o.text.size() > kMaxObjectText) o.text.resize(kMaxObjectText);
  o.dataField = dataField;
  bool isField = o.IsDataField();
  // Data fields show white on an opaque blue ground, fixed texts blue without a ground.
  o.textColour = isField ? kWhite : kBlue;
  o.backgroundColour = kBlue;
  o.flags = isField ? kOpaque : 0;
  o.font = ScaleFontToDevice(f.defaultFont, f);
  o.fontSize = f.defaultFontSize;
  if (o.font.height == 0) {
    o.font = PrintedFont(o.font, f);
    o.fontSize = kReadablePoints;
  }
  o.left = o.right = column < f.columnPositions.size() ? f.columnPositions[column] : 0;
  o.top = o.bottom = row < f.rowPositions.size() ? f.rowPositions[row] : 0;
  f.objects.push_back(std::move(o));
  // Capacity is a number kept for the file and must not fall behind the count. With capacity 10
  // and growth 5, the eleventh object raises it to 15; a growth of 0 counts as 1.
  if (f.objects.size() > f.objectCapacity) {
    f.objectCapacity = static_cast<uint16_t>(std::min<size_t>(
        f.objectCapacity + std::max<uint16_t>(f.objectGrowth, 1), std::numeric_limits<uint16_t>::max()));
  }
  // If the objects are all removed later, an empty collection is saved instead of none.
  f.objectsMissing = false;
  return f.objects.back();
}

Cell CellAt(const PrintFormat& f, int x, int y) {
  Cell cell;
  for (int c = f.ColumnCount(); c >= 1; --c)
    if (x >= f.columnPositions[c]) {
      cell.column = c;
      break;
    }
  for (int r = f.RowCount(); r >= 1; --r)
    if (y >= f.rowPositions[r]) {
      cell.row = r;
      break;
    }
  return cell;
}

int FirstObjectIn(const PrintFormat& f, Cell cell) {
  for (size_t i = 0; i < f.objects.size(); ++i)
    if (f.objects[i].column == cell.column && f.objects[i].row == cell.row) return static_cast<int>(i);
  return -1;
}

// Several objects may share a cell; new ones are appended, so this finds the one placed last.
int LastObjectIn(const PrintFormat& f, Cell cell) {
  for (size_t i = f.objects.size(); i-- > 0;)
    if (f.objects[i].column == cell.column && f.objects[i].row == cell.row) return static_cast<int>(i);
  return -1;
}

// Accepts the -1 of a failed search and does nothing then. The indices of later objects drop by
// one.
void RemoveObject(PrintFormat& f, int index) {
  if (index >= 0 && static_cast<size_t>(index) < f.objects.size()) f.objects.erase(f.objects.begin() + index);
}

void MoveObjectTo(PrintFormat& f, int index, Cell cell) {
  if (index < 0 || static_cast<size_t>(index) >= f.objects.size()) return;
  if (cell.column < 1 || cell.column > f.ColumnCount() || cell.row < 1 || cell.row > f.RowCount()) return;
  f.objects[index].column = static_cast<uint16_t>(cell.column);
  f.objects[index].row = static_cast<uint16_t>(cell.row);
  // Snaps the whole format, so other objects that were off their cells move back too.
  SnapObjects(f);
}

// Lines count from 1, which leaves 0 for "no line here". When two lines are both within reach, the
// one with the higher index is taken.
int LineAt(const PrintFormat& f, GridAxis axis, int pos) {
  const std::vector<uint16_t>& lines = Lines(f, axis);
  for (int i = static_cast<int>(lines.size()) - 2; i >= 1; --i)
    if (std::abs(pos - lines[i]) <= kLineHitDistance) return i;
  return 0;
}

// Returns where the line ends up, which may differ from pos, or 0 for an index without a line.
int MoveLine(PrintFormat& f, GridAxis axis, int index, int pos) {
  std::vector<uint16_t>& lines = Lines(f, axis);
  int count = static_cast<int>(lines.size()) - 2;
  if (index < 1 || index > count) return 0;
  int deviceSize = axis == GridAxis::kColumns ? f.deviceWidth : f.deviceHeight;
  int lowest = lines[index - 1] + kMinLineGap;
  int highest = index < count ? lines[index + 1] - kMinLineGap : deviceSize - kPageEdgeMargin;
  // When the neighbours leave no room the line stays where it is; std::clamp must not be called
  // with its bounds reversed.
  if (lowest <= highest) {
    lines[index] = static_cast<uint16_t>(std::clamp(pos, lowest, highest));
    SnapObjects(f);
  }
  return lines[index];
}

}  // namespace print
