#include "exchange/core/import.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "cardfile/core/card_indexes.h"
#include "cardfile/core/keys.h"
#include "base/charset.h"
#include "engine/dates.h"
#include "engine/errors.h"
#include "engine/index_file.h"
#include "engine/memo_file.h"
#include "base/os.h"
#include "engine/work_area.h"
#include "exchange/core/vcard.h"
#include "platform/file_bytes.h"

namespace exchange {

namespace {

// Names of the targets that have no label of their own. The second slot stays null because the
// group labels take that place in the list; TargetNames steps over it.
const char* const kFixedTargets[] = {"Erinnern", nullptr, "Markieren", "Geschaeft", "Privat", "Memo"};

std::string CannotReadText(const std::string& path) {
  return "Die angegebene Datei kann nicht importiert werden: " + path;
}

// Takes line ends only from the back and blanks from both sides. Tabs are kept, so a value of one
// tab is not empty after this, though Blank counts it as blank.
std::string TrimBlanks(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\n')) s.pop_back();
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

std::string LowerExtension(const std::string& path) {
  std::string e = base::os::Extension(path);
  for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e;
}

bool IsDBaseTable(const std::string& path) {
  engine::QuietRun quiet(engine::QuietRun::Outer::kRestore);
  engine::DbfTable t;
  t.fileName = path;
  t.readOnly = true;  // a source is only read
  engine::OpenDbf(t);
  bool ok = !quiet.failed();
  if (t.state != engine::DbfState::Closed) engine::CloseDbf(t);
  return ok;
}

bool IsUtf8(const std::string& s) {
  size_t i = 0;
  // ASCII eight bytes at a time; the rest byte by byte.
  while (i + 8 <= s.size()) {
    uint64_t word;
    std::memcpy(&word, s.data() + i, 8);
    if (word & 0x8080808080808080ull) break;
    i += 8;
  }
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    int more = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (more < 0 || (more == 1 && c < 0xC2)) return false;
    if (i + more >= s.size() + (more ? 0 : 1)) return false;
    for (int k = 1; k <= more; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += more + 1;
  }
  return true;
}

// The separator of a CSV file: of ",", ";" and tab the one the header line holds most often
// outside quotes (German Outlook and Excel write ";"); a line with none of them is one column.
char CsvSeparator(const std::string& bytes, size_t start) {
  int commas = 0, semicolons = 0, tabs = 0;
  bool quoted = false;
  for (size_t i = start; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '"') quoted = !quoted;
    else if (quoted) continue;
    else if (c == '\r' || c == '\n') break;
    else if (c == ',') ++commas;
    else if (c == ';') ++semicolons;
    else if (c == '\t') ++tabs;
  }
  // A tie between semicolons and commas goes to the comma, a tie between semicolons and tabs to
  // the semicolon. A header with two semicolons and one comma gives ";", one with one of each
  // gives ",".
  if (semicolons > commas && semicolons >= tabs) return ';';
  if (tabs > commas && tabs > semicolons) return '\t';
  return ',';
}

// One record of a CSV file (RFC 4180): quoted fields may hold separators, line ends and
// doubled quotes; CR LF ends a record as one line end; a line with nothing on it is no record.
// The fields of row are reused from record to record, so a long file costs no allocations, and
// runs of plain characters are taken from the reader's buffer at once. False at the end.
bool ReadCsvRecord(platform::FileReader& in, char separator, std::vector<std::string>* row) {
  size_t field = 0;
  auto start = [&] {
    if (field == row->size()) row->emplace_back();
    else (*row)[field].clear();
  };
  start();
  bool quoted = false, any = false;
  for (;;) {
    const char* bytes = nullptr;
    size_t available = 0;
    if (!in.Span(&bytes, &available)) break;
    size_t plain = 0;
    if (quoted) {
      while (plain < available && bytes[plain] != '"') ++plain;
    } else {
      while (plain < available && bytes[plain] != '"' && bytes[plain] != separator && bytes[plain] != '\r' &&
             bytes[plain] != '\n')
        ++plain;
      if (plain) any = true;
    }
    if (plain) {
      (*row)[field].append(bytes, plain);
      in.Skip(plain);
      continue;
    }
    const int c = in.Get();
    if (quoted) {
      // c is a quote: a doubled one stands for itself, else the quoted part ends.
      if (in.Peek() == '"') {
        (*row)[field] += '"';
        in.Get();
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
      any = true;
    } else if (c == separator) {
      ++field;
      start();
      any = true;
    } else {  // a line end
      if (c == '\r' && in.Peek() == '\n') in.Get();
      if (any) break;
    }
  }
  if (!any) return false;
  row->resize(field + 1);
  return true;
}

// Opens a CSV source at its first record: past a UTF-8 byte-order mark.
int OpenCsv(const std::string& path, platform::FileReader& in) {
  if (int rc = in.Open(path)) return rc;
  in.SkipPrefix("\xEF\xBB\xBF");
  return 0;
}

// A CSV file's values as UTF-8: its bytes, or Windows-1252 converted.
void CsvValuesToUtf8(bool utf8, std::vector<std::string>* row) {
  if (utf8) return;
  for (std::string& v : *row)
    if (std::any_of(v.begin(), v.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
      v = base::Cp1252ToUtf8(v);
}

// Whether the bytes are a text at all: files of other kinds (a WordPerfect document, a PDF,
// an office or zip file) start with their own mark, and binary files are full of control
// bytes. A stray NUL inside a value is no reason to refuse a file; it is listed with the values.
bool LooksLikeText(const std::string& bytes) {
  // A file shorter than the mark compares as unequal, so short and empty files pass this loop.
  for (const char* mark : {"%PDF-", "\xFFWPC", "PK\x03\x04", "\xD0\xCF\x11\xE0", "{\\rtf"})
    if (bytes.compare(0, std::strlen(mark), mark) == 0) return false;
  // The first 64 KB stand for the whole file, which keeps the test quick on large ones.
  const size_t sample = std::min<size_t>(bytes.size(), 64 * 1024);
  size_t control = 0;
  for (size_t i = 0; i < sample; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    // Tab, line ends and form feed belong to text, and 0x1A is the end mark that DOS programs put
    // after it.
    if (c < 0x20 && c != '\t' && c != '\r' && c != '\n' && c != '\f' && c != 0x1A) ++control;
  }
  // One percent of the sample may be control bytes, but at least eight: a full sample of 65536
  // bytes allows 655, a file of 500 bytes allows 8 rather than 5.
  return control <= std::max<size_t>(8, sample / 100);
}

std::string NoSourceText(const std::string& path) {
  return "Die Datei ist weder Text noch eine dBase-Tabelle und kann nicht importiert werden: " + path;
}

bool Blank(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

// What tells a text from other files.
constexpr size_t kHeadBytes = 64 * 1024;

bool ReadHead(platform::FileReader& in, size_t n, std::string* head) {
  head->clear();
  for (int c; head->size() < n && (c = in.Get()) >= 0;) head->push_back(static_cast<char>(c));
  return in.error() == 0;
}

// The start of a delimited text up to the end of its second line, as AnalyseText reads it.
bool ReadFirstTwoLines(platform::FileReader& in, std::string* text) {
  text->clear();
  for (int line = 0; line < 2; ++line) {
    while (in.Peek() >= 0 && in.Peek() < 14) text->push_back(static_cast<char>(in.Get()));
    while (in.Peek() >= 0 && in.Peek() != '\r' && in.Peek() != '\n') text->push_back(static_cast<char>(in.Get()));
  }
  return in.error() == 0;
}

bool HoldsVcard(const std::string& path) {
  platform::FileReader in;
  if (in.Open(path) != 0) return false;
  std::string line;
  while (in.Line(&line)) {
    for (char& c : line) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (line.find("BEGIN:VCARD") != std::string::npos) return true;
  }
  return false;
}

// A CSV file's separator (from its first line), its character set (UTF-8 unless some line is
// not) and its header record (UTF-8).
bool ReadCsvHeader(const std::string& path, ImportSource* source, std::vector<std::string>* header) {
  platform::FileReader in;
  std::string line;
  if (in.Open(path) != 0) return false;
  source->utf8 = true;
  while (in.Line(&line))
    if (!IsUtf8(line)) {
      source->utf8 = false;
      break;
    }
  if (in.error() || OpenCsv(path, in) != 0) return false;
  std::string first;
  for (bool quoted = false; in.Peek() >= 0;) {
    const char c = static_cast<char>(in.Get());
    if (c == '"') quoted = !quoted;
    else if (!quoted && (c == '\r' || c == '\n')) break;
    first += c;
  }
  source->csvSeparator = CsvSeparator(first, 0);
  if (in.error() || OpenCsv(path, in) != 0) return false;
  header->clear();
  if (ReadCsvRecord(in, source->csvSeparator, header)) CsvValuesToUtf8(source->utf8, header);
  return in.error() == 0;
}

}  // namespace

// The position in this list plus one is the target number used everywhere else: 1 to 17 text
// fields, 18 the date, 19 Erinnern, 20 to 29 the groups, 30 to 32 Markieren, Geschaeft and Privat,
// 33 the memo. The tests in StoreOneRecord depend on this order.
std::vector<std::string> TargetNames(const CardLabels& labels) {
  std::vector<std::string> names(labels.fields.begin(), labels.fields.end());
  names.push_back(kFixedTargets[0]);
  for (const std::string& g : labels.groups) names.push_back(g);
  for (int i = 2; i < 6; ++i) names.push_back(kFixedTargets[i]);
  return names;
}

// ---- text layout ----

bool AnalyseText(const std::string& bytes, TextLayout* layout) {
  struct Counts {
    int commas = 0, semicolons = 0, quotes = 0;
  } lines[2];
  // The position carries over from the first line to the second, and bytes below 14 before a line
  // are skipped, so empty lines between the two do not matter.
  size_t pos = 0;
  for (Counts& c : lines) {
    while (pos < bytes.size() && static_cast<unsigned char>(bytes[pos]) < 14) ++pos;
    for (; pos < bytes.size() && bytes[pos] != '\r' && bytes[pos] != '\n'; ++pos) {
      if (bytes[pos] == ',') ++c.commas;
      else if (bytes[pos] == ';') ++c.semicolons;
      else if (bytes[pos] == '"') ++c.quotes;
    }
  }
  const Counts &a = lines[0], &b = lines[1];
  if (!(a.commas == b.commas || a.commas == b.semicolons || a.semicolons == b.commas ||
        a.semicolons == b.semicolons))
    return false;
  TextLayout l;
  // The second line counts because it holds values even when the first one is a header.
  l.fieldCount = 1 + std::max(b.commas, b.semicolons);
  // With every value in quotes there are two quotes per field. A line of three quoted values has 2
  // commas and 6 quotes, and 6 / 2 = 2 + 1 selects the quoted form. If no case fits, the separator
  // stays empty and the whole line is one field.
  if (b.quotes / 2 == b.commas + 1) l.valueSeparator = "\",\"";
  else if (b.semicolons > b.commas) l.valueSeparator = ";";
  else if (b.commas > b.semicolons) l.valueSeparator = ",";
  // A header shows itself by a different number of semicolons. Name;Ort;Telefon above three quoted
  // values gives 2 against 0, so there is a header, separated by ";". With equal counts the first
  // line is taken as values.
  l.header = a.semicolons != b.semicolons;
  if (l.header) l.headerSeparator = a.commas > a.semicolons ? "," : ";";
  *layout = l;
  return true;
}

bool FieldReader::Read(int j, int n, const std::string& separator, std::string* value) {
  value->clear();
  if (AtEnd()) return false;
  const bool quotedValues = separator == "\",\"";
  bool first = true;
  while (!AtEnd()) {
    const char c = static_cast<char>(Get());
    if (c == '\r' || c == '\n') {
      if (j == n) {
        // A CR LF pair ends the record as one line end.
        if (c == '\r' && Peek() == '\n') Get();
        break;
      }
      continue;  // the record goes on in the next line
    }
    if (!quotedValues) {
      if (separator.size() == 1 && c == separator[0]) break;
      *value += c;
    } else if (c == '"') {
      if (first && value->empty()) {
        first = false;
        continue;  // the opening quote
      }
      if (AtEnd()) break;
      const char d = static_cast<char>(Get());
      if (d == ',' || d == '\r' || d == '\n') {
        if (d == '\r' && Peek() == '\n') Get();
        break;
      }
      *value += c;
      *value += d;
    } else {
      *value += c;
    }
    first = false;
    if (static_cast<unsigned char>(c) < 14) break;
  }
  return true;
}

// ---- sources ----

bool LoadImportSource(const std::string& path, ImportSource::Kind kind, const CardLabels& labels,
                      ImportSource* source, std::string* message) {
  ImportSource s;
  s.path = path;
  using Kind = ImportSource::Kind;
  if (kind == Kind::kNone) {
    const std::string ext = LowerExtension(path);
    if (IsDBaseTable(path)) kind = Kind::kDBase;
    else if (ext == "vcf") kind = Kind::kVcard;
    else if (ext == "csv") kind = Kind::kCsv;
    else kind = Kind::kText;
  }
  s.kind = kind;
  if (kind == Kind::kDBase) {
    engine::QuietRun quiet;
    engine::DbfTable t;
    t.fileName = path;
    t.readOnly = true;
    engine::OpenDbf(t);
    if (quiet.failed()) {
      *message = CannotReadText(path) + " (" + base::Cp850ToUtf8(engine::TakeDbErrorText()) + ")";
      return false;
    }
    for (const auto& f : t.fields) {
      s.names.push_back(f.name);
      s.types.push_back(f.type);
    }
    engine::CloseDbf(t);
  } else {
    // The source is looked at in pieces, never read whole: its start tells a text from other
    // files; the rest is read line by line where a kind needs it.
    platform::FileReader in;
    std::string head;
    if (in.Open(path) != 0 || !ReadHead(in, kHeadBytes, &head)) {
      *message = CannotReadText(path);
      return false;
    }
    if (kind == Kind::kVcard) {
      s.names = TargetNames(labels);
      if (!LooksLikeText(head) || !HoldsVcard(path)) {
        *message = "Die Datei enthält keine vCard und kann nicht importiert werden: " + path;
        return false;
      }
    } else if (!LooksLikeText(head)) {
      *message = NoSourceText(path);
      return false;
    } else if (kind == Kind::kCsv) {
      std::vector<std::string> header;
      if (!ReadCsvHeader(path, &s, &header)) {
        *message = CannotReadText(path);
        return false;
      }
      if (header.empty()) {
        *message = CannotReadText(path) + " (keine Kopfzeile)";
        return false;
      }
      for (const std::string& name : header) s.names.push_back(base::Utf8ToCp1252(name));
    } else {
      std::string lines;
      if (in.Open(path) != 0 || !ReadFirstTwoLines(in, &lines) || !AnalyseText(lines, &s.layout)) {
        *message = CannotReadText(path);
        return false;
      }
      if (s.layout.header) {
        in.Open(path);
        FieldReader reader(in);
        for (int j = 1; j <= s.layout.fieldCount; ++j) {
          std::string name;
          reader.Read(j, s.layout.fieldCount, s.layout.headerSeparator, &name);
          s.names.push_back(TrimBlanks(name));
        }
      } else {
        for (int j = 1; j <= s.layout.fieldCount; ++j) s.names.push_back("Feld" + std::to_string(j));
      }
    }
  }
  if (s.names.size() > kMaxSourceFields) {
    *message = "Die Quelle hat mehr als " + std::to_string(kMaxSourceFields) + " Felder: " + path;
    return false;
  }
  *source = std::move(s);
  return true;
}

// ---- connections ----

namespace {

// Column names of the exports of Outlook (English and German), Google Contacts, Thunderbird and
// Apple, and the card field each feeds (Windows-1252, compared folded). Business before home:
// a card holds one address and its telephone 1 is the office's; the column not taken keeps its
// values in the memo.
struct KnownHeader {
  const char* name;
  int target;
};
// The display fields by name; the connection table numbers its first 18 targets the same way.
using enum cardfile::CardField;
const KnownHeader kKnownHeaders[] = {
    {"Company", kFieldFirm1}, {"Firma", kFieldFirm1}, {"Organization", kFieldFirm1}, {"Organisation", kFieldFirm1},
    {"Organization 1 - Name", kFieldFirm1}, {"Unternehmen", kFieldFirm1}, {"Company Name", kFieldFirm1},
    {"Department", kFieldDepartment}, {"Organization 1 - Department", kFieldDepartment},
    {"Business Street", kFieldStreet}, {"Stra\xDF" "e gesch\xE4" "ftlich", kFieldStreet},
    {"Work Address", kFieldStreet},
    {"Address 1 - Street", kFieldStreet}, {"Home Street", kFieldStreet}, {"Stra\xDF" "e privat", kFieldStreet},
    {"Home Address", kFieldStreet},
    {"Street", kFieldStreet}, {"Stra\xDF" "e", kFieldStreet},
    {"Business Postal Code", kFieldPostcode}, {"Postleitzahl gesch\xE4" "ftlich", kFieldPostcode},
    {"Work ZipCode", kFieldPostcode},
    {"Address 1 - Postal Code", kFieldPostcode}, {"Home Postal Code", kFieldPostcode},
    {"Postleitzahl privat", kFieldPostcode},
    {"Home ZipCode", kFieldPostcode}, {"Postal Code", kFieldPostcode}, {"Postleitzahl", kFieldPostcode},
    {"ZIP", kFieldPostcode},
    {"Business City", kFieldTown}, {"Ort gesch\xE4" "ftlich", kFieldTown}, {"Work City", kFieldTown},
    {"Address 1 - City", kFieldTown},
    {"Home City", kFieldTown}, {"Ort privat", kFieldTown}, {"City", kFieldTown}, {"Stadt", kFieldTown},
    {"Title", kFieldSalutation}, {"Name Prefix", kFieldSalutation}, {"Prefix", kFieldSalutation},
    {"Suffix", kFieldTitle}, {"Name Suffix", kFieldTitle},
    {"First Name", kFieldFirstName}, {"Given Name", kFieldFirstName},
    {"Last Name", kFieldSurname}, {"Nachname", kFieldSurname}, {"Family Name", kFieldSurname},
    {"Surname", kFieldSurname},
    {"Customer ID", kFieldCustomerNumber}, {"Kundennummer", kFieldCustomerNumber},
    {"Business Phone", kFieldPhone1}, {"Telefon gesch\xE4" "ftlich", kFieldPhone1}, {"Work Phone", kFieldPhone1},
    {"Phone 1 - Value", kFieldPhone1}, {"Phone", kFieldPhone1}, {"Telefon", kFieldPhone1},
    {"Business Fax", kFieldFax1}, {"Fax gesch\xE4" "ftlich", kFieldFax1}, {"Fax Number", kFieldFax1},
    {"Fax", kFieldFax1},
    {"Mobile Phone", kFieldCarPhone}, {"Mobiltelefon", kFieldCarPhone}, {"Mobile Number", kFieldCarPhone},
    {"Mobile", kFieldCarPhone}, {"Handy", kFieldCarPhone},
    {"Home Phone", kFieldPhone2}, {"Telefon privat", kFieldPhone2}, {"Phone 2 - Value", kFieldPhone2},
    {"Home Fax", kFieldFax2}, {"Fax privat", kFieldFax2},
    {"Birthday", kFieldBirthday}, {"Geburtstag", kFieldBirthday}, {"Geburtsdatum", kFieldBirthday},
    {"Notes", kTargetMemo}, {"Notizen", kTargetMemo}, {"Note", kTargetMemo}, {"Notiz", kTargetMemo},
};

}  // namespace


Connections ConnectByName(const ImportSource& source, const CardLabels& labels) {
  Connections c{};
  std::vector<std::string> targets = TargetNames(labels);
  auto matches = [&](const std::string& sourceName, int t) {
    std::string s = cardfile::Fold(sourceName);
    if (s.empty()) return false;
    // A dBase field name is the folded label cut to ten characters.
    const std::string target = cardfile::Fold(targets[t - 1]);
    if (s == target || (s.size() == 10 && target.compare(0, 10, s) == 0)) return true;
    // The card table's own field names (target t is the table's field t), and the short name
    // of the text export's name line.
    if (s == cardfile::Fold(cardfile::kCardFields[t - 1].name)) return true;
    return t == kTargetBusiness && s == "GESCH";
  };
  // Google writes the whole name as "Name" beside "Family Name": a column that holds only the
  // family name wins the card's name field.
  for (const char* family : {"Family Name", "Last Name", "Nachname", "Surname"})
    for (size_t m = 0; m < source.names.size() && !c[kFieldSurname - 1]; ++m)
      if (cardfile::Fold(source.names[m]) == cardfile::Fold(family)) c[kFieldSurname - 1] = static_cast<int>(m) + 1;
  for (int t = 1; t <= kImportTargets; ++t)
    for (size_t m = 0; m < source.names.size() && !c[t - 1]; ++m)
      if (matches(source.names[m], t)) {
        c[t - 1] = static_cast<int>(m) + 1;
        break;
      }
  // Then the headers other address books write, for the targets still free; the first name of
  // the table that the source has wins, and a column feeds one target only.
  for (const KnownHeader& h : kKnownHeaders) {
    if (c[h.target - 1]) continue;
    const std::string wanted = cardfile::Fold(h.name);
    for (size_t m = 0; m < source.names.size(); ++m) {
      const int column = static_cast<int>(m) + 1;
      if (cardfile::Fold(source.names[m]) != wanted) continue;
      if (std::find(c.begin(), c.end(), column) != c.end()) continue;
      c[h.target - 1] = column;
      break;
    }
  }
  return c;
}

bool ParseConnections(const std::string& map, const ImportSource& source, const CardLabels& labels,
                      Connections* connections, std::string* message) {
  Connections c{};
  std::vector<std::string> targets = TargetNames(labels);
  size_t start = 0;
  while (start <= map.size()) {
    size_t comma = map.find(',', start);
    std::string item = map.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    start = comma == std::string::npos ? map.size() + 1 : comma + 1;
    if (TrimBlanks(item).empty()) continue;
    size_t arrow = item.find("->");
    if (arrow == std::string::npos) {
      *message = "Verbindung ohne \"->\": " + base::Cp1252ToUtf8(item);
      return false;
    }
    std::string from = TrimBlanks(item.substr(0, arrow)), to = TrimBlanks(item.substr(arrow + 2));
    int m = 0, t = 0;
    for (size_t i = 0; i < source.names.size() && !m; ++i)
      if (cardfile::Fold(source.names[i]) == cardfile::Fold(from) && TrimBlanks(source.names[i]) == from)
        m = static_cast<int>(i) + 1;
    for (size_t i = 0; i < source.names.size() && !m; ++i)
      if (cardfile::Fold(source.names[i]) == cardfile::Fold(from)) m = static_cast<int>(i) + 1;
    for (int i = 1; i <= kImportTargets && !t; ++i)
      if (to == std::to_string(i) || TrimBlanks(targets[i - 1]) == to) t = i;
    for (int i = 1; i <= kImportTargets && !t; ++i)
      if (!cardfile::Fold(to).empty() && cardfile::Fold(targets[i - 1]) == cardfile::Fold(to)) t = i;
    if (!m) {
      *message = "Kein Quellfeld dieses Namens: " + base::Cp1252ToUtf8(from);
      return false;
    }
    if (!t) {
      *message = "Kein Zielfeld dieses Namens: " + base::Cp1252ToUtf8(to);
      return false;
    }
    if (c[t - 1]) {
      *message = "Zielfeld doppelt verbunden: " + base::Cp1252ToUtf8(to);
      return false;
    }
    c[t - 1] = m;
  }
  *connections = c;
  return true;
}

// ---- storing ----

std::string CardText(const std::string& utf8, std::string* foreign) {
  foreign->clear();
  // Plain ASCII is the same in both character sets.
  if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return utf8;
  std::string text;
  if (!base::Utf8ToCp1252Exactly(utf8, &text)) *foreign = utf8;
  return text;
}

namespace {

void AppendMemoLine(std::string& memo, const std::string& line) {
  if (!memo.empty()) memo += "\r\n";
  memo += line;
}

// A NUL byte ends a text in every reader of the card file: it is dropped and noted.
std::string WithoutNul(std::string v, int target, ImportedCard& out) {
  if (v.find('\0') == std::string::npos) return v;
  // The note gets the value with its NUL still inside, so it has to be made before the erasing.
  out.changed.push_back({target, v, Misfit::kNul, {}});
  v.erase(std::remove(v.begin(), v.end(), '\0'), v.end());
  return v;
}

// The memo's last check, once every line is in.
void FitMemo(ImportedCard& card) {
  if (card.memo.size() <= kMemoCapacity) return;
  card.changed.push_back({kTargetMemo, card.memo, Misfit::kMemoTooLong, {}});
  card.memo.resize(kMemoCapacity);
}

}  // namespace

void KeepUnconnected(ImportedCard& card, const std::string& column, const std::string& value,
                     const std::string& foreign) {
  if (Blank(value)) return;
  std::string v = WithoutNul(TrimBlanks(value), kTargetMemo, card);
  card.changed.push_back({0, v, Misfit::kUnconnected, TrimBlanks(column)});
  if (!foreign.empty()) card.changed.push_back({kTargetMemo, foreign, Misfit::kCharacter, {}});
  AppendMemoLine(card.memo, TrimBlanks(column) + ": " + v);
  FitMemo(card);
}

ImportedCard StoreOneRecord(const std::vector<std::string>& values, const std::vector<char>& types,
                            const Connections& connections, bool oem, const std::vector<std::string>& foreign) {
  ImportedCard out;
  cardfile::CardRecord& card = out.card;
  std::memset(&card, 0, sizeof card);
  for (int f = cardfile::kFieldFirm1; f < cardfile::kFieldBirthday; ++f) card.SetDisplayField(f, "");
  card.DATUM = engine::BlankDisplayDate();
  for (int t = 1; t <= kImportTargets; ++t) {
    int m = connections[t - 1];
    if (m < 1 || m > static_cast<int>(values.size())) continue;
    // The value as given, copied only where it must change.
    const std::string* given = &values[m - 1];
    std::string changedValue;
    if (oem) given = &(changedValue = base::Cp850ToCp1252(*given));
    if (static_cast<size_t>(m) <= foreign.size() && !foreign[m - 1].empty())
      out.changed.push_back({t, foreign[m - 1], Misfit::kCharacter, {}});
    if (given->find('\0') != std::string::npos) given = &(changedValue = WithoutNul(*given, t, out));
    const std::string& v = *given;
    if (t < cardfile::kFieldBirthday) {
      const size_t width = cardfile::kCardFields[t - 1].length;
      // Blanks after the text (a dBase field's padding) are no loss.
      if (v.size() > width && v.find_last_not_of(' ') >= width) out.changed.push_back({t, v, Misfit::kTooLong, {}});
      card.SetDisplayField(t, std::string_view(v).substr(0, width));
    } else if (t == cardfile::kFieldBirthday) {
      // A date is read as people write it and held with its four-digit year, so the century
      // it came with is the one stored. A dBase date field holds the stored form itself.
      const std::string given = TrimBlanks(v);
      std::string stored;
      const bool dbaseDate = static_cast<size_t>(m) <= types.size() && types[m - 1] == 'D';
      // The empty date ("  .  .  ", as the exports write it) holds no digit: nothing is lost.
      if (given.find_first_not_of(" ./-") == std::string::npos) continue;
      if (dbaseDate ? engine::IsStoredDate(given) && (stored = given, true) : engine::ReadWrittenDate(given, &stored))
        card.DATUM = LongDisplayDate(stored);
      else
        out.changed.push_back({t, v, Misfit::kNoDate, {}});
    } else if (t <= kTargetBusiness) {
      char c = v.empty() ? ' ' : v[0];
      // "T" is what the text and dBase exports write for yes.
      const bool yes = c == 'J' || c == 'j' || c == 'Y' || c == 'y' || c == 'T' || c == 't';
      if (t == kTargetReminder) card.Erinnern = yes;
      else if (t < kTargetMarked) card.SetGroup(t - kTargetFirstGroup + 1, yes);
      else if (t == kTargetMarked) card.Markieren = yes;
      else card.Geschaeft = yes;
    } else if (t == kTargetPrivate) {
      std::string s = TrimBlanks(v);
      char* end = nullptr;
      errno = 0;
      long long n = std::strtoll(s.c_str(), &end, 10);
      // A number beyond 32 bits would come out as another number: it stores 0 like any text.
      bool number = !s.empty() && *end == 0 && errno == 0 && n >= INT32_MIN && n <= INT32_MAX;
      card.Privat = number ? static_cast<int32_t>(n) : 0;
      if (!number && !s.empty()) out.changed.push_back({t, v, Misfit::kNotANumber, {}});
    } else {
      out.memo = TrimBlanks(v);
    }
  }
  FitMemo(out);
  return out;
}

MisfitList::MisfitList(const CardLabels& labels, size_t maxLines) : targets_(TargetNames(labels)), maxLines_(maxLines) {}

void MisfitList::Add(const ImportedCard& card) {
  ++cards_;
  for (const ChangedValue& c : card.changed) {
    if (c.reason == Misfit::kUnconnected) {
      if (std::find(columns_.begin(), columns_.end(), c.column) == columns_.end()) columns_.push_back(c.column);
      continue;
    }
    // Only the lines that can be shown are written out; the rest are counted.
    if (valueLines_++ >= maxLines_) continue;
    std::string value = c.reason == Misfit::kNul ? c.value : TrimBlanks(c.value);
    std::replace(value.begin(), value.end(), '\0', ' ');
    // Names and values are Windows-1252 like the card (a foreign character's value is UTF-8
    // already); the message is UTF-8.
    if (c.reason != Misfit::kCharacter) {
      if (value.size() > 60) value = value.substr(0, 57) + "...";
      value = base::Cp1252ToUtf8(value);
    } else if (value.size() > 60) {
      size_t cut = 57;
      while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
      value = value.substr(0, cut) + "...";
    }
    std::string line = "Datensatz " + std::to_string(cards_) + ", " +
                       base::Cp1252ToUtf8(TrimBlanks(targets_[static_cast<size_t>(c.target - 1)])) + ": \"" +
                       value + "\" ";
    switch (c.reason) {
      case Misfit::kTooLong:
        line += "ist länger als " + std::to_string(cardfile::kCardFields[c.target - 1].length) +
                " Zeichen und wird gekürzt";
        break;
      case Misfit::kNoDate: line += "ist kein gültiges Datum; das Datum bleibt leer"; break;
      case Misfit::kNotANumber: line += "ist keine ganze Zahl; gespeichert wird 0"; break;
      case Misfit::kCharacter:
        line += "enthält Zeichen, die die Kartei nicht aufnehmen kann; sie werden zu \"?\"";
        break;
      case Misfit::kNul: line += "enthält ein NUL-Zeichen; es wird weggelassen"; break;
      case Misfit::kMemoTooLong:
        line += "ist länger als " + std::to_string(kMemoCapacity) + " Zeichen und wird gekürzt";
        break;
      case Misfit::kUnconnected: break;
    }
    lines_.push_back(std::move(line));
  }
}

std::string MisfitList::Text() const {
  std::string text;
  size_t shown = 0;
  auto add = [&](const std::string& line) {
    if (shown == maxLines_) return;
    text += (shown ? "\r" : "") + line;
    ++shown;
  };
  // Columns connected to nothing first, once each.
  for (const std::string& column : columns_)
    add("Spalte \"" + base::Cp1252ToUtf8(column) +
        "\" ist mit keinem Kartenfeld verbunden; ihre Werte kommen als Zeilen in die Notiz");
  for (const std::string& line : lines_) add(line);
  if (const size_t more = columns_.size() + valueLines_ - shown) text += "\r... und " + std::to_string(more) + " weitere";
  return text;
}

std::string ChangedValuesText(const std::vector<ImportedCard>& cards, const CardLabels& labels, size_t maxLines) {
  MisfitList list(labels, maxLines);
  for (const ImportedCard& card : cards) list.Add(card);
  return list.Text();
}

namespace {

// One source record into a card, with every column that feeds no target kept in the memo.
// A record whose values are all blank is no card.
bool TakeRecord(const ImportSource& source, const Connections& connections, bool oem,
                const std::vector<std::string>& values, const std::vector<std::string>& foreign, ImportedCard* card) {
  if (std::all_of(values.begin(), values.end(), Blank)) return false;
  *card = StoreOneRecord(values, source.types, connections, oem, foreign);
  std::vector<bool> connected(values.size());
  for (int m : connections)
    if (m >= 1 && static_cast<size_t>(m) <= values.size()) connected[static_cast<size_t>(m) - 1] = true;
  for (size_t m = 0; m < values.size(); ++m) {
    if (connected[m]) continue;
    const std::string column = m < source.names.size() ? source.names[m] : "Feld" + std::to_string(m + 1);
    KeepUnconnected(*card, column, oem ? base::Cp850ToCp1252(values[m]) : values[m],
                    m < foreign.size() ? foreign[m] : std::string());
  }
  return true;
}

// UTF-8 values into the card's Windows-1252, each character it cannot hold noted.
void ToCardTexts(const std::vector<std::string>& utf8, std::vector<std::string>* values,
                 std::vector<std::string>* foreign) {
  values->resize(utf8.size());
  foreign->resize(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) (*values)[i] = CardText(utf8[i], &(*foreign)[i]);
}

}  // namespace

// What a reader holds while it goes through its source: the open file (or table), and the
// values of the record at hand, reused from record to record.
struct ImportReader::State {
  explicit State(const ImportPlan& p) : plan(p) {}
  const ImportPlan& plan;
  std::string failure;
  bool started = false, done = false;
  platform::FileReader file;
  std::unique_ptr<FieldReader> fields;
  std::vector<std::string> raw, values, foreign;
  // dBase sources
  engine::DbfTable table;
  std::unique_ptr<engine::MemoFile> memo;
  std::string memoText;
  int32_t record = 0;
  // vCard sources
  VcardSplitter vcards;
  std::string line;

  ~State() {
    if (memo) engine::CloseMemo(memo);
    if (table.state != engine::DbfState::Closed) engine::CloseDbf(table);
  }

  bool Fail(std::string text) {
    failure = std::move(text);
    done = true;
    return false;
  }
  bool Start();
  bool Next(ImportedCard* card);
  bool NextDBase(ImportedCard* card);
};

bool ImportReader::State::Start() {
  using Kind = ImportSource::Kind;
  const ImportSource& source = plan.source;
  started = true;
  if (source.kind == Kind::kDBase) {
    // A failure of the source is told as the reader's own; the engine's state stays as it was.
    engine::QuietRun quiet(engine::QuietRun::Outer::kRestore);
    table.fileName = source.path;
    table.readOnly = true;
    engine::OpenDbf(table);
    if (!quiet.failed() && table.hasMemo) memo = engine::OpenMemo(engine::MemoFileName(source.path), true);
    if (quiet.failed())
      return Fail(CannotReadText(source.path) + " (" + base::Cp850ToUtf8(engine::TakeDbErrorText()) + ")");
    values.resize(table.fields.size());
    memoText.assign(65535, '\0');
    return true;
  }
  const int rc = source.kind == Kind::kCsv ? OpenCsv(source.path, file) : file.Open(source.path);
  if (rc != 0) return Fail(CannotReadText(source.path));
  if (source.kind == Kind::kCsv) {
    // The header record names the columns; the cards come after it.
    ReadCsvRecord(file, source.csvSeparator, &raw);
  } else if (source.kind == Kind::kText) {
    const TextLayout& l = source.layout;
    fields = std::make_unique<FieldReader>(file);
    std::string value;
    if (l.header)
      for (int j = 1; j <= l.fieldCount; ++j) fields->Read(j, l.fieldCount, l.headerSeparator, &value);
    values.assign(static_cast<size_t>(l.fieldCount), " ");
  }
  return file.error() == 0 || Fail(CannotReadText(source.path));
}

bool ImportReader::State::NextDBase(ImportedCard* card) {
  const ImportSource& source = plan.source;
  engine::QuietRun quiet(engine::QuietRun::Outer::kRestore);
  while (record < table.recordCount) {
    const int32_t k = ++record;
    engine::GetDbfRecord(table, k);
    if (quiet.failed()) break;
    for (size_t i = 0; i < table.fields.size(); ++i) {
      const auto& f = table.fields[i];
      values[i].assign(reinterpret_cast<const char*>(table.record.data()) + f.offset, f.length);
      // A memo field gives its text, not its block number.
      if (f.type == 'M') {
        long block = std::strtol(values[i].c_str(), nullptr, 10);
        values[i].clear();
        if (block > 0 && memo) {
          engine::ReadMemoFrom(*memo, static_cast<int32_t>(block), memoText.data(),
                               static_cast<uint16_t>(memoText.size()), 0, k);
          values[i] = memoText.c_str();
          if (values[i].size() >= 2 && values[i].compare(values[i].size() - 2, 2, "\r\n") == 0)
            values[i].resize(values[i].size() - 2);
        }
      }
    }
    if (quiet.failed()) break;
    if (TakeRecord(source, plan.connections, plan.oem, values, {}, card)) return true;
  }
  if (quiet.failed())
    return Fail(CannotReadText(source.path) + " (" + base::Cp850ToUtf8(engine::TakeDbErrorText()) + ")");
  done = true;
  return false;
}

bool ImportReader::State::Next(ImportedCard* card) {
  using Kind = ImportSource::Kind;
  if (done || (!started && !Start())) return false;
  const ImportSource& source = plan.source;
  bool got = false;
  switch (source.kind) {
    case Kind::kDBase: return NextDBase(card);
    case Kind::kCsv:
      while (!got && ReadCsvRecord(file, source.csvSeparator, &raw)) {
        CsvValuesToUtf8(source.utf8, &raw);
        ToCardTexts(raw, &values, &foreign);
        got = TakeRecord(source, plan.connections, plan.oem, values, foreign, card);
      }
      break;
    case Kind::kVcard:
      while (!got && file.Line(&line)) {
        if (!vcards.Add(line)) continue;
        for (const VcardValues& v : ReadVcards(vcards.Take(), plan.labels)) {
          ToCardTexts(v.values, &values, &foreign);
          if (!TakeRecord(source, plan.connections, plan.oem, values, foreign, card)) continue;
          got = true;
          // What a vCard holds beyond the card's fields goes into the memo, labelled.
          for (const auto& [label, value] : v.extras) {
            std::string unfit;
            std::string text = CardText(value, &unfit);
            KeepUnconnected(*card, base::Utf8ToCp1252(label), text, unfit);
          }
        }
      }
      break;
    case Kind::kText: {
      const int n = source.layout.fieldCount;
      std::string value;
      while (!got && !fields->AtEnd()) {
        bool any = false;
        for (int j = 1; j <= n; ++j) {
          if (!fields->Read(j, n, source.layout.valueSeparator, &value)) break;
          if (!value.empty()) any = true;
          values[static_cast<size_t>(j - 1)] = value.empty() ? " " : value;
        }
        if (any) got = TakeRecord(source, plan.connections, plan.oem, values, {}, card);
      }
      break;
    }
    case Kind::kNone: return Fail(CannotReadText(source.path));
  }
  if (file.error()) return Fail(CannotReadText(source.path));
  if (!got) done = true;
  return got;
}

ImportReader::ImportReader(const ImportPlan& plan) : state_(std::make_unique<State>(plan)) {}
ImportReader::~ImportReader() = default;
bool ImportReader::Next(ImportedCard* card) { return state_->Next(card); }
std::string ImportReader::failure() const { return state_->failure; }

ImportCheck CheckImport(const ImportPlan& plan, size_t maxLines) {
  ImportCheck check;
  MisfitList list(plan.labels, maxLines);
  ImportReader reader(plan);
  ImportedCard card;
  while (reader.Next(&card)) list.Add(card);
  check.message = reader.failure();
  check.ok = check.message.empty();
  check.cards = list.cards();
  check.changed = list.Text();
  return check;
}

bool ReadImportCards(const ImportSource& source, const Connections& connections, bool oem,
                     const CardLabels& labels, std::vector<ImportedCard>* cards, std::string* message) {
  cards->clear();
  ImportPlan plan{source, connections, oem, labels};
  ImportReader reader(plan);
  ImportedCard card;
  while (reader.Next(&card)) cards->push_back(std::move(card));
  if (reader.failure().empty()) return true;
  *message = reader.failure();
  cards->clear();
  return false;
}

// ---- appending ----

namespace {

// What the card file was before the import, so that a failure can put it back.
struct TableMark {
  int32_t records = 0;
  uint64_t tableSize = 0;
  uint64_t memoSize = 0;
  std::string memoHeader;
};

bool ReadPart(const std::string& path, uint64_t* size, std::string* head, size_t headBytes) {
  std::unique_ptr<base::os::File> f;
  if (base::os::CurrentEnv()->Open(path, base::os::OpenMode::kReadWrite, &f) != base::os::kOk) return false;
  bool ok = f->Size(size) == base::os::kOk;
  if (ok && head) {
    head->assign(std::min<uint64_t>(headBytes, *size), '\0');
    size_t got = 0;
    ok = f->ReadAt(0, head->data(), head->size(), &got) == base::os::kOk && got == head->size();
  }
  f->Close();
  return ok;
}

// Cuts the table back to its former records (count in the header, the end mark after them) and
// the memo file to its former length and header; then the indexes are built from the table.
bool Restore(const std::string& tablePath, const std::string& memoPath, const TableMark& mark,
             const std::vector<int>& slots, uint16_t headerLength, uint16_t recordLength) {
  auto* env = base::os::CurrentEnv();
  std::unique_ptr<base::os::File> f;
  if (env->Open(tablePath, base::os::OpenMode::kReadWrite, &f) != base::os::kOk) return false;
  uint8_t count[4];
  for (int i = 0; i < 4; ++i) count[i] = static_cast<uint8_t>(static_cast<uint32_t>(mark.records) >> (8 * i));
  const uint64_t end = headerLength + static_cast<uint64_t>(recordLength) * static_cast<uint64_t>(mark.records);
  const char eof = 0x1A;
  bool ok = f->WriteAt(4, count, 4) == 0 && f->WriteAt(end, &eof, 1) == 0 && f->Truncate(end + 1) == 0 &&
            f->Sync() == 0;
  f->Close();
  if (!memoPath.empty() && env->Open(memoPath, base::os::OpenMode::kReadWrite, &f) == base::os::kOk) {
    ok = f->WriteAt(0, mark.memoHeader.data(), mark.memoHeader.size()) == 0 && f->Truncate(mark.memoSize) == 0 &&
         f->Sync() == 0 && ok;
    f->Close();
  }
  return cardfile::BuildCardFileIndexes(tablePath, slots, false) && ok;
}

}  // namespace

ImportResult AppendCards(const std::string& cardTablePath, const std::vector<int>& indexSlots, CardSource& cards,
                         const std::function<bool(long)>& progress) {
  ImportResult result;
  const std::string memoPath = cardfile::CompanionPath(cardTablePath, cardfile::kCardMemoSuffix);
  TableMark mark;
  ReadPart(memoPath, &mark.memoSize, &mark.memoHeader, 512);

  const int saved = engine::CurrentArea();
  engine::QuietRun quiet;
  engine::Select(0);
  const int area = engine::CurrentArea();
  engine::Use(engine::TableSpec(cardTablePath), &cardfile::CardImage, sizeof cardfile::CardImage);
  for (int slot : indexSlots) {
    if (quiet.failed()) break;
    engine::Set_Index_To(slot, engine::IndexName{cardfile::CardIndexPath(cardTablePath, slot)},
                         cardfile::CardKeyRoutine(slot));
  }
  if (quiet.failed()) {
    result.code = engine::DbErrorCode;
    result.message = base::Cp850ToUtf8(engine::TakeDbErrorText());
    engine::Select(area);
    engine::Use("", nullptr, 0);
    engine::Select(saved);
    return result;
  }
  // Nothing of the import counts until all of it is in: a killed process leaves the card file
  // as it was (the next opening cuts it back).
  if (!engine::BeginAppendRun()) {
    result.code = engine::DbErrorCode;
    result.message = base::Cp850ToUtf8(engine::TakeDbErrorText());
    engine::Select(area);
    engine::Use("", nullptr, 0);
    engine::Select(saved);
    return result;
  }
  engine::WorkArea* wa = engine::CurrentWorkArea();
  mark.records = engine::RecCount();
  const uint16_t headerLength = wa->table.headerLength, recordLength = wa->table.recordLength;
  ImportedCard c;
  while (!quiet.failed() && cards.Next(&c)) {
    engine::ClearRecord();
    cardfile::CardImage = c.card;
    cardfile::CardImage.Memo = 0;
    if (!c.memo.empty()) cardfile::CardImage.Memo = engine::WriteMemo(c.memo.c_str(), 0);
    if (quiet.failed()) break;
    engine::Append();
    if (quiet.failed()) break;
    ++result.appended;
    if (progress && result.appended % 1000 == 0 && !progress(result.appended)) {
      result.cancelled = true;
      break;
    }
  }
  // A source that fails half way stores nothing of it.
  const std::string sourceFailure = quiet.failed() ? std::string() : cards.failure();
  if (!quiet.failed() && !result.cancelled && sourceFailure.empty()) engine::EndAppendRun();
  const bool failed = quiet.failed() || result.cancelled || !sourceFailure.empty();
  if (quiet.failed()) {
    result.code = engine::DbErrorCode;
    result.message = base::Cp850ToUtf8(engine::TakeDbErrorText());
  }
  else if (!sourceFailure.empty()) result.message = sourceFailure;
  engine::Select(area);
  engine::Use("", nullptr, 0);
  engine::Select(saved);
  if (failed) {
    engine::EngineRun restoring;
    bool restored = Restore(cardTablePath, memoPath, mark, indexSlots, headerLength, recordLength);
    if (restored) engine::AbandonAppendRun(cardTablePath);
    if (!restored && result.message.empty()) result.message = "Die Kartei konnte nicht zurückgesetzt werden.";
    result.appended = 0;
    return result;
  }
  result.ok = true;
  return result;
}

namespace {

class CardList : public CardSource {
 public:
  explicit CardList(const std::vector<ImportedCard>& cards) : cards_(cards) {}
  bool Next(ImportedCard* card) override {
    if (next_ == cards_.size()) return false;
    *card = cards_[next_++];
    return true;
  }

 private:
  const std::vector<ImportedCard>& cards_;
  size_t next_ = 0;
};

// The source's cards as the first pass saw them: a card that would now be changed means the
// source was changed in between, and nothing of it is stored unasked.
class CheckedCards : public CardSource {
 public:
  CheckedCards(const ImportPlan& plan, bool changesAccepted) : reader_(plan), accepted_(changesAccepted) {}
  bool Next(ImportedCard* card) override {
    if (!reader_.Next(card)) return false;
    if (accepted_ || card->changed.empty()) return true;
    failure_ = "Die Quelle wurde seit der Prüfung geändert; bitte den Import neu beginnen.";
    return false;
  }
  std::string failure() const override { return failure_.empty() ? reader_.failure() : failure_; }

 private:
  ImportReader reader_;
  bool accepted_;
  std::string failure_;
};

}  // namespace

ImportResult AppendCards(const std::string& cardTablePath, const std::vector<int>& indexSlots,
                         const std::vector<ImportedCard>& cards, const std::function<bool(long)>& progress) {
  CardList list(cards);
  return AppendCards(cardTablePath, indexSlots, list, progress);
}

ImportResult ImportCards(const std::string& cardTablePath, const std::vector<int>& indexSlots, const ImportPlan& plan,
                         bool changesAccepted, const std::function<bool(long)>& progress) {
  CheckedCards cards(plan, changesAccepted);
  return AppendCards(cardTablePath, indexSlots, cards, progress);
}

std::vector<std::string> TargetNamesUtf8(const CardLabels& labels) {
  std::vector<std::string> out;
  for (const std::string& t : TargetNames(labels)) out.push_back(base::Cp1252ToUtf8(t));
  return out;
}

std::vector<std::string> ImportSource::NamesUtf8() const {
  std::vector<std::string> out;
  for (const std::string& n : names) out.push_back(base::Cp1252ToUtf8(n));
  return out;
}

}  // namespace exchange
