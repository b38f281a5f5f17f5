// The writers of an export run. Each takes one card at a time (its record image and, for the
// writers that carry it, its memo text) and produces the bytes of its kind:
//
//   TextWriter    delimited text and the WordPerfect secondary merge file (free separators,
//                 optional quotes, header and field-name line, OEM conversion 1252 -> 850)
//   DBaseWriter   a new dBase III table with its memo file
//   CsvWriter     UTF-8 CSV (RFC 4180): header line, every value quoted, quotes doubled, CR LF
//   VcardWriter   vCard 4.0 (RFC 6350), one card per record
//   IcsWriter     iCalendar (RFC 5545): a yearly event on each birthday, cards without one left out
//
// All card texts are Windows-1252 as the card file stores them.
#pragma once

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cardfile/core/birthdays.h"
#include "cardfile/core/schema.h"
#include "engine/dbf_table.h"
#include "engine/memo_file.h"
#include "exchange/core/export_format.h"

namespace exchange {

// The field labels and group names of the card file (Windows-1252).
struct CardLabels {
  std::array<std::string, kOrdinaryFields> fields;
  std::array<std::string, kGroups> groups;
  static CardLabels Defaults();

  // For the dialogs, in UTF-8: field 1 … kOrdinaryFields, group 1 … kGroups, and the field a
  // shown label names (the highest-numbered of equal labels; 0 for none).
  std::string FieldUtf8(int field) const;
  std::string GroupUtf8(int group) const;
  int FieldOfLabelUtf8(std::string_view utf8) const;
};

// The WordPerfect merge codes.
extern const std::string kWordPerfectHeader;  // 34 bytes
extern const std::string kWordPerfectField;   // 10 bytes, between values
extern const std::string kWordPerfectRecord;  // 11 bytes, after each record

class ExportWriter {
 public:
  virtual ~ExportWriter() = default;
  // Creates the target; false (with a German message) when it cannot be created.
  virtual bool Begin(std::string* message) = 0;
  virtual bool Write(const cardfile::CardRecord& card, const std::string& memo) = 0;
  // Finishes and closes the target; false when a write failed.
  virtual bool Finish(std::string* message) = 0;
  // Whether Write needs the memo text.
  virtual bool WantsMemo() const { return false; }

  // The birthday of the card about to be written as the table stores it (YYYYMMDD), set by
  // the run before each Write; empty when not known. The display date has a two-digit year,
  // so its century would have to be guessed again.
  std::string storedDate;
  std::string StoredBirthday(const cardfile::CardRecord& card) const;
  // The record number of the card about to be written and the card table's path, set by the
  // run: the calendar's events are named by them, so a calendar that imports again replaces.
  int32_t record = 0;
  std::string sourceTable;
};

// Bytes collected and written to a file in large pieces.
class OutputFile {
 public:
  ~OutputFile();
  bool Create(const std::string& path);
  void Put(const std::string& s);
  void Put(char c);
  bool Close();  // false when any write failed
 private:
  void Drain();
  std::FILE* file_ = nullptr;
  std::string buffer_;
  bool failed_ = false;
};

// The output state of a text run, fixed in its first steps.
struct TextOutputState {
  std::string separator, openQuote, closeQuote, recordEnd, nameSeparator;
  bool wordPerfect = false;
  std::string header;  // written once at the start
};
TextOutputState MakeTextState(const ExportFormat& f);

class TextWriter : public ExportWriter {
 public:
  TextWriter(const ExportFormat& f, const CardLabels& labels);
  bool Begin(std::string* message) override;
  bool Write(const cardfile::CardRecord& card, const std::string& memo) override;
  bool Finish(std::string* message) override;

  // The pieces, for tests and for writers into memory.
  std::string StartBytes() const;  // header and field-name line
  void AppendRecord(const cardfile::CardRecord& card, std::string& out) const;

 private:
  ExportFormat f_;
  CardLabels labels_;
  TextOutputState state_;
  std::vector<int> used_;
  OutputFile out_;
  std::string line_;
};

class DBaseWriter : public ExportWriter {
 public:
  DBaseWriter(const ExportFormat& f, const CardLabels& labels);
  ~DBaseWriter() override;
  bool Begin(std::string* message) override;
  bool Write(const cardfile::CardRecord& card, const std::string& memo) override;
  bool Finish(std::string* message) override;
  bool WantsMemo() const override { return f_.YesNoBlock(); }

  // The fields of the new table: folded labels cut to 10 (made unique), then the yes/no block.
  std::vector<engine::FieldDesc> Fields() const;
  // The target as DBaseTablePath gives it.
  std::string TablePath() const;

 private:
  void Close();
  ExportFormat f_;
  CardLabels labels_;
  std::vector<int> used_;
  engine::DbfTable table_;
  std::unique_ptr<engine::MemoFile> memo_;
};

class CsvWriter : public ExportWriter {
 public:
  CsvWriter(const ExportFormat& f, const CardLabels& labels);
  bool Begin(std::string* message) override;
  bool Write(const cardfile::CardRecord& card, const std::string& memo) override;
  bool Finish(std::string* message) override;
  bool WantsMemo() const override { return true; }

  std::string HeaderLine() const;
  std::string RecordLine(const cardfile::CardRecord& card, const std::string& memo) const;

 private:
  ExportFormat f_;
  CardLabels labels_;
  std::vector<int> used_;
  OutputFile out_;
};

class VcardWriter : public ExportWriter {
 public:
  VcardWriter(const ExportFormat& f, const CardLabels& labels);
  bool Begin(std::string* message) override;
  bool Write(const cardfile::CardRecord& card, const std::string& memo) override;
  bool Finish(std::string* message) override;
  bool WantsMemo() const override { return true; }

 private:
  ExportFormat f_;
  CardLabels labels_;
  OutputFile out_;
};

class IcsWriter : public ExportWriter {
 public:
  explicit IcsWriter(const ExportFormat& f) : f_(f) {}
  bool Begin(std::string* message) override;
  bool Write(const cardfile::CardRecord& card, const std::string& memo) override;
  bool Finish(std::string* message) override;

 private:
  ExportFormat f_;
  std::vector<cardfile::BirthdayCard> cards_;
  OutputFile out_;
};

// The writer for a format: dBase, CSV, vCard, iCalendar or delimited text by its format word.
std::unique_ptr<ExportWriter> MakeWriter(const ExportFormat& f, const CardLabels& labels);

// The text of one ordinary field (1…17 fields, 18 the display date) of a card.
std::string FieldText(const cardfile::CardRecord& card, int field);
// Yes/no value i of the block: 0 Erinnern, 1…10 G1…G10, 11 Markieren, 12 Geschaeft.
bool YesNoValue(const cardfile::CardRecord& card, int i);

// A stored date (YYYYMMDD) as a display date with its four-digit year ("17.05.1970"), which
// the import and the engine take without guessing the century; "" for a blank date.
std::string LongDisplayDate(const std::string& stored);

// The table a dBase export writes for the name the user gave: a name ending in .dbf (any case)
// stays as given; another extension is replaced by .dbf, or .DBF when the name has no small
// letter. The memo file follows the table's letter case (x.dbf gets x.dbt), which other dBase
// readers on Linux need to find it.
std::string DBaseTablePath(const std::string& target);

// Message texts of the writers (UTF-8).
std::string CannotCreateText(const std::string& path);
std::string CannotWriteText(const std::string& path);

}  // namespace exchange
