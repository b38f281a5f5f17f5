#include "print/core/print_format.h"
#include "print/core/address.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "temp_dir.h"

namespace print {
namespace {

// Builds expected file bytes by hand, independently of the stream writer.
struct Bytes {
  // The writers append here and return the object, so calls can be chained in file order.
  std::string s;
  Bytes& u8(uint8_t v) { s.push_back(static_cast<char>(v)); return *this; }
  // Low byte first: 300 is 0x012C and becomes 2C 01. u32 keeps that order by writing its low word
  // first.
  Bytes& u16(uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
  Bytes& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  // Adds no length; a caller that needs one writes it before the text.
  Bytes& raw(const std::string& t) { s += t; return *this; }
  Bytes& font(uint8_t first) {  // a LOGFONT whose bytes count up from `first`
    for (int i = 0; i < 50; ++i) u8(static_cast<uint8_t>(first + i));
    return *this;
  }
};

// Decodes the same 50 bytes that Bytes::font writes for the same `first`, so model and expected
// file agree. The fixed 50 has to match LogFont::kSize, or part of the array would stay unset or
// be overrun.
LogFont CountingFont(uint8_t first) {
  uint8_t bytes[LogFont::kSize];
  for (int i = 0; i < 50; ++i) bytes[i] = static_cast<uint8_t>(first + i);
  return LogFont::Decode(bytes);
}

// The last three values add up to the row spacing, 50 + 40 + 10 = 100. The tests below count on
// that and on the 2400 by 3300 page.
PrinterMetrics Printer300() { return {2400, 3300, 50, 40, 10}; }

// Two columns, two rows, one data field in cell (2, 1).
PrintFormat SampleFormat() {
  // Gives columns at 0 and 500 (1000 / 2) and rows at 0 and 60, so cell (2, 1) starts at left 500,
  // top 0, where the object is put.
  PrintFormat f = CreateFormat(210, 297, 2, 2, {1000, 1400, 30, 24, 6});
  f.defaultFont = CountingFont(1);
  f.defaultFontSize = 12;
  PrintObject o;
  o.left = 500; o.top = 0; o.right = 700; o.bottom = 40;
  o.textColour = 0xFFFFFF; o.backgroundColour = 0xFF0000;
  o.font = CountingFont(100);
  o.fontSize = 10;
  o.text = "Name";
  o.dataField = 9;
  o.flags = kOpaque;
  o.measurePending = 0;
  o.column = 2; o.row = 1;
  f.objects.push_back(o);
  return f;
}

// The length word follows `text`, so a longer text still gives a well-formed record. That lets the
// tests try 160 and 161 characters without other damage.
std::string SampleBytes(const std::string& text = "Name") {
  Bytes b;
  b.u16(110).u16(210).u16(297);
  b.u16(2).u16(0).u16(500);   // columns: 1000 div 2
  b.u16(2).u16(0).u16(60);    // rows: 30 + 24 + 6
  b.u16(1000).u16(1400);
  // Collection type 50, one object, room for 20 objects, and growth by 10 when the room runs out.
  b.u16(50).u16(1).u16(20).u16(10);
  // Type word 501, then the four edges as 32-bit values. The edges start 10 bytes after the
  // collection's type word, an offset used by the off-page test.
  b.u16(501).u32(500).u32(0).u32(700).u32(40).u16(1).u32(0xFFFFFF).u32(0xFF0000).font(100).u16(10);
  // The record ends with column and row, right before the default font. The tests reach those two
  // words by counting back from the end of the file.
  b.u16(static_cast<uint16_t>(text.size())).raw(text).u16(9).u16(8).u8(0).u16(2).u16(1);
  // These last 52 bytes, 50 for the font and 2 for its size, belong to the format and not to the
  // object.
  b.font(1).u16(12);
  return b.s;
}

TEST(PrintFormatCreate, TakesGridFromThePrinter) {
  PrintFormat f = CreateFormat(210, 297, 3, 4, Printer300());
  // The fourth column line (2400) is known only while the new format is open.
  EXPECT_EQ(f.columnPositions, (std::vector<uint16_t>{0, 0, 800, 1600, 2400}));
  EXPECT_EQ(f.rowPositions, (std::vector<uint16_t>{0, 0, 100, 200, 300, 400}));
  EXPECT_EQ(f.ColumnCount(), 3);
  EXPECT_EQ(f.RowCount(), 4);
  EXPECT_EQ(f.deviceWidth, 2400);
  EXPECT_EQ(f.deviceHeight, 3300);
  EXPECT_TRUE(f.objects.empty());
  EXPECT_EQ(f.defaultFont, LogFont{});
  EXPECT_EQ(f.defaultFontSize, 0);
  // Only positions 1 … count reach the file.
  EXPECT_EQ(SerializeFormat(f).substr(6, 8), Bytes().u16(3).u16(0).u16(800).u16(1600).s);
}

TEST(PrintFormatFile, WritesAndReadsTheLayoutByteForByte) {
  // Writing, reading and writing again are each compared with the hand-made bytes, so an error
  // made alike in writer and parser would still show.
  EXPECT_EQ(SerializeFormat(SampleFormat()), SampleBytes());
  PrintFormat read;
  ASSERT_EQ(ParseFormat(SampleBytes(), &read), ParseResult::kOk);
  EXPECT_EQ(read.objects.at(0), SampleFormat().objects.at(0));
  EXPECT_EQ(SerializeFormat(read), SampleBytes());
}

TEST(PrintFormatFile, RoundTripsUnusualButValidContent) {
  // No objects: count 0, and the default font is still stored.
  PrintFormat empty = CreateFormat(210, 297, 1, 1, Printer300());
  empty.defaultFont = CountingFont(7);
  std::string bytes = SerializeFormat(empty);
  // In order: type word, page size, one column and one row (a count and a position each), device
  // size, collection type, its three words, font and font size; 78 bytes together.
  EXPECT_EQ(bytes.size(), 2u + 4 + 4 + 4 + 4 + 2 + 6 + 50 + 2);
  // Starts 58 bytes before the end, just past the collection's type word: no objects, but room and
  // growth are still stored.
  EXPECT_EQ(bytes.substr(bytes.size() - 52 - 6, 6), Bytes().u16(0).u16(20).u16(10).s);
  EXPECT_EQ(bytes.substr(bytes.size() - 52, 50), Bytes().font(7).s);

  // A 160-character text, a collection grown past its room, a missing collection (type 0),
  // LOGFONT bytes the model never interprets: all come back as they were.
  PrintFormat big = SampleFormat();
  big.objects[0].text = std::string(160, '\xE4');
  // With the sample's own object this makes 26, more than the first room of 20, so the capacity
  // grows once by 10 to 30.
  for (int i = 0; i < 25; ++i) PlaceObject(big, 1, 2, "T" + std::to_string(i), 0);
  EXPECT_EQ(big.objectCapacity, 30);
  PrintFormat missing = CreateFormat(100, 100, 2, 2, Printer300());
  missing.objectsMissing = true;
  for (const PrintFormat& f : {big, missing}) {
    std::string written = SerializeFormat(f);
    PrintFormat read;
    ASSERT_EQ(ParseFormat(written, &read), ParseResult::kOk);
    EXPECT_EQ(SerializeFormat(read), written);
  }
  PrintFormat read;
  ParseFormat(SerializeFormat(big), &read);
  EXPECT_EQ(read.objects[0].text.size(), 160u);
  EXPECT_EQ(read.objects[0].text, big.objects[0].text);
  ParseFormat(SerializeFormat(missing), &read);
  // With two columns and two rows the type word sits at 2 + 4 + 6 + 6 + 4 = 22. A missing
  // collection writes 0 there instead of 50.
  EXPECT_EQ(SerializeFormat(missing).substr(22, 2), Bytes().u16(0).s);
}

TEST(PrintFormatFile, RefusesDamagedAndForeignBytesWithoutTouchingTheFormat) {
  const std::string good = SampleBytes();
  const size_t objectsAt = 2 + 4 + 6 + 6 + 4;  // the collection's type word
  struct Case {
    const char* what;
    std::string bytes;
    ParseResult expected;
  };
  // Overwrites bytes in a copy without changing the length, so a case differs from the good file
  // in one field only.
  auto patched = [&](size_t at, const std::string& with) {
    std::string b = good;
    b.replace(at, with.size(), with);
    return b;
  };
  // Foreign means that the leading type word is absent or not 110; with that word intact, an error
  // further on counts as damaged. The single byte 6E is the low half of 110 and is still foreign.
  std::vector<Case> cases = {
      {"empty file", "", ParseResult::kForeign},
      {"one byte", "\x6E", ParseResult::kForeign},
      {"settings record 102", patched(0, Bytes().u16(102).s), ParseResult::kForeign},
      {"no columns", patched(6, Bytes().u16(0).s), ParseResult::kDamaged},
      {"column count past the end", patched(6, Bytes().u16(60000).s), ParseResult::kDamaged},
      {"collection type 51", patched(objectsAt, Bytes().u16(51).s), ParseResult::kDamaged},
      {"item of the plain drawing type 500", patched(objectsAt + 8, Bytes().u16(500).s), ParseResult::kDamaged},
      {"one object more than stored", patched(objectsAt + 2, Bytes().u16(2).s), ParseResult::kDamaged},
      {"text of 161 characters", SampleBytes(std::string(161, 'x')), ParseResult::kDamaged},
      {"object in column 3 of 2", patched(good.size() - 52 - 4, Bytes().u16(3).s), ParseResult::kDamaged},
      {"object in row 0", patched(good.size() - 52 - 2, Bytes().u16(0).s), ParseResult::kDamaged},
      {"a byte after the format", good + "x", ParseResult::kDamaged},
  };
  PrintFormat longest;
  // The longest text accepted; the case with 161 characters above is the first one refused.
  EXPECT_EQ(ParseFormat(SampleBytes(std::string(160, 'x')), &longest), ParseResult::kOk);
  // Starts at 2 because the type word is complete from there on, which makes a shortened file
  // damaged rather than foreign.
  for (size_t cut = 2; cut < good.size(); ++cut)
    cases.push_back({"cut short", good.substr(0, cut), ParseResult::kDamaged});
  for (const Case& c : cases) {
    // Differs from the sample in page size and grid, so even a partial write by the parser would
    // show in the comparison with `before`.
    PrintFormat held = CreateFormat(100, 100, 1, 1, Printer300());
    const PrintFormat before = held;
    EXPECT_EQ(ParseFormat(c.bytes, &held), c.expected) << c.what << " (" << c.bytes.size() << " bytes)";
    EXPECT_EQ(held, before) << c.what;
  }
}

// An object placed off the page or reaching beyond it (a damaged or foreign file) makes the
// file damaged, so no absurd coordinate reaches the drawing sums; one on the page is kept as
// stored, byte for byte.
TEST(PrintFormatFile, AnObjectOffThePageIsRefused) {
  const std::string good = SampleBytes();
  const size_t objectAt = 2 + 4 + 6 + 6 + 4 + 8 + 2;  // left, top, right, bottom
  // Negative values are stored in two's complement: -40 becomes 0xFFFFFFD8. The 16 bytes replaced
  // are exactly the four edges.
  auto withPosition = [&](int32_t left, int32_t top, int32_t right, int32_t bottom) {
    std::string b = good;
    b.replace(objectAt, 16,
              Bytes().u32(static_cast<uint32_t>(left)).u32(static_cast<uint32_t>(top))
                  .u32(static_cast<uint32_t>(right)).u32(static_cast<uint32_t>(bottom)).s);
    return b;
  };
  // The sample's page is 1000 by 1400 units. The second case lies in cell (1, 2) although the
  // record says (2, 1), and is accepted: the edges are tested against the page, not against the
  // cell.
  struct Case {
    const char* what;
    int32_t left, top, right, bottom;
    ParseResult expected;
  } cases[] = {
      {"inside its cell", 600, 10, 800, 50, ParseResult::kOk},
      {"in another cell of the page", 100, 70, 300, 110, ParseResult::kOk},
      {"past the page", 5000, 0, 5200, 40, ParseResult::kDamaged},
      {"at the largest number", 2147483647, 2147483647, 2147483647, 2147483647, ParseResult::kDamaged},
      {"at the smallest number", -2147483647 - 1, 0, 0, 40, ParseResult::kDamaged},
      {"above the page", 500, -40, 700, 0, ParseResult::kDamaged},
      {"below the page", 500, 1500, 700, 1540, ParseResult::kDamaged},
      {"extent beyond any page", 500, 0, 2147483647, 40, ParseResult::kDamaged},
  };
  for (const Case& c : cases) {
    PrintFormat f;
    const std::string bytes = withPosition(c.left, c.top, c.right, c.bottom);
    ASSERT_EQ(ParseFormat(bytes, &f), c.expected) << c.what;
    // The edges come back as stored, so reading does not snap an object to its cell.
    if (c.expected == ParseResult::kOk) EXPECT_EQ(SerializeFormat(f), bytes) << c.what;
  }
}

class PrintFormatFiles : public ::testing::Test {
 protected:
  // The fixture does not create this directory; a test that writes into it directly has to make it
  // first or save a format before.
  std::string Driver() const { return dir_.file("DRIVER"); }
  TempDir dir_;
};

TEST_F(PrintFormatFiles, SavesLoadsListsAndDeletes) {
  std::string message;
  // The DRIVER directory is made when the first format is saved.
  ASSERT_TRUE(SaveFormatFile(Driver(), "LISTE.PDR", SampleFormat(), &message)) << message;
  EXPECT_EQ(ReadFileBytes(Driver() + "/LISTE.PDR"), SampleBytes());
  // One byte is no valid format, yet the file is listed: the listing goes by the ending, in either
  // letter case, and not by the content.
  std::ofstream(Driver() + "/etiketten.pdr") << "x";
  std::ofstream(Driver() + "/notiz.txt") << "x";
  // Capitals sort before small letters, so LISTE comes ahead of etiketten.
  EXPECT_EQ(ListFormatFiles(Driver()), (std::vector<std::string>{"LISTE.PDR", "etiketten.pdr"}));

  // Names are found without regard to letter case; saving again replaces the file in place.
  PrintFormat loaded;
  ASSERT_TRUE(LoadFormatFile(Driver(), "liste.pdr", &loaded, &message)) << message;
  EXPECT_EQ(loaded.objects, SampleFormat().objects);
  EXPECT_EQ(SerializeFormat(loaded), SampleBytes());
  loaded.objects.clear();
  ASSERT_TRUE(SaveFormatFile(Driver(), "liste.pdr", loaded, &message));
  EXPECT_EQ(ReadFileBytes(Driver() + "/LISTE.PDR"), SerializeFormat(loaded));
  // LISTE.PDR, etiketten.pdr and notiz.txt: saving as "liste.pdr" added no second file and left no
  // temporary one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Driver()), {}), 3);

  EXPECT_TRUE(FormatFileExists(Driver(), "Liste.pdr"));
  ASSERT_TRUE(DeleteFormatFile(Driver(), "Liste.Pdr", &message));
  EXPECT_FALSE(FormatFileExists(Driver(), "LISTE.PDR"));
  EXPECT_FALSE(DeleteFormatFile(Driver(), "LISTE.PDR", &message));
  EXPECT_EQ(message, "Die Formatdatei LISTE.PDR kann nicht gelöscht werden.");
}

TEST_F(PrintFormatFiles, ADamagedOrMissingFileLeavesTheHeldFormatAndTheFile) {
  std::string message;
  std::filesystem::create_directory(Driver());
  // Forty bytes keep the type word and break off inside the object, so the message says damaged.
  // FREMD.PDR starts with other bytes and gets the message for a foreign file.
  const std::string damaged = SampleBytes().substr(0, 40);
  std::ofstream(Driver() + "/KAPUTT.PDR", std::ios::binary) << damaged;
  std::ofstream(Driver() + "/FREMD.PDR", std::ios::binary) << "MZ\x90";

  // The same format goes through all three failing loads and is compared once at the end.
  PrintFormat held = SampleFormat();
  EXPECT_FALSE(LoadFormatFile(Driver(), "KAPUTT.PDR", &held, &message));
  EXPECT_EQ(message, "Die Formatdatei KAPUTT.PDR ist beschädigt und kann nicht geladen werden.");
  EXPECT_FALSE(LoadFormatFile(Driver(), "FREMD.PDR", &held, &message));
  EXPECT_EQ(message, "Die Datei FREMD.PDR ist keine Formatdatei.");
  EXPECT_FALSE(LoadFormatFile(Driver(), "FEHLT.PDR", &held, &message));
  EXPECT_EQ(message, "Die Formatdatei FEHLT.PDR kann nicht gelesen werden.");
  EXPECT_EQ(held, SampleFormat());
  EXPECT_EQ(ReadFileBytes(Driver() + "/KAPUTT.PDR"), damaged);
}

TEST_F(PrintFormatFiles, AFailedSaveIsReportedAndLeavesNoTemporaryFile) {
  std::string message;
  // Creates DRIVER as well. A directory cannot be replaced by a file, so the save fails at its
  // target name.
  std::filesystem::create_directories(Driver() + "/BELEGT.PDR");  // a directory in the way
  EXPECT_FALSE(SaveFormatFile(Driver(), "BELEGT.PDR", SampleFormat(), &message));
  EXPECT_EQ(message, "Die Formatdatei BELEGT.PDR kann nicht geschrieben werden.");
  EXPECT_TRUE(std::filesystem::is_directory(Driver() + "/BELEGT.PDR"));
  // The one entry is the blocking directory itself.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Driver()), {}), 1);
}

TEST_F(PrintFormatFiles, NamesStayInsideTheDriverDirectory) {
  std::string message;
  std::filesystem::create_directory(Driver());
  // The subdirectory exists, so the refusal below comes from the name and not from a missing path.
  std::filesystem::create_directory(Driver() + "/sub");
  EXPECT_FALSE(SaveFormatFile(Driver(), "sub/X.PDR", SampleFormat(), &message));
  EXPECT_EQ(message, "Die Formatdatei sub/X.PDR kann nicht geschrieben werden.");
  EXPECT_FALSE(std::filesystem::exists(Driver() + "/sub/X.PDR"));
  PrintFormat held;
  EXPECT_FALSE(LoadFormatFile(Driver(), "../DRIVER/X.PDR", &held, &message));
  EXPECT_FALSE(DeleteFormatFile(Driver(), "..", &message));

  // A typed name keeps the part before its first dot.
  EXPECT_EQ(FormatFileName("Adressen"), "Adressen.PDR");
  EXPECT_EQ(FormatFileName("liste.txt"), "liste.PDR");
  EXPECT_EQ(FormatFileName("a.b.c"), "a.PDR");
}

TEST(PrintFormatModel, PlacesObjectsWithTheirColoursAndScaledFont) {
  PrintFormat f = CreateFormat(200, 290, 3, 2, Printer300());  // factor 2400 / (5 × 200) = 2.4
  // With the factor 2.4 the height -25 becomes -60 and the width 10 becomes 24. The sign is kept,
  // and the point size 11 is copied unscaled.
  f.defaultFont.height = -25;
  f.defaultFont.width = 10;
  f.defaultFont.faceName[0] = 'A';  // face name and the rest stay as they are
  f.defaultFontSize = 11;
  PrintObject& text = PlaceObject(f, 2, 2, "Kunde", 0);
  EXPECT_EQ(text.textColour, 0xFF0000u);
  EXPECT_EQ(text.backgroundColour, 0xFF0000u);
  EXPECT_EQ(text.flags, 0);
  EXPECT_EQ(text.font.height, -60);
  EXPECT_EQ(text.font.width, 24);
  EXPECT_EQ(text.font.faceName[0], 'A');
  EXPECT_EQ(text.fontSize, 11);
  EXPECT_EQ(text.reserved, 1);
  EXPECT_EQ(text.measurePending, 1);
  EXPECT_EQ(text.left, 800);
  // A new object has no extent yet: right equals left and bottom equals top, while
  // `measurePending` is 1.
  EXPECT_EQ(text.right, 800);
  EXPECT_EQ(text.top, 100);
  EXPECT_EQ(text.bottom, 100);
  // The checks on `text` are finished by now. Adding another object can move the collection's
  // elements, so an earlier reference should not be used after this call.
  PrintObject& field = PlaceObject(f, 1, 1, "Name", 9);
  EXPECT_EQ(field.textColour, 0xFFFFFFu);
  EXPECT_EQ(field.backgroundColour, 0xFF0000u);
  EXPECT_EQ(field.flags, kOpaque);
  // Longer text is cut to 160 characters, the most that a format file may hold.
  EXPECT_EQ(PlaceObject(f, 1, 1, std::string(200, 'x'), 0).text.size(), 160u);
}

TEST(PrintFormatModel, BlockHeightCountsTheTallestLineOfEachRow) {
  PrintFormat f = CreateFormat(210, 297, 2, 3, Printer300());  // rows 100 apart
  EXPECT_EQ(BlockHeight(f), 100 + 100 + 1);
  PlaceObject(f, 1, 3, "Ort", 0).font.height = 50;  // a cell height is the line's height
  EXPECT_EQ(BlockHeight(f), 100 + 100 + 50);
  PlaceObject(f, 2, 1, "Gross", 0).font.height = 140;
  EXPECT_EQ(BlockHeight(f), 140 + 100 + 50);
  // A character height takes its line spacing, here the estimate of 1.17 × 300.
  PlaceObject(f, 1, 2, "Klein", 0).font.height = -300;
  EXPECT_EQ(BlockHeight(f), 140 + 351 + 50);
  // The program measures lines with the face; the address block counts six of them.
  EXPECT_EQ(BlockHeight(f, [](const LogFont& font) { return font.height < 0 ? -font.height + 7 : font.height; }),
            140 + 307 + 50);
  PlaceObject(f, 2, 3, "Anschrift", kAddressField).font.height = -20;
  EXPECT_EQ(BlockHeight(f), 140 + 351 + 6 * 24);
}

TEST(PrintFormatModel, AnObjectWithoutAFontSizePrintsReadablyAndTheLastRowKeepsItsLine) {
  // The designer's new format: default font never chosen, rows 100 units apart at 300 dpi.
  PrintFormat f = CreateFormat(210, 297, 2, 3, Printer300());
  PrintObject& placed = PlaceObject(f, 1, 3, "PLZ", 5);
  EXPECT_EQ(placed.font.height, -39) << "10 points: 3300 units for 297 mm";
  EXPECT_EQ(placed.fontSize, 10);
  // A stored object of height 0 prints at the same size, and the file keeps its 0.
  PrintObject old = placed;
  old.font.height = 0;
  f.objects.push_back(old);
  EXPECT_EQ(PrintedFont(old.font, f).height, -39);
  EXPECT_EQ(f.objects.back().font.height, 0);
  // Row 3 is the last: its line takes 1.17 × 39 units, not 1, so the next record starts below it.
  EXPECT_EQ(BlockHeight(f), 100 + 100 + 46);
}

TEST(PrintFormatModel, CellsAndObjectsInThem) {
  // A point on a line belongs to the cell that starts there: 799 is column 1 and 800 is column 2.
  // Points past the last line fall into the last cell, but a negative coordinate gives -1.
  PrintFormat f = CreateFormat(210, 297, 3, 2, Printer300());  // columns 0, 800, 1600; rows 0, 100
  struct { int x, y, column, row; } points[] = {
      {0, 0, 1, 1}, {799, 99, 1, 1}, {800, 100, 2, 2}, {2399, 3000, 3, 2}, {5000, 5000, 3, 2}, {-1, 50, -1, 1},
  };
  for (auto p : points) {
    Cell c = CellAt(f, p.x, p.y);
    EXPECT_EQ(c.column, p.column) << p.x << "," << p.y;
    EXPECT_EQ(c.row, p.row) << p.x << "," << p.y;
  }
  EXPECT_FALSE(CellAt(f, -1, 50).Valid());

  // Two objects in one cell: moving takes the one added first, editing and deleting the last.
  PlaceObject(f, 2, 1, "erstes", 0);
  PlaceObject(f, 3, 2, "anderes", 0);
  PlaceObject(f, 2, 1, "zweites", 0);
  // The indices follow the order of placing: "erstes" is 0, "anderes" 1 and "zweites" 2. An empty
  // cell gives -1.
  EXPECT_EQ(FirstObjectIn(f, {2, 1}), 0);
  EXPECT_EQ(LastObjectIn(f, {2, 1}), 2);
  EXPECT_EQ(LastObjectIn(f, {1, 1}), -1);
  MoveObjectTo(f, FirstObjectIn(f, {2, 1}), {3, 1});
  EXPECT_EQ(f.objects[0].left, 1600);
  EXPECT_EQ(f.objects[0].top, 0);
  MoveObjectTo(f, 0, {4, 1});  // outside the grid: it stays
  EXPECT_EQ(f.objects[0].column, 3);
  // "erstes" has moved to (3, 1), so the last object in (2, 1) is "zweites" at index 2, and
  // "anderes" keeps index 1.
  RemoveObject(f, LastObjectIn(f, {2, 1}));
  ASSERT_EQ(f.objects.size(), 2u);
  EXPECT_EQ(f.objects[1].text, "anderes");
}

TEST(PrintFormatModel, GridLinesAreClampedAndObjectsFollow) {
  PrintFormat f = CreateFormat(210, 297, 3, 3, Printer300());  // columns 0/800/1600, rows 0/100/200
  // Placed at the last column and row line, so the moves of those lines below can be read from its
  // left and top.
  PlaceObject(f, 3, 3, "Ort", 0);
  // Onto the neighbour: stops 21 units before it (and after the previous one).
  EXPECT_EQ(MoveLine(f, GridAxis::kColumns, 2, 1600), 1579);
  EXPECT_EQ(MoveLine(f, GridAxis::kColumns, 2, 0), 21);
  // The last row line below the page stops 6 units above the device height.
  EXPECT_EQ(MoveLine(f, GridAxis::kRows, 3, 9999), 3300 - 6);
  EXPECT_EQ(f.objects[0].top, 3294);
  EXPECT_EQ(MoveLine(f, GridAxis::kColumns, 3, 9999), 2400 - 6);
  EXPECT_EQ(f.objects[0].left, 2394);
  // Line 1 moves too, at least 21 after position 0.
  EXPECT_EQ(MoveLine(f, GridAxis::kRows, 1, -50), 21);
  // No room between the neighbours: the line stays.
  f.rowPositions[2] = 40;
  f.rowPositions[3] = 60;
  EXPECT_EQ(MoveLine(f, GridAxis::kRows, 2, 55), 40);

  // Hits within 20 units, the line with the higher index winning.
  EXPECT_EQ(LineAt(f, GridAxis::kRows, 45), 3);
  EXPECT_EQ(LineAt(f, GridAxis::kRows, 19), 1);
  EXPECT_EQ(LineAt(f, GridAxis::kColumns, 21 + 20), 2);
  EXPECT_EQ(LineAt(f, GridAxis::kColumns, 21 + 21), 0);
  EXPECT_EQ(LineAt(f, GridAxis::kColumns, 0), 1);
}

}  // namespace
}  // namespace print

namespace print {
namespace {

TEST(PrintFormatModel, FittingToAFinerPrinterKeepsTheLayoutOnPaper) {
  PrintFormat f = CreateFormat(210, 297, 3, 2, {2480, 3508, 25, 20, 5});  // 300 dpi
  PlaceObject(f, 2, 2, "Name", 10).font.height = -40;
  f.defaultFont.height = -17;
  FitToDevice(f, 9920, 14032);  // 1200 dpi
  EXPECT_EQ(f.deviceWidth, 9920);
  EXPECT_EQ(f.columnPositions[2], 826 * 4);
  EXPECT_EQ(f.rowPositions[2], 50 * 4);
  EXPECT_EQ(f.objects[0].left, 826 * 4) << "snapped to its cell";
  EXPECT_EQ(f.objects[0].top, 200);
  EXPECT_EQ(f.objects[0].font.height, -160);
  EXPECT_EQ(f.defaultFont.height, -17) << "the default font is scaled when it is given to an object";
  EXPECT_EQ(BlockHeight(f), 200 + 188) << "the last row takes its line: 1.17 × 160";

  PrintFormat same = f;
  FitToDevice(same, 9920, 14032);
  EXPECT_EQ(same, f);
}

}  // namespace
}  // namespace print
