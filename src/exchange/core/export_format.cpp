/*
 * Gathers the settings of an export from the profile file, a format file and a field list file,
 * and serves the dialogs that list, edit and save them. A run starts in LoadExportFormat: the
 * settings section names the two driver files, and their readers then fill the same ExportFormat.
 * ReadHeader decides whether a file belongs to a kind, so both the listing and the saving of field
 * lists depend on it. No state is kept between calls; the files are read again when asked for.
 */
#include "exchange/core/export_format.h"

#include "base/charset.h"
#include "exchange/core/export_writers.h"

#include <algorithm>
#include <cctype>

#include "base/os.h"
#include "platform/file_bytes.h"
#include "platform/profile.h"

namespace exchange {

namespace profile = platform::profile;

std::vector<int> ExportFormat::UsedFields() const {
  // Zeros and numbers above 18 drop out while order and repeats stay: 3, 0, 3, 1 gives 3, 3, 1.
  std::vector<int> used;
  for (uint8_t f : fieldOrder)
    if (f >= 1 && f <= kOrdinaryFields) used.push_back(f);
  return used;
}

// Cuts the value at its "#" signs and turns the piece before each one into a single character.
// "13#10#" yields the pieces "13" and "10", thus CR and LF, while ";" has no closing "#" and comes
// back untouched.
std::string DecodeCodes(const std::string& value) {
  if (value.empty() || value.back() != '#') return value;
  std::string out;
  size_t start = 0;
  while (start < value.size()) {
    // Always finds one: the value ends in "#" and start still lies inside it, so hash + 1 cannot
    // wrap around from npos.
    size_t hash = value.find('#', start);
    std::string item = value.substr(start, hash - start);
    // A whole decimal number, a leading blank allowed; anything else is code 0.
    size_t i = 0;
    while (i < item.size() && item[i] == ' ') ++i;
    unsigned long n = 0;
    // False for a piece of blanks only, which therefore gives code 0 and not an empty result.
    bool ok = i < item.size();
    for (; i < item.size() && ok; ++i) {
      // Reducing after every digit keeps n below 256 however long the number is: "269" runs
      // through 2 and 26 to 13.
      if (!std::isdigit(static_cast<unsigned char>(item[i]))) ok = false;
      else n = (n * 10 + static_cast<unsigned>(item[i] - '0')) % 256;
    }
    // Nothing before a "#" (a lone "#") gives no character.
    if (!item.empty()) out += static_cast<char>(ok ? n : 0);
    start = hash + 1;
  }
  return out;
}

// An empty result also stands for a valid header whose name line is empty, so callers treat such a
// file as not of this kind. The type word must be given with its padding blanks, as ten columns
// are compared.
std::string ReadHeader(const std::string& path, const std::string& typeWord) {
  std::string bytes;
  if (platform::ReadFileBytes(path, &bytes) != 0) return "";
  size_t end1 = bytes.find_first_of("\r\n");
  std::string line1 = bytes.substr(0, end1);
  if (line1.size() < 20 || line1.compare(0, 10, kMagic) != 0 || line1.compare(10, 10, typeWord) != 0)
    return "";
  if (end1 == std::string::npos) return "";
  size_t start2 = end1 + (bytes.compare(end1, 2, "\r\n") == 0 ? 2 : 1);
  size_t end2 = bytes.find_first_of("\r\n", start2);
  std::string name = bytes.substr(start2, end2 == std::string::npos ? std::string::npos : end2 - start2);
  if (name.size() > 255) name.resize(255);
  return name;
}

namespace {

std::string Text(const std::string& file, const char* section, const char* key, const char* def) {
  return profile::GetString(file, section, key, def, kProfileTextSize);
}

}  // namespace

void ReadFormatFile(const std::string& path, ExportFormat& f) {
  f.formatWord = Text(path, "INIT", "Format", "ASCII");
  f.fileHeader = DecodeCodes(Text(path, "INIT", "Dateikopf", ""));
  f.nameLine = profile::GetInt(path, "INIT", "Feldliste", 0) != 0;
  f.nameSeparator = DecodeCodes(Text(path, "INIT", "Feldtrennzeichen", ","));
  f.yesNoAllowed = profile::GetInt(path, "INIT", "BFelder", 0) != 0;
  f.valueSeparator = DecodeCodes(Text(path, "INIT", "Trennzeichen", ";"));
  f.recordEnd = DecodeCodes(Text(path, "INIT", "ZEnde", "10#13#"));
}

// The default for position k is field k, so a missing key, or a missing list, exports that field
// in its natural place.
void ReadFieldListFile(const std::string& path, ExportFormat& f) {
  for (int k = 1; k <= kOrdinaryFields; ++k) {
    int n = profile::GetInt(path, "FELDER", std::to_string(k), k);
    // The range is tested before narrowing to a byte; otherwise 257 would turn into field 1.
    f.fieldOrder[k - 1] = static_cast<uint8_t>(n >= 0 && n <= kOrdinaryFields ? n : 0);
  }
  f.yesNoWanted = profile::GetInt(path, "FELDER", "B", 1) != 0;
}

// With no directory the name stays relative; a "/" put in front would make it a path from the
// root.
std::string DriverFile(const std::string& driverDir, const std::string& fileName) {
  return base::os::ResolveCase(driverDir.empty() ? fileName : driverDir + "/" + fileName);
}

ExportFormat LoadExportFormat(const std::string& iniPath, const std::string& driverDir) {
  ExportFormat f;
  std::string formatFile = Text(iniPath, kExportSection, "Exportformat", kDefaultFormatFile);
  f.target = Text(iniPath, kExportSection, "Dateiname", kDefaultTarget);
  f.oem = profile::GetInt(iniPath, kExportSection, "OEMKONVERT", 1) != 0;
  f.source = static_cast<int16_t>(profile::GetInt(iniPath, kExportSection, "Ausgangsdaten", 1));
  int groups = profile::GetInt(iniPath, kExportSection, "Gruppen", 0);
  // Bit i stands for group i + 1: the value 5 selects groups 1 and 3.
  for (int i = 0; i < kGroups; ++i) f.groups[i] = (groups >> i) & 1;
  ReadFormatFile(DriverFile(driverDir, formatFile), f);
  std::string listFile = Text(iniPath, kExportSection, kFieldListKey, kDefaultFieldList);
  ReadFieldListFile(DriverFile(driverDir, listFile), f);
  return f;
}

std::vector<std::string> ListFilesOfKind(const std::string& driverDir, const std::string& extension,
                                         const std::string& typeWord) {
  std::vector<std::string> names, entries;
  base::os::CurrentEnv()->ListDir(driverDir, &names);
  for (const std::string& file : names) {
    if (!base::os::MatchWildcard("*." + extension, file)) continue;
    std::string display = ReadHeader(driverDir + "/" + file, typeWord);
    if (display.empty()) continue;
    // Padding puts the file name at offset 61, where EntryFileName cuts the entry apart again.
    if (display.size() < kListEntryNameWidth) display.resize(kListEntryNameWidth, ' ');
    entries.push_back(display + file);
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

std::string EntryFileName(const std::string& entry) {
  return entry.size() > kListEntryNameWidth ? entry.substr(kListEntryNameWidth) : "";
}

// Unlike ReadFieldListFile, a missing key shows as an unused position here, not as field k. The
// name is empty when the header is not valid.
FieldList ReadFieldListForEditing(const std::string& path) {
  FieldList list;
  list.name = ReadHeader(path, kFieldListTypeWord);
  for (int k = 1; k <= kOrdinaryFields; ++k) {
    int n = profile::GetInt(path, "FELDER", std::to_string(k), 0);
    list.fields[k - 1] = static_cast<uint8_t>(n >= 0 && n <= kOrdinaryFields ? n : 0);
  }
  list.yesNo = profile::GetInt(path, "FELDER", "B", 0) != 0;
  return list;
}

// The header has to be in place before the keys are set, since writing it starts the file anew.
// With a valid header present, list.name is not used and the stored name stays.
bool WriteFieldList(const std::string& path, const FieldList& list) {
  if (ReadHeader(path, kFieldListTypeWord).empty()) {
    std::string header = std::string(kMagic) + kFieldListTypeWord + "\r\n" + list.name + "\r\n";
    if (platform::WriteFileBytesSafely(path, header) != 0) return false;
  }
  for (int k = 1; k <= kOrdinaryFields; ++k)
    if (!profile::WriteString(path, "FELDER", std::to_string(k), std::to_string(list.fields[k - 1])))
      return false;
  return profile::WriteString(path, "FELDER", "B", list.yesNo ? "1" : "0");
}

std::string FieldListFileName(const std::string& typed) {
  std::string base = typed;
  size_t slash = base.rfind('/');
  size_t dot = base.rfind('.');
  // A dot before the last slash belongs to a directory: "a.b/list" becomes "a.b/list.FDR", and
  // "x.y.fdr" becomes "x.y.FDR".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.resize(dot);
  return base + ".FDR";
}

}  // namespace exchange

namespace exchange {

// Takes the same keys as LoadExportFormat but opens neither driver file, so the dialog gets the
// bare file names.
ExportChoice ReadExportChoice(const std::string& iniPath) {
  ExportChoice c;
  c.target = profile::GetString(iniPath, kExportSection, "Dateiname", kDefaultTarget, 256);
  c.formatFile = profile::GetString(iniPath, kExportSection, "Exportformat", kDefaultFormatFile, kProfileTextSize);
  c.listFile = profile::GetString(iniPath, kExportSection, kFieldListKey, kDefaultFieldList, kProfileTextSize);
  c.source = profile::GetInt(iniPath, kExportSection, "Ausgangsdaten", 1);
  c.oem = profile::GetInt(iniPath, kExportSection, "OEMKONVERT", 1) != 0;
  int groups = profile::GetInt(iniPath, kExportSection, "Gruppen", 0);
  for (int i = 0; i < kGroups; ++i) c.groups[i] = (groups >> i) & 1;
  return c;
}

void SaveExportChoice(const std::string& iniPath, const ExportChoice& c) {
  if (!c.target.empty()) profile::WriteString(iniPath, kExportSection, "Dateiname", c.target);
  if (!c.formatFile.empty()) profile::WriteString(iniPath, kExportSection, "Exportformat", c.formatFile);
  if (!c.listFile.empty()) profile::WriteString(iniPath, kExportSection, kFieldListKey, c.listFile);
  // A source outside 1 to 4 is stored as 1, all cards.
  profile::WriteString(iniPath, kExportSection, "Ausgangsdaten",
                       std::to_string(c.source >= 1 && c.source <= 4 ? c.source : 1));
  profile::WriteString(iniPath, kExportSection, "OEMKONVERT", c.oem ? "1" : "0");
  int groups = 0;
  // The reverse of the reading: groups 1 and 3 give 1 + 4 = 5.
  for (int i = 0; i < kGroups; ++i)
    if (c.groups[i]) groups |= 1 << i;
  profile::WriteString(iniPath, kExportSection, "Gruppen", std::to_string(groups));
}

std::string CompleteTargetPath(const std::string& text, const std::string& startDirectory,
                               const std::string& formatFile) {
  std::string dir, name = text;
  if (size_t slash = text.rfind('/'); slash != std::string::npos) {
    // The slash stays with the directory, so "/out.txt" keeps its root and is not taken for a name
    // without one.
    dir = text.substr(0, slash + 1);
    name = text.substr(slash + 1);
  }
  if (dir.empty()) dir = startDirectory + "/";
  if (formatFile == kDBaseFormatFile) return DBaseTablePath(dir + name);
  return dir + name;
}

std::string DriverTextUtf8(const std::string& stored) { return base::Cp1252ToUtf8(stored); }
std::string DriverTextStored(std::string_view utf8) { return base::Utf8ToCp1252(utf8); }

std::vector<DriverListItem> DriverListUtf8(const std::string& driverDir, const std::string& extension,
                                           const std::string& typeWord) {
  std::vector<DriverListItem> items;
  // Each entry is split before it is converted: the width counts Windows-1252 bytes, and an umlaut
  // takes two bytes in UTF-8, which would shift the cut. The name keeps its padding blanks.
  for (const std::string& e : ListFilesOfKind(driverDir, extension, typeWord))
    items.push_back({DriverTextUtf8(e.substr(0, std::min(e.size(), kListEntryNameWidth))), DriverTextUtf8(EntryFileName(e))});
  return items;
}

}  // namespace exchange
