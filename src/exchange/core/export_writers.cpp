/*
 * Turns cards into the bytes of one export target: delimited text or a WordPerfect merge file, a
 * dBase table, CSV, vCard or a calendar. MakeWriter picks the writer; a run then calls Begin once,
 * Write for each card and Finish once, setting storedDate before each Write. The dBase writer
 * works through the table engine, the others through OutputFile, which remembers a failed write
 * until Close, so their write errors surface in Finish and not in Write. Column order is laid down
 * twice, in the names or field list and in the record code, and the two must stay in step.
 */
#include "exchange/core/export_writers.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

#include "cardfile/core/keys.h"
#include "cardfile/core/settings.h"
#include "base/charset.h"
#include "engine/dates.h"
#include "engine/errors.h"
#include "base/os.h"
#include "exchange/core/vcard.h"

namespace exchange {

namespace {

// Built byte by byte from numbers, so the zero bytes inside the merge codes are kept; a string
// made from a plain literal would end at the first of them.
std::string Bytes(std::initializer_list<int> codes) {
  std::string s;
  for (int c : codes) s += static_cast<char>(c);
  return s;
}

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The yes/no block's names in the field-name line, groups between Erinnern and Markieren.
constexpr const char* kReminderName = "Erinnern";
constexpr const char* kMarkName = "Markieren";
// ConnectByName in the import recognises this short form by its folded spelling GESCH, so a change
// here needs one there.
constexpr const char* kBusinessName = "Gesch.";
constexpr const char* kPrivateName = "Privat";

}  // namespace

const std::string kWordPerfectHeader =
    Bytes({0xFF, 0x57, 0x50, 0x43, 0x1A, 0x00, 0x00, 0x00, 0x01, 0x0A, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0xFB,
           0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xDE, 0x62, 0x04, 0x00, 0x04, 0x00, 0x62, 0xDE});
const std::string kWordPerfectField = Bytes({0x00, 0xDE, 0x31, 0x04, 0x00, 0x04, 0x00, 0x31, 0xDE, 0x0A});
const std::string kWordPerfectRecord = Bytes({0xDE, 0x34, 0x06, 0x00, 0x09, 0x00, 0x06, 0x00, 0x34, 0xDE, 0x0C});

CardLabels CardLabels::Defaults() {
  CardLabels l;
  for (int f = 1; f <= kOrdinaryFields; ++f) l.fields[f - 1] = cardfile::DefaultLabel(f);
  cardfile::CardFileSettings s = cardfile::MakeDefaultSettings(640);
  for (int g = 1; g <= kGroups; ++g) l.groups[g - 1] = s.GroupName(g);
  return l;
}

std::string FieldText(const cardfile::CardRecord& card, int field) { return card.DisplayField(field); }

// An i that is not 0, 1 to kGroups or 11 falls through to Geschaeft, so callers must stay within 0
// to 12.
bool YesNoValue(const cardfile::CardRecord& card, int i) {
  if (i == 0) return card.Erinnern;
  if (i >= 1 && i <= kGroups) return card.Group(i);
  if (i == 11) return card.Markieren;
  return card.Geschaeft;
}

// The run's date wins when it has its full eight characters. Otherwise the date is rebuilt from
// the card's display form, whose year has only two digits.
std::string ExportWriter::StoredBirthday(const cardfile::CardRecord& card) const {
  if (storedDate.size() == 8) return storedDate;
  return engine::DisplayToStored(card.DisplayField(cardfile::kFieldBirthday));
}

// "19700517" gives "17.05." from the first six characters of the display form, then "1970" from
// the stored one. Anything but eight digits, blanks included, gives an empty string.
std::string LongDisplayDate(const std::string& stored) {
  if (stored.size() != 8 || !std::all_of(stored.begin(), stored.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return "";
  // The year always stands last in the display form.
  return engine::StoredToDisplay(stored).substr(0, 6) + stored.substr(0, 4);
}

std::string CannotCreateText(const std::string& path) {
  return "Die Exportdatei kann nicht erzeugt werden: " + path;
}
std::string CannotWriteText(const std::string& path) {
  return "Die Exportdatei konnte nicht vollständig geschrieben werden: " + path;
}

// ---- OutputFile ----

OutputFile::~OutputFile() {
  // Reached with an open file only when Close was not called: the handle is released, and bytes
  // still in the buffer are dropped.
  if (file_) std::fclose(file_);
}

bool OutputFile::Create(const std::string& path) {
  // Binary mode, so CR LF and the WordPerfect codes reach the file unchanged. An existing file of
  // this name is emptied.
  file_ = std::fopen(path.c_str(), "wb");
  failed_ = false;
  buffer_.clear();
  return file_ != nullptr;
}

void OutputFile::Drain() {
  if (!file_ || buffer_.empty()) return;
  // A short write sets failed_, which stays set until the next Create. The buffer is cleared even
  // then, so a full disk does not make it grow for the rest of the run.
  if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) failed_ = true;
  buffer_.clear();
}

void OutputFile::Put(const std::string& s) {
  buffer_ += s;
  // Written out once 65,536 bytes have gathered; a smaller rest waits for Close.
  if (buffer_.size() >= (1u << 16)) Drain();
}

void OutputFile::Put(char c) {
  buffer_ += c;
  if (buffer_.size() >= (1u << 16)) Drain();
}

bool OutputFile::Close() {
  if (!file_) return false;
  // The rest of the buffer must go out before the flush. The flush and the close are checked too,
  // since the C library may report a full disk only there.
  Drain();
  if (std::fflush(file_) != 0) failed_ = true;
  if (std::fclose(file_) != 0) failed_ = true;
  // Keeps the destructor from closing the file again; a second Close returns false.
  file_ = nullptr;
  return !failed_;
}

// ---- delimited text and WordPerfect ----

TextOutputState MakeTextState(const ExportFormat& f) {
  TextOutputState s;
  const std::string& sep = f.valueSeparator;
  // The three characters "," stand for quoted values, not for a plain separator. Split into a
  // comma and two quotes, the values A and B come out as "A","B"; written as it stands, the
  // separator would leave the first value without its opening quote and the last without its
  // closing one.
  if (sep.size() == 3 && sep == "\",\"") {
    s.separator = ",";
    s.openQuote = s.closeQuote = "\"";
  } else {
    // A longer separator is written as it stands, cut to 20 characters.
    s.separator = sep.substr(0, 20);
  }
  s.recordEnd = f.recordEnd;
  s.nameSeparator = f.nameSeparator;
  // Comes after the general settings because it replaces them: the merge codes take the place of
  // separator and record end, and quotes are dropped. Only the name separator stays as the format
  // gives it.
  if (f.fileHeader == "WPC") {
    s.wordPerfect = true;
    s.header = kWordPerfectHeader;
    s.separator = kWordPerfectField;
    s.recordEnd = kWordPerfectRecord;
    s.openQuote.clear();
    s.closeQuote.clear();
  } else {
    s.header = f.fileHeader;
  }
  return s;
}

TextWriter::TextWriter(const ExportFormat& f, const CardLabels& labels)
    : f_(f), labels_(labels), state_(MakeTextState(f)), used_(f.UsedFields()) {}

// The name line follows the order of AppendRecord: the used fields, then Erinnern, the groups,
// Markieren, Gesch. and Privat. It ends in CR LF whatever the format's record end is.
std::string TextWriter::StartBytes() const {
  std::string out = state_.header;
  if (!f_.nameLine) return out;
  auto oem = [&](const std::string& s) { return f_.oem ? base::Cp1252ToCp850(s) : s; };
  bool first = true;
  for (int field : used_) {
    if (!first) out += state_.nameSeparator;
    out += oem(labels_.fields[field - 1]);
    first = false;
  }
  if (f_.YesNoBlock()) {
    // The fixed names are plain ASCII, the same in both code pages, so only labels and group names
    // go through oem.
    out += state_.nameSeparator + kReminderName;
    for (const std::string& g : labels_.groups) out += state_.nameSeparator + oem(g);
    for (const char* name : {kMarkName, kBusinessName, kPrivateName}) out += state_.nameSeparator + name;
  }
  out += "\r\n";
  return out;
}

void TextWriter::AppendRecord(const cardfile::CardRecord& card, std::string& out) const {
  bool first = true;
  for (int field : used_) {
    std::string value;
    if (field < cardfile::kFieldBirthday) {
      value = std::string(card.DisplayText(field));
      // Without a separator the values keep their field width: fixed columns.
      if (state_.separator.empty()) value.resize(cardfile::kCardFields[field - 1].length, ' ');
      else value = TrimRight(std::move(value));
      // Converted after padding or trimming, so the field width is counted in the card's own
      // characters.
      if (f_.oem) value = base::Cp1252ToCp850(value);
    } else {
      // The year with all four digits: a reader (this import among them) must not guess the
      // century of a birthday. No date keeps the blank display form.
      value = LongDisplayDate(StoredBirthday(card));
      if (value.empty()) value = engine::BlankDisplayDate();
      // Ten is the length of "17.05.1970". The shorter blank form is padded to it, so the columns
      // after a missing birthday stay in line.
      if (state_.separator.empty()) value.resize(10, ' ');
    }
    if (!first) out += state_.separator;
    out += state_.openQuote;
    out += value;
    out += state_.closeQuote;
    first = false;
  }
  if (f_.YesNoBlock()) {
    // Thirteen flags: Erinnern, ten groups, Markieren and Geschaeft. Privat follows on its own
    // because it holds a number, not a yes or no.
    for (int i = 0; i <= 12; ++i) {
      out += state_.separator;
      out += state_.openQuote;
      out += YesNoValue(card, i) ? 'T' : 'F';
      out += state_.closeQuote;
    }
    out += state_.separator + state_.openQuote + std::to_string(card.Privat) + state_.closeQuote;
  }
  out += state_.recordEnd;
}

bool TextWriter::Begin(std::string* message) {
  if (!out_.Create(f_.target)) {
    *message = CannotCreateText(f_.target);
    return false;
  }
  out_.Put(StartBytes());
  return true;
}

bool TextWriter::Write(const cardfile::CardRecord& card, const std::string&) {
  // Clearing keeps the memory of line_, so it is reused from card to card.
  line_.clear();
  AppendRecord(card, line_);
  out_.Put(line_);
  return true;
}

bool TextWriter::Finish(std::string* message) {
  // The DOS end-of-file mark, put after the last record and before Close writes out the rest. The
  // import does not count it as a control byte when it judges whether a file is text.
  out_.Put('\x1A');
  if (!out_.Close()) {
    *message = CannotWriteText(f_.target);
    return false;
  }
  return true;
}

// ---- dBase ----

DBaseWriter::DBaseWriter(const ExportFormat& f, const CardLabels& labels)
    : f_(f), labels_(labels), used_(f.UsedFields()) {}

// Releases table and memo file when a run ends without Finish.
DBaseWriter::~DBaseWriter() { Close(); }

std::string DBaseWriter::TablePath() const { return DBaseTablePath(f_.target); }

std::string DBaseTablePath(const std::string& target) {
  std::string ext = base::os::Extension(target);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "dbf") return target;
  const size_t slash = target.rfind('/');
  // Only the name after the last slash decides the case, its old extension included:
  // "/home/ADR.TXT" becomes "/home/ADR.DBF", but "ADR.txt" becomes "ADR.dbf".
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  const bool small = std::any_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  return base::os::WithExtension(target, small ? "dbf" : "DBF");
}

// Write fills the record by position in this list, so the order here must be the one in which
// Write places its values.
std::vector<engine::FieldDesc> DBaseWriter::Fields() const {
  std::vector<engine::FieldDesc> out;
  std::set<std::string> taken;
  // Labels changed by the user may fold to nothing or to a name already taken: such a field is
  // named after its card field (FELD7), and a second equal name gets a number at its end.
  auto unique = [&](std::string name, int field) {
    if (name.empty()) name = "FELD" + std::to_string(field);
    std::string candidate = name;
    for (int n = 2; taken.count(candidate); ++n) {
      std::string suffix = std::to_string(n);
      // The name is shortened to make room for the number within dBase's ten characters: a second
      // TELEFONNUM becomes TELEFONNU2, a tenth TELEFONN10.
      candidate = name.substr(0, 10 - suffix.size()) + suffix;
    }
    taken.insert(candidate);
    return candidate;
  };
  // Byte 0 of a dBase record is its deletion mark, so the first field starts at 1.
  uint16_t offset = 1;
  auto add = [&](std::string name, const cardfile::FieldDef& def) {
    engine::FieldDesc d;
    d.name = std::move(name);
    d.type = def.type;
    d.length = def.length;
    d.decimals = def.decimals;
    d.offset = offset;
    offset = static_cast<uint16_t>(offset + d.length);
    out.push_back(d);
  };
  for (int field : used_) {
    // Folded before it is cut, so the ten characters are counted in the folded name.
    std::string folded = cardfile::Fold(labels_.fields[field - 1]).substr(0, 10);
    add(unique(folded, field), cardfile::kCardFields[field - 1]);
  }
  if (f_.YesNoBlock()) {
    // Index 18 is field 19, the first after the birthday, as kCardFields counts from 0 and field
    // numbers from 1.
    for (int i = 18; i < cardfile::kCardFieldCount; ++i) {
      std::string name = cardfile::kCardFields[i].name;
      // A folded label may already carry one of these names; the block keeps its own.
      if (taken.count(cardfile::Fold(name))) name = unique(cardfile::Fold(name), i + 1);
      taken.insert(cardfile::Fold(name));
      add(name, cardfile::kCardFields[i]);
    }
  }
  return out;
}

bool DBaseWriter::Begin(std::string* message) {
  std::vector<engine::FieldDesc> fields = Fields();
  if (fields.empty()) {
    *message = "Die Feldliste enthält kein Feld; eine dBase-Tabelle ohne Felder wird nicht erzeugt.";
    return false;
  }
  const std::string path = TablePath();
  engine::QuietRun quiet;
  engine::DbfTable created;
  engine::CreateDbf(created, path, static_cast<int>(fields.size()), fields);
  if (!quiet.failed()) {
    // The new table is opened again by its path as table_, the one Write appends to; created
    // serves only to make the file.
    table_.fileName = path;
    engine::OpenDbf(table_);
  }
  if (!quiet.failed() && f_.YesNoBlock()) memo_ = engine::OpenMemo(engine::MemoFileName(path));
  if (quiet.failed()) {
    *message = CannotCreateText(path) + " (" + base::Cp850ToUtf8(engine::TakeDbErrorText()) + ")";
    // May find the table or memo file open or not, depending on the step that failed; Close tests
    // each before closing it.
    Close();
    return false;
  }
  return true;
}

bool DBaseWriter::Write(const cardfile::CardRecord& card, const std::string& memo) {
  engine::QuietRun quiet;
  std::vector<uint8_t>& rec = table_.record;
  // Starting from blanks marks the record as not deleted, pads short values and clears what the
  // last card left.
  rec.assign(table_.recordLength, ' ');
  // Every value from its field's first position, never trimmed.
  auto place = [&](size_t k, const std::string& value) {
    const engine::FieldDesc& d = table_.fields[k];
    // A longer value is cut to the field's length, or it would run into the next field.
    std::memcpy(rec.data() + d.offset, value.data(), std::min<size_t>(value.size(), d.length));
  };
  size_t k = 0;
  for (int field : used_) {
    std::string value(card.DisplayText(field));
    // The date goes in as YYYYMMDD, the form of a dBase date field. Being digits, it needs no code
    // page conversion.
    if (field == 18) value = StoredBirthday(card);
    else if (f_.oem) value = base::Cp1252ToCp850(value);
    place(k++, value);
  }
  if (f_.YesNoBlock()) {
    for (int i = 0; i <= 12; ++i) place(k++, YesNoValue(card, i) ? "T" : "F");
    place(k++, std::to_string(card.Privat));
    std::string block = "0";
    // The card's own memo number only tells that there is a memo. The text gets a new block in the
    // target's memo file, and that number is stored; "0" means no memo.
    if (card.Memo > 0 && memo_) {
      int32_t n = engine::WriteMemoTo(*memo_, memo.c_str(), 0);
      // The memo is written before the record, which needs its number. If that fails, no record is
      // appended.
      if (quiet.failed()) return false;
      block = std::to_string(n);
    }
    place(k++, block);
  }
  engine::AppendDbfRecord(table_);
  return !quiet.failed();
}

void DBaseWriter::Close() {
  // Errors met while closing are not passed on here; Finish repeats these steps to report them.
  engine::QuietRun quiet;
  if (memo_) engine::CloseMemo(memo_);
  if (table_.state != engine::DbfState::Closed) engine::CloseDbf(table_);
}

bool DBaseWriter::Finish(std::string* message) {
  engine::QuietRun quiet;
  if (memo_) engine::CloseMemo(memo_);
  if (table_.state != engine::DbfState::Closed) engine::CloseDbf(table_);
  if (quiet.failed()) {
    *message = CannotWriteText(TablePath());
    return false;
  }
  return true;
}

// ---- UTF-8 CSV ----

namespace {

std::string CsvQuoted(const std::string& utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    // Doubling keeps an inner quote from ending the value: 3" pipe becomes "3"" pipe". Commas and
    // line ends need no change inside the quotes.
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

CsvWriter::CsvWriter(const ExportFormat& f, const CardLabels& labels)
    : f_(f), labels_(labels), used_(f.UsedFields()) {}

std::string CsvWriter::HeaderLine() const {
  std::vector<std::string> names;
  for (int field : used_) names.push_back(labels_.fields[field - 1]);
  if (f_.YesNoBlock()) {
    names.push_back(kReminderName);
    for (const std::string& g : labels_.groups) names.push_back(g);
    // These four, after Erinnern and the groups, must match the end of RecordLine: the last two
    // flags, the Privat number and the memo text.
    for (const char* n : {"Markieren", "Geschaeft", "Privat", "Memo"}) names.push_back(n);
  }
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) out += ',';
    out += CsvQuoted(base::Cp1252ToUtf8(names[i]));
  }
  return out + "\r\n";
}

// Unlike the text export, a missing birthday gives an empty quoted value and not the blank date
// form.
std::string CsvWriter::RecordLine(const cardfile::CardRecord& card, const std::string& memo) const {
  std::string out;
  bool first = true;
  auto put = [&](const std::string& utf8) {
    if (!first) out += ',';
    out += CsvQuoted(utf8);
    first = false;
  };
  for (int field : used_)
    put(field == 18 ? LongDisplayDate(StoredBirthday(card))
                    : base::Cp1252ToUtf8(TrimRight(std::string(card.DisplayText(field)))));
  if (f_.YesNoBlock()) {
    // The import reads a value starting with J, Y or T, in either case, as yes and anything else
    // as no.
    for (int i = 0; i <= 12; ++i) put(YesNoValue(card, i) ? "J" : "N");
    put(std::to_string(card.Privat));
    put(base::Cp1252ToUtf8(memo));
  }
  return out + "\r\n";
}

bool CsvWriter::Begin(std::string* message) {
  if (!out_.Create(f_.target)) {
    *message = CannotCreateText(f_.target);
    return false;
  }
  out_.Put(HeaderLine());
  return true;
}

bool CsvWriter::Write(const cardfile::CardRecord& card, const std::string& memo) {
  out_.Put(RecordLine(card, memo));
  return true;
}

bool CsvWriter::Finish(std::string* message) {
  // No end mark is added: the file ends with the CR LF of its last line.
  if (!out_.Close()) {
    *message = CannotWriteText(f_.target);
    return false;
  }
  return true;
}

// ---- vCard ----

VcardWriter::VcardWriter(const ExportFormat& f, const CardLabels& labels) : f_(f), labels_(labels) {}

bool VcardWriter::Begin(std::string* message) {
  if (!out_.Create(f_.target)) {
    *message = CannotCreateText(f_.target);
    return false;
  }
  return true;
}

bool VcardWriter::Write(const cardfile::CardRecord& card, const std::string& memo) {
  out_.Put(VcardOfCard(card, memo, labels_, StoredBirthday(card)));
  return true;
}

bool VcardWriter::Finish(std::string* message) {
  if (!out_.Close()) {
    *message = CannotWriteText(f_.target);
    return false;
  }
  return true;
}

bool IcsWriter::Begin(std::string* message) {
  // Nothing is written until Finish, but creating the file now reports an unusable path before the
  // cards are walked.
  if (!out_.Create(f_.target)) {
    *message = CannotCreateText(f_.target);
    return false;
  }
  return true;
}

bool IcsWriter::Write(const cardfile::CardRecord& card, const std::string&) {
  cardfile::BirthdayCard c;
  // Cards are only collected here, so memory grows with the number of birthdays. A card that
  // yields none still returns true, as leaving it out is no error.
  if (cardfile::BirthdayCardOf(record, card, StoredBirthday(card), &c)) cards_.push_back(std::move(c));
  return true;
}

bool IcsWriter::Finish(std::string* message) {
  // The whole calendar is built in one piece from the collected cards, so sourceTable must be set
  // by now.
  out_.Put(cardfile::BirthdaysIcs(cards_, cardfile::CardFileId(sourceTable), cardfile::IcsStampNow()));
  if (!out_.Close()) {
    *message = CannotWriteText(f_.target);
    return false;
  }
  return true;
}

std::unique_ptr<ExportWriter> MakeWriter(const ExportFormat& f, const CardLabels& labels) {
  if (f.formatWord == "dBase") return std::make_unique<DBaseWriter>(f, labels);
  if (f.formatWord == kCsvFormatWord) return std::make_unique<CsvWriter>(f, labels);
  if (f.formatWord == kVcardFormatWord) return std::make_unique<VcardWriter>(f, labels);
  if (f.formatWord == kIcsFormatWord) return std::make_unique<IcsWriter>(f);
  // Any other format word ends here, so the caller always gets a writer.
  return std::make_unique<TextWriter>(f, labels);
}

std::string CardLabels::FieldUtf8(int field) const { return base::Cp1252ToUtf8(fields[static_cast<size_t>(field - 1)]); }
std::string CardLabels::GroupUtf8(int group) const { return base::Cp1252ToUtf8(groups[static_cast<size_t>(group - 1)]); }

int CardLabels::FieldOfLabelUtf8(std::string_view utf8) const {
  // Labels are held in Windows-1252, so the shown text is converted before it is compared.
  const std::string label = base::Utf8ToCp1252(utf8);
  // Counts down so that the highest field wins: with the same label on fields 10 and 14 the result
  // is 14.
  for (int f = kOrdinaryFields; f >= 1; --f)
    if (fields[static_cast<size_t>(f - 1)] == label) return f;
  return 0;
}

}  // namespace exchange
