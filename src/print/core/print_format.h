// Print formats: how one record is laid out on paper. A format is a grid of rows and columns
// (the record block) with fixed texts and data fields placed in its cells; printing repeats the
// block down the page once per record. All coordinates are device units of the printer the
// format was last made for; y points down.
//
// The .PDR file holds one format as a typed object stream (platform/stream), little-endian:
//
//   OFFSET  SIZE    MEANING
//   0       2       type 110 (print format)
//   2       2       page width, mm
//   4       2       page height, mm
//   6       2       column count C
//   8       2 × C   column positions 1 … C (x of each column's left line)
//   …       2       row count R
//   …       2 × R   row positions 1 … R (y of each row's top line)
//   …       2       device width (printer page width in device units)
//   …       2       device height
//   …       2       objects: type 50 (collection), 0 for a missing collection (nothing follows)
//   …       2 + 2 + 2  item count N, capacity, growth step
//   …       N ×     type 501 (print object), then the object record below
//   …       50      default font (LOGFONT)
//   …       2       default font size (points)
//
// Print-object record, after its type 501:
//
//   OFFSET  SIZE    MEANING
//   0       4 × 4   left, top, right, bottom (signed)
//   16      2       reserved (1 for every new object)
//   18      4       text colour, 00BBGGRR
//   22      4       background colour
//   26      50      font (LOGFONT)
//   76      2       font size (points)
//   78      2 + L   text: 16-bit length L (at most 160), then L bytes (Windows-1252)
//   …       2       data field: 0 fixed text, 1–18 the card's ordinary fields (up to 20 accepted)
//   …       2       flags: 8 opaque background, 2 centred, 4 right-aligned
//   …       1       measure pending (1 until drawn once)
//   …       2       grid column of the object's cell (1-based)
//   …       2       grid row (1-based)
//
// A file is read whole and checked before anything is taken over, so a damaged or foreign file
// yields no format and the one held before stays in use (so does a file with an object placed
// off the page or reaching beyond it); saving writes a temporary file and
// renames it over the old one.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/logfont.h"

namespace print {

constexpr uint16_t kPrintFormatType = 110;
constexpr uint16_t kCollectionType = 50;
constexpr uint16_t kPrintObjectType = 501;
constexpr size_t kMaxObjectText = 160;
constexpr uint16_t kHighestDataField = 20;

using platform::LogFont;

enum PrintObjectFlags : uint16_t {
  kCentred = 2,
  kRightAligned = 4,
  kOpaque = 8,
};

struct PrintObject {
  static constexpr uint8_t kKind = 7;  // kind of drawing object; never stored

  int32_t left = 0, top = 0, right = 0, bottom = 0;
  uint16_t reserved = 1;
  uint32_t textColour = 0;
  uint32_t backgroundColour = 0;
  LogFont font;
  uint16_t fontSize = 0;
  std::string text;        // Windows-1252; a data field's label
  uint16_t dataField = 0;  // 0 fixed text, 1 … 20 a data field
  uint16_t flags = 0;
  uint8_t measurePending = 1;
  uint16_t column = 1;
  uint16_t row = 1;

  bool IsDataField() const { return dataField >= 1 && dataField <= kHighestDataField; }
  bool operator==(const PrintObject&) const = default;
};

// What a new format takes from the current printer.
struct PrinterMetrics {
  int horizontalResolution = 0;  // page width in device units
  int verticalResolution = 0;    // page height in device units
  int fontHeight = 0;            // the printer's default font: text height, ascent, descent
  int fontAscent = 0;
  int fontDescent = 0;
};

struct PrintFormat {
  uint16_t pageWidthMm = 0;
  uint16_t pageHeightMm = 0;
  uint16_t deviceWidth = 0;
  uint16_t deviceHeight = 0;
  // Index 0 is 0; 1 … count are the stored lines; index count + 1 is the line after the last
  // one, known only for a format just created (0 after loading).
  std::vector<uint16_t> columnPositions{0, 0};
  std::vector<uint16_t> rowPositions{0, 0};
  std::vector<PrintObject> objects;
  // The collection's capacity and growth step as stored, so a load-then-save keeps them; a file
  // may also say the collection is missing (type 0), kept as long as no object is added.
  uint16_t objectCapacity = 20;
  uint16_t objectGrowth = 10;
  bool objectsMissing = false;
  LogFont defaultFont;
  uint16_t defaultFontSize = 0;

  uint16_t ColumnCount() const { return static_cast<uint16_t>(columnPositions.size() - 2); }
  uint16_t RowCount() const { return static_cast<uint16_t>(rowPositions.size() - 2); }
  bool operator==(const PrintFormat&) const = default;
};

// A new format for the current printer: columns spaced by device width div column count, rows
// by text height + ascent + descent of the printer's default font; no objects, default font
// all zero. Counts must be at least 1.
PrintFormat CreateFormat(uint16_t pageWidthMm, uint16_t pageHeightMm, uint16_t columnCount,
                         uint16_t rowCount, const PrinterMetrics& printer);

// The file's bytes, and the format read back from them.
std::string SerializeFormat(const PrintFormat& format);
enum class ParseResult { kOk, kForeign, kDamaged };
// Leaves *format untouched unless the whole file reads as a format.
ParseResult ParseFormat(std::string_view bytes, PrintFormat* format);

// The file operations. `fileName` is a plain name inside the DRIVER directory (no "/"); the
// name is found there without regard to letter case. On failure `message` gets a German text
// for the user and nothing changes (on loading, *format keeps what it held).
bool LoadFormatFile(const std::string& driverDir, const std::string& fileName, PrintFormat* format,
                    std::string* message);
bool SaveFormatFile(const std::string& driverDir, const std::string& fileName,
                    const PrintFormat& format, std::string* message);
bool DeleteFormatFile(const std::string& driverDir, const std::string& fileName,
                      std::string* message);
bool FormatFileExists(const std::string& driverDir, const std::string& fileName);
// The names of all "*.pdr" files of the directory (any letter case), sorted.
std::vector<std::string> ListFormatFiles(const std::string& driverDir);
// The file name for a name typed by the user: the part before its first "." with ".PDR".
std::string FormatFileName(const std::string& typedName);

// Gives a format another printer's page size in device units. The grid lines and the objects'
// fonts are scaled by the same ratios, so the format keeps its layout on paper (a format made
// at 300 dpi and edited for a 1200-dpi printer would otherwise shrink into a quarter of the
// page); the objects are snapped to their cells again.
void FitToDevice(PrintFormat& format, uint16_t deviceWidth, uint16_t deviceHeight);

// Puts every object at the grid point of its cell (left := column line, top := row line).
void SnapObjects(PrintFormat& format);

// An object's font as it prints: a font record of height 0 (a format made before the designer
// gave new objects a size, or one whose default font was never chosen) prints at
// kReadablePoints, the same in the designer, the preview and on paper.
constexpr int kReadablePoints = 10;
LogFont PrintedFont(const LogFont& font, const PrintFormat& format);

// The height of one line of text in a font, in the format's units (the font as PrintedFont
// gives it). The program measures it with the face's own metrics; without one a character
// height counts 1.17 times (a face's usual line spacing) and a cell height as it is.
using LineHeightOf = std::function<int(const LogFont& font)>;
int EstimatedLineHeight(const LogFont& font);

// The lines an object takes: the address block (data field 19) up to six, every other one.
int ObjectLines(const PrintObject& object);

// The height of one record block: each row counts with the distance to the next row line
// (1 for the last row) or the tallest line among its objects (lines × line height), whichever
// is larger.
int BlockHeight(const PrintFormat& format, const LineHeightOf& lineHeight = {});

// A font chosen on the screen's scale, made device-sized for this format: height and width
// multiplied by device width ÷ (5 × page width in mm).
LogFont ScaleFontToDevice(const LogFont& font, const PrintFormat& format);

// A new object in a cell (1-based) with the format's default font, scaled to the device, and
// its default font size, appended to the objects; a default font never chosen gives the new
// object kReadablePoints instead (stored, so the file says what prints). Fixed texts are blue on transparent, data
// fields (1 … 20) white on opaque blue.
PrintObject& PlaceObject(PrintFormat& format, uint16_t column, uint16_t row, std::string text,
                         uint16_t dataField);

// The cell under a point (device units): the last row / column whose line lies at or above /
// left of the point; -1 where none does. Points below or right of the last line belong to the
// last row or column.
struct Cell {
  int column = -1;
  int row = -1;
  bool Valid() const { return column >= 1 && row >= 1; }
};
Cell CellAt(const PrintFormat& format, int x, int y);

// The objects of a cell: moving takes the first, editing and deleting the last (-1 for none).
int FirstObjectIn(const PrintFormat& format, Cell cell);
int LastObjectIn(const PrintFormat& format, Cell cell);
void RemoveObject(PrintFormat& format, int index);
// Moves an object to another cell and snaps every object.
void MoveObjectTo(PrintFormat& format, int index, Cell cell);

// Grid lines in the designer's line modes.
enum class GridAxis { kColumns, kRows };
constexpr int kLineHitDistance = 20;
constexpr int kMinLineGap = 21;     // from the neighbouring line (line 1: from position 0)
constexpr int kPageEdgeMargin = 6;  // the last line stays this far inside the device size
// The line (1 … count) within kLineHitDistance of pos, the highest index winning; 0 for none.
int LineAt(const PrintFormat& format, GridAxis axis, int pos);
// Moves line `index` towards pos, kept kMinLineGap after the previous line and before the next
// one (the last line kPageEdgeMargin inside the device size), then snaps every object. Returns
// the position the line now has; a line with no room between its neighbours stays where it is.
int MoveLine(PrintFormat& format, GridAxis axis, int index, int pos);

}  // namespace print
