#include "cardfile/core/settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <filesystem>

#include "base/os.h"
#include "temp_dir.h"

namespace {

using cardfile::CardFileSettings;

uint16_t U16At(const std::string& b, size_t off) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[off]) | (static_cast<uint8_t>(b[off + 1]) << 8));
}

// The defaults written for a 1024-pixel screen, checked field by field at the record's offsets
// (file offsets are record offsets + 2 for the type word).
TEST(CardFileSettingsFile, DefaultsWriteTheDocumentedBytes) {
  TempDir dir;
  CardFileSettings s = cardfile::MakeDefaultSettings(1024);
  ASSERT_TRUE(cardfile::WriteSettings(dir.file("adr.DCF"), s));
  std::string b = ReadFileBytes(dir.file("adr.DCF"));
  ASSERT_EQ(b.size(), 2u + 1164u);
  auto at = [&](size_t recordOffset) { return U16At(b, recordOffset + 2); };
  auto byte = [&](size_t recordOffset) { return static_cast<uint8_t>(b[recordOffset + 2]); };
  auto text = [&](size_t recordOffset) { return std::string(b.c_str() + recordOffset + 2); };

  EXPECT_EQ(U16At(b, 0), 102);
  EXPECT_EQ(at(0), 18);                   // columns in use
  EXPECT_EQ(at(2), 16);                   // font height
  EXPECT_EQ(at(4), 7);                    // width
  EXPECT_EQ(at(6), 0);                    // escapement
  EXPECT_EQ(at(8), 0);                    // orientation
  EXPECT_EQ(at(10), 700);                 // weight
  for (size_t o : {12, 13, 14, 15, 19}) EXPECT_EQ(byte(o), 0) << o;
  EXPECT_EQ(byte(16), 1);                 // output precision
  EXPECT_EQ(byte(17), 2);                 // clip precision
  EXPECT_EQ(byte(18), 1);                 // quality
  EXPECT_EQ(text(20), "System");
  EXPECT_EQ(at(52), 7);                   // font dialog extra
  EXPECT_EQ(at(54), 1);                   // current index
  for (int i = 0; i < 18; ++i) {
    EXPECT_EQ(byte(56 + i), i + 1);
    EXPECT_EQ(at(74 + 2 * i), 56 * i) << "x of column " << i + 1;  // 1024 / 18 = 56
    EXPECT_EQ(at(110 + 2 * i), 56);
    EXPECT_EQ(at(1113 + 2 * i), i + 1) << "field of column " << i + 1;
  }
  // Labels at their fixed offsets: sizes 16,16,16,16,16,6,16,6,16,16,16,9,16,...
  EXPECT_EQ(text(146), "Firma 1");
  EXPECT_EQ(text(146 + 48), "Stra\xDF" "e Nr.");
  EXPECT_EQ(text(146 + 80), "Ort");       // field 6, 6 bytes
  EXPECT_EQ(text(146 + 86), "Anrede");
  EXPECT_EQ(text(146 + 102), "Titel");    // field 8, 6 bytes
  EXPECT_EQ(text(146 + 108), "Vorname");
  EXPECT_EQ(text(146 + 156), "Knd. Nr."); // field 12, 9 bytes
  EXPECT_EQ(text(146 + 165), "Telefon 1");
  EXPECT_EQ(text(146 + 245), "Geb. Datum");
  for (int f = 0; f < 4; ++f) {
    EXPECT_EQ(text(407 + 11 * f), "Ordner " + std::to_string(f + 1));
    EXPECT_EQ(text(451 + 61 * f), "");
    EXPECT_EQ(text(695 + 21 * f), "*.*");
    EXPECT_EQ(text(779 + 31 * f), "");
  }
  for (int g = 0; g < 10; ++g) EXPECT_EQ(text(903 + 21 * g), "Gruppe " + std::to_string(g + 1));
  EXPECT_EQ(byte(1149), 1);
  for (int i = 1; i < 13; ++i) EXPECT_EQ(byte(1149 + i), 0);
  EXPECT_EQ(byte(1162), 18);
  EXPECT_EQ(byte(1163), 2);
}

// A record read from a file and written back is the same bytes, including whatever follows
// a label's terminator.
TEST(CardFileSettingsFile, ReadThenWriteKeepsEveryByte) {
  TempDir dir;
  auto body = cardfile::EncodeSettings(cardfile::MakeDefaultSettings(800));
  std::string file("\x66\x00", 2);
  file.append(reinterpret_cast<const char*>(body.data()), body.size());
  file[2 + 146 + 10] = 'X';     // noise after "Firma 1"'s terminator
  file[2 + 56 + 3] = 9;         // the unused column-number bytes
  file[2 + 2 + 10] = 1;         // italic
  file[2 + 1162] = 5;           // column count
  file[2 + 0] = 18;             // stale columns-in-use copy
  WriteFileBytes(dir.file("k.DCF"), file);

  CardFileSettings s;
  ASSERT_TRUE(cardfile::ReadSettings(dir.file("k.DCF"), 800, s));
  EXPECT_EQ(s.columnCount, 5);
  EXPECT_EQ(s.columnsInUse, 5);  // set from the column count after reading
  EXPECT_EQ(s.Label(1), "Firma 1");
  EXPECT_EQ(s.font.italic, 1);
  ASSERT_TRUE(cardfile::WriteSettings(dir.file("k.DCF"), s));
  std::string back = ReadFileBytes(dir.file("k.DCF"));
  file[2 + 0] = 5;
  EXPECT_EQ(back, file);
}

TEST(CardFileSettingsFile, LabelsAreCutToTheirFieldSizes) {
  CardFileSettings s = cardfile::MakeDefaultSettings(640);
  s.SetLabel(6, "Wohnort");
  s.SetLabel(12, "Kundennummer");
  s.SetLabel(1, "Eine sehr lange Bezeichnung");
  EXPECT_EQ(s.Label(6), "Wohno");
  EXPECT_EQ(s.Label(12), "Kundennu");
  EXPECT_EQ(s.Label(1), "Eine sehr lange");
  auto body = cardfile::EncodeSettings(s);
  EXPECT_EQ(body[146 + 80 + 5], 0);  // field 6's terminator is the sixth byte
  EXPECT_EQ(body[146 + 86], 'A');    // field 7 begins right after it
}

// Windows and dialogs read and write the texts in UTF-8; the stored bytes stay Windows-1252 and a
// text is cut by Windows-1252 characters, so "ß" counts one and is never split.
TEST(CardFileSettingsFile, Utf8FacesStoreWindows1252) {
  CardFileSettings s = cardfile::MakeDefaultSettings(640);
  s.SetLabelUtf8(6, "Straße");  // five characters fit
  EXPECT_EQ(s.Label(6), "Stra\xDF");
  EXPECT_EQ(s.LabelUtf8(6), "Straß");
  s.SetGroupNameUtf8(1, "Kunden mit Ärger");
  EXPECT_EQ(s.GroupName(1), "Kunden mit \xC4rger");
  EXPECT_EQ(s.GroupNameUtf8(1), "Kunden mit Ärger");
  s.SetFolderNameUtf8(2, "Pläne");
  s.SetFolderDirectoryUtf8(2, "/home/jörg/");
  EXPECT_EQ(s.FolderName(2), "Pl\xE4ne");
  EXPECT_EQ(s.FolderDirectory(2), "/home/j\xF6rg/");
  EXPECT_EQ(s.FolderDirectoryUtf8(2), "/home/jörg/");
}

// A damaged or foreign record is repaired value by value: each value out of its range, and
// each text without its terminator, takes its default; the user's other values stay, and the
// record writes back terminated.
TEST(CardFileSettingsFile, DamagedValuesTakeTheirDefaultsOneByOne) {
  TempDir dir;
  CardFileSettings mine = cardfile::MakeDefaultSettings(640);
  mine.SetLabel(10, "Nachname");
  mine.SetGroupName(1, "Kunden");
  mine.SetFolderName(2, "Briefe");
  mine.columnCount = 4;
  mine.columnWidth[1] = 90;
  auto body = cardfile::EncodeSettings(mine);
  std::string good("\x66\x00", 2);
  good.append(reinterpret_cast<const char*>(body.data()), body.size());
  auto put16 = [](std::string f, size_t offset, int16_t v) {
    f[2 + offset] = static_cast<char>(v & 0xFF);
    f[2 + offset + 1] = static_cast<char>((v >> 8) & 0xFF);
    return f;
  };
  auto put = [](std::string f, size_t offset, const std::string& bytes) { return f.replace(2 + offset, bytes.size(), bytes); };
  const CardFileSettings defaults = cardfile::MakeDefaultSettings(640);
  struct Case {
    const char* what;
    std::string bytes;
    std::function<bool(const CardFileSettings&)> repaired;
  } cases[] = {
      {"column count 0", put(good, 1162, std::string(1, '\0')), [](auto& s) { return s.columnCount == 18; }},
      {"column count 19", put(good, 1162, "\x13"), [](auto& s) { return s.columnCount == 18; }},
      {"current index 14", put16(good, 54, 14), [](auto& s) { return s.currentIndex == 1; }},
      {"second rank 0", put(good, 1163, std::string(1, '\0')), [](auto& s) { return s.secondRank == 2; }},
      {"column field 19", put16(good, 1113 + 4, 19), [](auto& s) { return s.columnFields[2] == 3; }},
      {"width -5 of column 2", put16(good, 110 + 2, -5), [&](auto& s) { return s.columnWidth[1] == defaults.columnWidth[1]; }},
      {"font height 30000", put16(good, 2, 30000), [&](auto& s) { return s.font.height == defaults.font.height; }},
      {"font face without end", put(good, 2 + 18, std::string(32, 'F')), [](auto& s) { return s.font.FaceName() == "System"; }},
      {"label 6 without end", put(good, 146 + 80, "Wohnor"), [](auto& s) { return s.Label(6) == "Ort"; }},
      {"group 2 without end", put(good, 903 + 21, std::string(21, 'G')), [](auto& s) { return s.GroupName(2) == "Gruppe 2"; }},
      {"folder 1 without end", put(good, 407, std::string(11, 'O')), [](auto& s) { return s.FolderName(1) == "Ordner 1"; }},
      {"a few extra bytes", good + "\x01\x02\x03", [](auto& s) { return s.columnCount == 4; }},
  };
  for (const auto& c : cases) {
    WriteFileBytes(dir.file("x.DCF"), c.bytes);
    CardFileSettings s;
    EXPECT_TRUE(cardfile::ReadSettings(dir.file("x.DCF"), 640, s)) << c.what;
    EXPECT_TRUE(c.repaired(s)) << c.what;
    // The user's own values stay.
    EXPECT_EQ(s.Label(10), "Nachname") << c.what;
    EXPECT_EQ(s.GroupName(1), "Kunden") << c.what;
    EXPECT_EQ(s.FolderName(2), "Briefe") << c.what;
    if (std::string(c.what).find("column count") == std::string::npos) EXPECT_EQ(s.columnCount, 4) << c.what;
    if (std::string(c.what).find("width") == std::string::npos) EXPECT_EQ(s.columnWidth[1], 90) << c.what;
    // Written back, every text ends within its buffer.
    ASSERT_TRUE(cardfile::WriteSettings(dir.file("x.DCF"), s)) << c.what;
    CardFileSettings again;
    ASSERT_TRUE(cardfile::ReadSettings(dir.file("x.DCF"), 640, again)) << c.what;
    EXPECT_EQ(cardfile::EncodeSettings(again), cardfile::EncodeSettings(s)) << c.what;
  }
}

// Anything that is not one readable type-102 record gives the defaults and reports false.
TEST(CardFileSettingsFile, UnreadableFilesGiveDefaults) {
  TempDir dir;
  auto good = cardfile::EncodeSettings(cardfile::MakeDefaultSettings(640));
  std::string goodFile("\x66\x00", 2);
  goodFile.append(reinterpret_cast<const char*>(good.data()), good.size());
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"type word only", std::string("\x66\x00", 2)},
      {"type 103", std::string("\x67\x00", 2) + goodFile.substr(2)},
      {"type 102 big-endian", std::string("\x00\x66", 2) + goodFile.substr(2)},
      {"one byte short", goodFile.substr(0, goodFile.size() - 1)},
  };
  for (const auto& c : cases) {
    WriteFileBytes(dir.file("x.DCF"), c.bytes);
    CardFileSettings s;
    s.columnCount = 3;
    EXPECT_FALSE(cardfile::ReadSettings(dir.file("x.DCF"), 640, s)) << c.what;
    EXPECT_EQ(s.columnCount, 18) << c.what;
    EXPECT_EQ(s.font.FaceName(), "System") << c.what;
    EXPECT_EQ(s.columnWidth[0], 640 / 18) << c.what;
  }
  CardFileSettings s;
  EXPECT_FALSE(cardfile::ReadSettings(dir.file("missing.DCF"), 640, s));
  EXPECT_EQ(s.Label(10), "Name");
  // A trailing record after the first one does not matter.
  WriteFileBytes(dir.file("y.DCF"), goodFile + "\x66\x00junk");
  EXPECT_TRUE(cardfile::ReadSettings(dir.file("y.DCF"), 640, s));
}

TEST(CardFileSettingsFile, FileIsFoundWithoutRegardToCase) {
  TempDir dir;
  CardFileSettings s = cardfile::MakeDefaultSettings(640);
  s.SetGroupName(3, "Kunden");
  ASSERT_TRUE(cardfile::WriteSettings(dir.file("Adressen.DCF"), s));
  CardFileSettings r;
  ASSERT_TRUE(cardfile::ReadSettings(dir.file("ADRESSEN.dcf"), 640, r));
  EXPECT_EQ(r.GroupName(3), "Kunden");
}

// A write that fails at any step (create, write, sync) keeps the settings written before and
// leaves no temporary file; a cut .DCF would reopen as the defaults.
TEST(CardFileSettingsFile, AFailedWriteKeepsTheOldSettings) {
  TempDir dir;
  const std::string path = dir.file("a.dcf");
  CardFileSettings old = cardfile::MakeDefaultSettings(640);
  old.SetGroupName(3, "Kunden");
  ASSERT_TRUE(cardfile::WriteSettings(path, old));
  CardFileSettings changed = old;
  changed.SetGroupName(3, "Lieferanten");
  base::os::FaultEnv faults(base::os::PosixEnv());
  base::os::SetEnv(&faults);
  for (int n = 1; n <= 3; ++n) {
    faults.FailWriteAfter(n);
    EXPECT_FALSE(cardfile::WriteSettings(path, changed)) << "fault at write " << n;
    faults.FailWriteAfter(0);
    CardFileSettings r;
    ASSERT_TRUE(cardfile::ReadSettings(path, 640, r)) << "fault at write " << n;
    EXPECT_EQ(r.GroupName(3), "Kunden") << "fault at write " << n;
    EXPECT_FALSE(std::filesystem::exists(path + ".~$$")) << "fault at write " << n;
  }
  EXPECT_TRUE(cardfile::WriteSettings(path, changed));
  base::os::SetEnv(nullptr);
  CardFileSettings r;
  ASSERT_TRUE(cardfile::ReadSettings(path, 640, r));
  EXPECT_EQ(r.GroupName(3), "Lieferanten");
}

}  // namespace
