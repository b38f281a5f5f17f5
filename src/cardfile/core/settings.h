// The per-card-file settings record, kept in "<base>.DCF" beside the card table.
//
// The file holds exactly one stream record: the 16-bit little-endian type number 102 followed
// by these 1164 bytes (offsets after the type word; integers little-endian, texts Windows-1252):
//
//   OFFSET SIZE MEANING
//   0      2    columns in use (a copy of the column count)
//   2      50   list font, a Windows logical-font record:
//                 0 height, 2 width, 4 escapement, 6 orientation, 8 weight (16-bit each),
//                 10 italic, 11 underline, 12 strike-out, 13 character set, 14 output precision,
//                 15 clip precision, 16 quality, 17 pitch and family (bytes), 18 face name [32]
//   52     2    extra value of the font dialog
//   54     2    current index n (1..13)
//   56     18   one byte per column 1..18 holding its own number (kept, not used)
//   74     36   x position of column 1..18 in pixels
//   110    36   width of column 1..18 in pixels
//   146    261  labels of display fields 1..18, zero-terminated, sizes 16 16 16 16 16 6 16 6 16
//               16 16 9 16 16 16 16 16 16
//   407    44   folder names 1..4, 11 bytes each
//   451    244  folder command lines 1..4, 61 bytes each
//   695    84   folder extensions 1..4, 21 bytes each
//   779    124  folder directories 1..4, 31 bytes each
//   903    210  group names 1..10, 21 bytes each
//   1113   36   display field shown in column 1..18 (16-bit each)
//   1149   13   index switches for .i1 .. .i13 (1 = maintained)
//   1162   1    column count (1..18)
//   1163   1    second sort rank: display field appended to column 1's text when sorting
//
// Text fields are kept as the raw fixed-size buffers they are on disk, so a record read and
// written again comes back byte for byte, bytes after the terminator included.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/logfont.h"

namespace cardfile {

constexpr uint16_t kSettingsStreamType = 102;
constexpr size_t kSettingsRecordSize = 1164;  // after the type word
constexpr int kColumns = 18;
constexpr int kLabelCount = 18;
constexpr int kIndexCount = 13;
constexpr int kGroupCount = 10;
constexpr int kFolderCount = 4;

// Buffer size of each display field's label (the label holds one character less).
constexpr std::array<int, kLabelCount> kLabelSizes = {16, 16, 16, 16, 16, 6, 16, 6, 16,
                                                         16, 16, 9,  16, 16, 16, 16, 16, 16};

using platform::LogFont;

// Texts are Windows-1252 bytes. Field, column, index and group numbers are 1-based.
struct CardFileSettings {
  int16_t columnsInUse = kColumns;
  // The list font: 16-unit cells, 7 wide, bold, until a settings file or the font dialog says else.
  LogFont font{16, 7, 0, 0, 700, 0, 0, 0, 0, 1, 2, 1, 0, {}};
  int16_t fontExtra = 7;
  int16_t currentIndex = 1;
  std::array<uint8_t, kColumns> columnNumbers{};
  std::array<int16_t, kColumns> columnX{};
  std::array<int16_t, kColumns> columnWidth{};
  std::array<std::array<char, 16>, kLabelCount> labels{};  // only kLabelSizes[i] bytes count
  std::array<std::array<char, 11>, kFolderCount> folderNames{};
  std::array<std::array<char, 61>, kFolderCount> folderCommandLines{};
  std::array<std::array<char, 21>, kFolderCount> folderExtensions{};
  std::array<std::array<char, 31>, kFolderCount> folderDirectories{};
  std::array<std::array<char, 21>, kGroupCount> groupNames{};
  std::array<int16_t, kColumns> columnFields{};
  std::array<uint8_t, kIndexCount> indexSwitches{};
  uint8_t columnCount = kColumns;
  uint8_t secondRank = 2;

  std::string Label(int field) const;                      // field 1..18
  void SetLabel(int field, const std::string& text);       // cut to the field's label size
  std::string GroupName(int group) const;                  // 1..10
  void SetGroupName(int group, const std::string& text);   // at most 20 characters
  std::string FolderName(int folder) const;                // 1..4
  void SetFolderName(int folder, const std::string& text);
  std::string FolderCommandLine(int folder) const;
  void SetFolderCommandLine(int folder, const std::string& text);
  std::string FolderExtension(int folder) const;
  void SetFolderExtension(int folder, const std::string& text);
  std::string FolderDirectory(int folder) const;
  void SetFolderDirectory(int folder, const std::string& text);
  // The same texts in UTF-8 for windows and dialogs, converted here and nowhere above. A setter
  // takes text that Windows-1252 holds (the edits refuse anything else as it is typed).
  std::string LabelUtf8(int field) const;
  void SetLabelUtf8(int field, std::string_view utf8);
  std::string GroupNameUtf8(int group) const;
  void SetGroupNameUtf8(int group, std::string_view utf8);
  std::string FolderNameUtf8(int folder) const;
  void SetFolderNameUtf8(int folder, std::string_view utf8);
  std::string FolderCommandLineUtf8(int folder) const;
  void SetFolderCommandLineUtf8(int folder, std::string_view utf8);
  std::string FolderExtensionUtf8(int folder) const;
  void SetFolderExtensionUtf8(int folder, std::string_view utf8);
  std::string FolderDirectoryUtf8(int folder) const;
  void SetFolderDirectoryUtf8(int folder, std::string_view utf8);
  bool IndexOn(int n) const { return indexSwitches[n - 1] != 0; }  // n 1..13
  int ColumnField(int column) const { return columnFields[column - 1]; }
  // The display field that index n sorts by: n for 1..12, 18 for 13.
  static int FieldOfIndex(int n) { return n == 13 ? 18 : n; }
};

// The default label of display field 1..18 (string table 1101..1118), Windows-1252.
std::string DefaultLabel(int field);

// Defaults, the columns spread over the given screen width.
CardFileSettings MakeDefaultSettings(int screenWidth);

// The largest font cell (height or width) a stored list font may ask for.
constexpr int kMaxFontCell = 200;

// The record's bytes after the type word, and back. Decode takes `out` as it stands as the
// defaults: a count, number, width or font outside its range and a text without its
// terminator (a damaged or foreign file) each take their default, so the window never indexes
// past its columns and no text is written back unterminated; the rest of the record is kept.
// False only for a record too short to read.
std::array<uint8_t, kSettingsRecordSize> EncodeSettings(const CardFileSettings& s);
bool DecodeSettings(const uint8_t* bytes, size_t size, CardFileSettings& out);

// The settings file of a card file is its ".DCF" companion (see schema.h), found without regard
// to case. Reads the file, repairing damaged values one by one; false (and defaults in `out`)
// when it is missing, short or of another record type. Columns in use are set from the column
// count.
bool ReadSettings(const std::string& path, int screenWidth, CardFileSettings& out);
// Creates or overwrites the file with the one type-102 record; false on a file error.
bool WriteSettings(const std::string& path, const CardFileSettings& s);

}  // namespace cardfile
