// Export formats (.edr), field lists (.fdr) and the export settings of KORVEN.INI, loaded into
// one ExportFormat record per run.
//
// Both file kinds are text files with CR LF line ends:
//
//   LINE  COLUMNS  CONTENT
//   1     1-10     "SUNMEADOW " (magic)
//   1     11-20    type word: "EXPORT    " or "FELDLISTE "
//   1     21-      ignored
//   2     whole    display name (up to 255 characters)
//   3-             profile sections: [INIT] in an export format, [FELDER] in a field list
//
// [INIT]: Format ("dBase" exactly = dBase table; the built-in type words "CSV", "VCARD" and "ICAL"
// select the UTF-8 CSV, vCard and birthday calendar writers; anything else = delimited text), Dateikopf, Feldliste,
// Feldtrennzeichen, BFelder, Trennzeichen, ZEnde. [FELDER]: "1"…"18" field numbers, "B" yes/no
// block. Values ending in "#" are character codes ("13#10#" = CR LF), see DecodeCodes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace exchange {

inline constexpr char kMagic[] = "SUNMEADOW ";
inline constexpr char kExportTypeWord[] = "EXPORT    ";
inline constexpr char kFieldListTypeWord[] = "FELDLISTE ";
inline constexpr char kExportSection[] = "EXPORT    ";
inline constexpr char kImportSection[] = "IMPORT    ";
inline constexpr char kFieldListKey[] = "FELDLISTE ";
inline constexpr char kDefaultFormatFile[] = "ASCII1.edr";
inline constexpr char kDefaultFieldList[] = "ALLES.fdr";
inline constexpr char kDefaultTarget[] = "EXPORT.TXT";
inline constexpr char kDBaseFormatFile[] = "DBASE.EDR";
// The format words of the kinds beyond the three classic ones.
inline constexpr char kCsvFormatWord[] = "CSV";
inline constexpr char kVcardFormatWord[] = "VCARD";
inline constexpr char kIcsFormatWord[] = "ICAL";

constexpr int kOrdinaryFields = 18;
constexpr int kGroups = 10;
constexpr size_t kProfileTextSize = 101;  // text values are read up to 100 characters
constexpr size_t kListEntryNameWidth = 61;

struct ExportFormat {
  std::string target;
  std::string fileHeader;        // decoded
  std::string formatWord;
  bool nameLine = false;
  std::string nameSeparator;     // decoded
  bool yesNoAllowed = false;
  std::string valueSeparator;    // decoded
  std::string recordEnd;         // decoded
  std::array<uint8_t, kOrdinaryFields> fieldOrder{};  // 0 = unused
  bool yesNoWanted = false;
  bool oem = false;
  int16_t source = 1;            // 1 all, 2 collection, 3 marked, 4 groups
  std::array<bool, kGroups> groups{};

  bool YesNoBlock() const { return yesNoAllowed && yesNoWanted; }
  // The used positions of the field order, in order.
  std::vector<int> UsedFields() const;
};

// The character-code rule: "13#10#" gives CR LF; a value not ending in "#" stays as written.
std::string DecodeCodes(const std::string& value);

// The display name of a file of the given type word, "" when it is none (or unreadable).
std::string ReadHeader(const std::string& path, const std::string& typeWord);

// The INIT keys of a format file into f (defaults for what is missing).
void ReadFormatFile(const std::string& path, ExportFormat& f);
// The FELDER keys of a list file into f, with the run's defaults (all fields, block on).
void ReadFieldListFile(const std::string& path, ExportFormat& f);

// Load export format: KORVEN.INI's "EXPORT    " section, then the chosen format and list
// files of the DRIVER directory.
ExportFormat LoadExportFormat(const std::string& iniPath, const std::string& driverDir);

// A name in the DRIVER directory, found there without regard to letter case.
std::string DriverFile(const std::string& driverDir, const std::string& fileName);

// The list entries of the files of a kind: display name padded to 61 characters, then the
// file name. Sorted by entry text, as the dialog's sorted list shows them.
std::vector<std::string> ListFilesOfKind(const std::string& driverDir, const std::string& extension,
                                         const std::string& typeWord);
std::string EntryFileName(const std::string& entry);

// What the field-list editor keeps. Field numbers by position, 0 = unused.
struct FieldList {
  std::string name;
  std::array<uint8_t, kOrdinaryFields> fields{};
  bool yesNo = false;
};
// The editor's reading: missing keys are 0.
FieldList ReadFieldListForEditing(const std::string& path);
// Writes a list file: a new header unless the file already has a valid one with a name.
// False when the file could not be written.
bool WriteFieldList(const std::string& path, const FieldList& list);
// The list file for a typed name: its extension replaced by ".FDR".
std::string FieldListFileName(const std::string& typed);

// The DRIVER directory's names (list names, file names) are Windows-1252; the dialogs show and
// take them in UTF-8.
std::string DriverTextUtf8(const std::string& stored);
std::string DriverTextStored(std::string_view utf8);
// The entries of ListFilesOfKind as the dialog lists them: the name (the entry's first
// kListEntryNameWidth characters) and the file name, both UTF-8.
struct DriverListItem {
  std::string name, file;
};
std::vector<DriverListItem> DriverListUtf8(const std::string& driverDir, const std::string& extension,
                                           const std::string& typeWord);

}  // namespace exchange

namespace exchange {

// What DLG_EXPORT shows and stores in KORVEN.INI's "EXPORT    " section.
struct ExportChoice {
  std::string target = kDefaultTarget;
  std::string formatFile = kDefaultFormatFile;
  std::string listFile = kDefaultFieldList;
  int source = 1;
  bool oem = true;
  std::array<bool, kGroups> groups{};
};
ExportChoice ReadExportChoice(const std::string& iniPath);
// Only a non-empty target and the chosen files are written; source and groups always.
void SaveExportChoice(const std::string& iniPath, const ExportChoice& choice);

// The target path of the dialog's text: an empty directory becomes the start directory, and
// the format file "DBASE.EDR" (this case) makes it a dBase table name (DBaseTablePath).
std::string CompleteTargetPath(const std::string& text, const std::string& startDirectory,
                               const std::string& formatFile);

}  // namespace exchange
