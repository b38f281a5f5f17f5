// The import: a source (delimited text recognised from its first two lines, a dBase table,
// UTF-8 CSV or vCards) read into records of values, connected to the card file's targets and
// appended through the engine with every open index kept in step.
//
// Targets, numbered as the connection table counts them:
//   1-17 Feld1…Feld17 (cut to width)   18 DATUM (a valid display date, else empty)
//   19 Erinnern  20-29 G1…G10  30 Markieren  31 Geschaeft  (yes for J, j, Y, y, T, t)
//   32 Privat (a whole number, blanks around it allowed; else 0)   33 Memo (the card's memo)
//
// The source is read twice and never held whole: a first pass (CheckImport) lists what does not
// fit before anything is stored, the second (ImportCards) appends card by card. A failure or a
// cancel while appending takes back every card this import appended (the table, its memo file
// and its indexes), so an import lands whole or not at all.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cardfile/core/schema.h"
#include "exchange/core/export_writers.h"
#include "platform/file_bytes.h"

namespace exchange {

// The targets after the 18 display fields (those are numbered as cardfile::CardField).
constexpr int kTargetReminder = 19;
constexpr int kTargetFirstGroup = 20;  // … 29
constexpr int kTargetMarked = 30;
constexpr int kTargetBusiness = 31;
constexpr int kTargetPrivate = 32;
constexpr int kTargetMemo = 33;
constexpr int kImportTargets = kTargetMemo;
static_assert(kImportTargets == cardfile::kCardFieldCount, "one target per field of the card table, in its order");
constexpr int kMaxSourceFields = 128;

std::vector<std::string> TargetNames(const CardLabels& labels);
// The same in UTF-8, as the import dialog lists them.
std::vector<std::string> TargetNamesUtf8(const CardLabels& labels);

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
// line; a byte 1A ends the file. From a text in memory or straight from a file.
class FieldReader {
 public:
  explicit FieldReader(const std::string& bytes) : bytes_(&bytes) {}
  explicit FieldReader(platform::FileReader& file) : file_(&file) {}
  // The value of position j of n with the separator; false when the file had already ended.
  bool Read(int j, int n, const std::string& separator, std::string* value);
  bool AtEnd() {
    const int c = Peek();
    return c < 0 || c == 0x1A;
  }

 private:
  int Peek() { return file_ ? file_->Peek() : pos_ < bytes_->size() ? static_cast<unsigned char>((*bytes_)[pos_]) : -1; }
  int Get() { return file_ ? file_->Get() : pos_ < bytes_->size() ? static_cast<unsigned char>((*bytes_)[pos_++]) : -1; }
  const std::string* bytes_ = nullptr;
  platform::FileReader* file_ = nullptr;
  size_t pos_ = 0;
};

struct ImportSource {
  enum class Kind { kNone, kText, kDBase, kCsv, kVcard } kind = Kind::kNone;
  std::string path;
  std::vector<std::string> names;  // source field names (Windows-1252)
  std::vector<char> types;         // dBase field types, for dates
  TextLayout layout;               // text sources
  // CSV sources: the separator of the header line, and whether the bytes are UTF-8 (else
  // Windows-1252).
  char csvSeparator = ',';
  bool utf8 = true;

  std::vector<std::string> NamesUtf8() const;  // the source field names as the dialog lists them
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

// What the card file cannot hold as the source gives it. Each is listed before anything is
// stored; stored anyway (the user's "Importieren", korvendb --cut) it becomes:
//   kTooLong      a text longer than its field: cut to the width
//   kNotANumber   "Privat" that is no whole number in 32 bits: 0
//   kNoDate       a date that is not a real day written as people write dates: empty
//   kCharacter    a character outside Windows-1252 ("Ayşe", "Łódź", emoji): "?"
//   kNul          a NUL byte inside a value: dropped
//   kMemoTooLong  a memo beyond what a memo holds: cut
//   kUnconnected  a source column connected to no card field: a "Name: Wert" line in the memo
enum class Misfit { kTooLong, kNotANumber, kNoDate, kCharacter, kNul, kMemoTooLong, kUnconnected };

// The most a card's memo holds (bytes, Windows-1252).
constexpr size_t kMemoCapacity = 65000;

struct ChangedValue {
  int target;         // 1-33; 0 for a column connected to nothing
  std::string value;  // as in the source: Windows-1252, UTF-8 for kCharacter
  Misfit reason = Misfit::kTooLong;
  std::string column;  // kUnconnected: the source column's name (Windows-1252)
};

struct ImportedCard {
  cardfile::CardRecord card;
  std::string memo;
  std::vector<ChangedValue> changed;
};

// The changed values of the cards, one line each ("Datensatz 3, Firma 1: "…" ist länger als 30
// Zeichen und wird gekürzt"), numbered by the card; the columns connected to nothing come
// first, once each. At most maxLines lines, then how many more. Empty when every value fits.
// UTF-8. Cards are added one at a time, so the list costs its lines, not the source.
class MisfitList {
 public:
  MisfitList(const CardLabels& labels, size_t maxLines);
  void Add(const ImportedCard& card);
  long cards() const { return cards_; }
  bool empty() const { return columns_.empty() && valueLines_ == 0; }
  std::string Text() const;

 private:
  std::vector<std::string> targets_;
  size_t maxLines_;
  long cards_ = 0;
  std::vector<std::string> columns_;  // Windows-1252, in the order first met
  std::vector<std::string> lines_;    // the first maxLines value lines
  size_t valueLines_ = 0;
};
std::string ChangedValuesText(const std::vector<ImportedCard>& cards, const CardLabels& labels, size_t maxLines);

// What an import reads: the source, its connections, whether values come in code page 850,
// and the card file's labels (a vCard's groups are named by them).
struct ImportPlan {
  ImportSource source;
  Connections connections{};
  bool oem = false;
  CardLabels labels;
};

// Cards one at a time, from wherever they come.
class CardSource {
 public:
  virtual ~CardSource() = default;
  // The next card; false at the end or after a failure (failure() then says why).
  virtual bool Next(ImportedCard* card) = 0;
  virtual std::string failure() const { return {}; }
};

// The records of a source, each stored into a card as it is read (blank records are no card).
class ImportReader : public CardSource {
 public:
  explicit ImportReader(const ImportPlan& plan);
  ~ImportReader() override;
  bool Next(ImportedCard* card) override;
  std::string failure() const override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The first pass: how many cards the source gives and what of it does not fit (MisfitList's
// text, at most maxLines lines). ok false: the source cannot be read (message).
struct ImportCheck {
  bool ok = false;
  long cards = 0;
  std::string changed;
  std::string message;
};
ImportCheck CheckImport(const ImportPlan& plan, size_t maxLines);

// Every card of the source at once, for small sources and tests.
bool ReadImportCards(const ImportSource& source, const Connections& connections, bool oem,
                     const CardLabels& labels, std::vector<ImportedCard>* cards, std::string* message);

// Store one record: the values of the source entries into a cleared card; what did not fit
// is noted in the card's changed values. foreign: for a value that came as UTF-8 with a
// character Windows-1252 cannot hold, that UTF-8 text (else empty or missing).
ImportedCard StoreOneRecord(const std::vector<std::string>& values, const std::vector<char>& types,
                            const Connections& connections, bool oem,
                            const std::vector<std::string>& foreign = {});

// Windows-1252 of a UTF-8 text; when a character has no place there, *foreign gets the UTF-8
// text (else it is cleared).
std::string CardText(const std::string& utf8, std::string* foreign);

// A source column connected to no card field: its value goes into the card's memo as a
// "Name: Wert" line and is noted. Blank values are no loss. value Windows-1252; foreign as above.
void KeepUnconnected(ImportedCard& card, const std::string& column, const std::string& value,
                     const std::string& foreign = {});

// Appends the cards to the card table open in the current work area (with its indexes); the
// progress callback may stop the import (returns false), which takes back what was appended.
// On any failure the card file is left as it was before. Returns the number appended.
struct ImportResult {
  bool ok = false;
  bool cancelled = false;
  long appended = 0;
  std::string message;
  int code = 0;  // the engine's code of a failure (5: held or not ours to write, 19, 101 …)
};
ImportResult AppendCards(const std::string& cardTablePath, const std::vector<int>& indexSlots, CardSource& cards,
                         const std::function<bool(long)>& progress);
ImportResult AppendCards(const std::string& cardTablePath, const std::vector<int>& indexSlots,
                         const std::vector<ImportedCard>& cards, const std::function<bool(long)>& progress);

// The second pass: the source's cards appended. Unless changesAccepted, a card whose values do
// not fit (the source changed since CheckImport) ends the import with nothing stored.
ImportResult ImportCards(const std::string& cardTablePath, const std::vector<int>& indexSlots, const ImportPlan& plan,
                         bool changesAccepted, const std::function<bool(long)>& progress);

}  // namespace exchange
