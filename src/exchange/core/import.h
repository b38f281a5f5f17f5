// The import: a source (delimited text recognised from its first two lines, a dBase table,
// UTF-8 CSV or vCards) read into records of values, connected to the card file's targets and
// appended through the engine with every open index kept in step.
//
// Targets, numbered as the connection table counts them:
//   1-17 Feld1…Feld17 (cut to width)   18 DATUM (a valid display date, else empty)
//   19 Erinnern  20-29 G1…G10  30 Markieren  31 Geschaeft  (yes for J, j, Y, y, T, t)
//   32 Privat (a whole number, blanks around it allowed; else 0)   33 Memo (the card's memo)
//
// The whole source is read and turned into cards before the first card is appended, so a
// source that cannot be read appends nothing; a failure or a cancel while appending takes
// back every card this import appended (the table, its memo file and its indexes).
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "cardfile/core/schema.h"
#include "exchange/core/export_writers.h"

namespace exchange {

constexpr int kImportTargets = 33;
constexpr int kMaxSourceFields = 128;

std::vector<std::string> TargetNames(const CardLabels& labels);

// The layout of a delimited text file found from its first two lines.
struct TextLayout {
  std::string valueSeparator;  // ";", ",", "\",\"" (quoted values) or empty
  int fieldCount = 0;
  bool header = false;
  std::string headerSeparator;
};
// False when the file cannot be opened or its two lines disagree.
bool AnalyseText(const std::string& bytes, TextLayout* layout);

// Reads the fields of a text source as the old reader did: a record may continue on the next
// line; a byte 1A ends the file.
class FieldReader {
 public:
  explicit FieldReader(const std::string& bytes) : bytes_(bytes) {}
  // The value of position j of n with the separator; false when the file had already ended.
  bool Read(int j, int n, const std::string& separator, std::string* value);
  bool AtEnd() const { return pos_ >= bytes_.size() || bytes_[pos_] == '\x1A'; }

 private:
  const std::string& bytes_;
  size_t pos_ = 0;
};

struct ImportSource {
  enum class Kind { kNone, kText, kDBase, kCsv, kVcard } kind = Kind::kNone;
  std::string path;
  std::vector<std::string> names;  // source field names (Windows-1252)
  std::vector<char> types;         // dBase field types, for dates
  TextLayout layout;               // text sources
};

// Loads the source fields: by the kind asked for, or (kNone) a dBase table, a vCard file
// (.vcf), a CSV file (.csv) or delimited text by its contents. message: why not.
bool LoadImportSource(const std::string& path, ImportSource::Kind kind, const CardLabels& labels,
                      ImportSource* source, std::string* message);

// connections[t-1] = 1-based source position of target t, 0 = none.
using Connections = std::array<int, kImportTargets>;
// Connects every target to the source field of the same name (labels, card field names,
// "Gesch."), compared by their folded texts.
Connections ConnectByName(const ImportSource& source, const CardLabels& labels);
// "source->target,…": names as in the source and as the targets are named (or numbers 1-33).
bool ParseConnections(const std::string& map, const ImportSource& source, const CardLabels& labels,
                      Connections* connections, std::string* message);

// A source value the card could not take as it stands: a text longer than its field (cut), a
// "Privat" value that is no whole number in range (0) or a date that is not valid (empty).
struct ChangedValue {
  int target;         // 1-33
  std::string value;  // as in the source (Windows-1252)
};

struct ImportedCard {
  cardfile::CardRecord card;
  std::string memo;
  std::vector<ChangedValue> changed;
};

// The changed values of the cards, one line each ("Datensatz 3, Firma 1: "…" ist länger als 30
// Zeichen und wird gekürzt"), numbered by the source record; at most maxLines lines, then how
// many more. Empty when every value fits. UTF-8.
std::string ChangedValuesText(const std::vector<ImportedCard>& cards, const CardLabels& labels, size_t maxLines);

// Reads every record of the source and stores it into a card (oem: values from code page 850).
bool ReadImportCards(const ImportSource& source, const Connections& connections, bool oem,
                     const CardLabels& labels, std::vector<ImportedCard>* cards, std::string* message);

// Store one record: the values of the source entries into a cleared card; what did not fit
// is noted in the card's changed values.
ImportedCard StoreOneRecord(const std::vector<std::string>& values, const std::vector<char>& types,
                            const Connections& connections, bool oem);

// Appends the cards to the card table open in the current work area (with its indexes); the
// progress callback may stop the import (returns false), which takes back what was appended.
// On any failure the card file is left as it was before. Returns the number appended.
struct ImportResult {
  bool ok = false;
  bool cancelled = false;
  long appended = 0;
  std::string message;
};
ImportResult AppendCards(const std::string& cardTablePath, const std::vector<int>& indexSlots,
                         const std::vector<ImportedCard>& cards, const std::function<bool(long)>& progress);

}  // namespace exchange
