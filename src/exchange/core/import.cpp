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

const char* const kFixedTargets[] = {"Erinnern", nullptr, "Markieren", "Geschaeft", "Privat", "Memo"};

std::string CannotReadText(const std::string& path) {
  return "Die angegebene Datei kann nicht importiert werden: " + path;
}

std::string TrimBlanks(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\n')) s.pop_back();
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

std::string TrimTrailingBlanks(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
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
  engine::OpenDbf(t);
  bool ok = !quiet.failed();
  if (t.state != engine::DbfState::Closed) engine::CloseDbf(t);
  return ok;
}

bool IsUtf8(const std::string& s) {
  size_t i = 0;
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
  if (semicolons > commas && semicolons >= tabs) return ';';
  if (tabs > commas && tabs > semicolons) return '\t';
  return ',';
}

// RFC 4180 with the separator of the header line: quoted fields may hold separators, line ends
// and doubled quotes. A UTF-8 byte-order mark is skipped; a file that is not UTF-8 is read as
// Windows-1252. Every record as its fields (UTF-8).
std::vector<std::vector<std::string>> ReadCsv(const std::string& raw) {
  size_t i = 0;
  if (raw.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;
  std::string converted;
  if (!IsUtf8(raw)) converted = base::Cp1252ToUtf8(std::string_view(raw).substr(i)), i = 0;
  const std::string& bytes = converted.empty() ? raw : converted;
  const char separator = CsvSeparator(bytes, i);
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row(1);
  bool quoted = false, any = false;
  for (; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (quoted) {
      if (c == '"' && i + 1 < bytes.size() && bytes[i + 1] == '"') {
        row.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        row.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
      any = true;
    } else if (c == separator) {
      row.emplace_back();
      any = true;
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      if (any || !row.back().empty()) rows.push_back(row);
      row.assign(1, "");
      any = false;
    } else {
      row.back() += c;
      any = true;
    }
  }
  if (any || !row.back().empty()) rows.push_back(row);
  return rows;
}

// Whether the bytes are a text at all: files of other kinds (a WordPerfect document, a PDF,
// an office or zip file) start with their own mark, and binary files are full of control
// bytes. A stray NUL inside a value is no reason to refuse a file; it is listed with the values.
bool LooksLikeText(const std::string& bytes) {
  for (const char* mark : {"%PDF-", "\xFFWPC", "PK\x03\x04", "\xD0\xCF\x11\xE0", "{\\rtf"})
    if (bytes.compare(0, std::strlen(mark), mark) == 0) return false;
  const size_t sample = std::min<size_t>(bytes.size(), 64 * 1024);
  size_t control = 0;
  for (size_t i = 0; i < sample; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x20 && c != '\t' && c != '\r' && c != '\n' && c != '\f' && c != 0x1A) ++control;
  }
  return control <= std::max<size_t>(8, sample / 100);
}

std::string NoSourceText(const std::string& path) {
  return "Die Datei ist weder Text noch eine dBase-Tabelle und kann nicht importiert werden: " + path;
}

bool Blank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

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
  l.fieldCount = 1 + std::max(b.commas, b.semicolons);
  if (b.quotes / 2 == b.commas + 1) l.valueSeparator = "\",\"";
  else if (b.semicolons > b.commas) l.valueSeparator = ";";
  else if (b.commas > b.semicolons) l.valueSeparator = ",";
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
    char c = bytes_[pos_++];
    if (c == '\r' || c == '\n') {
      if (j == n) {
        // A CR LF pair ends the record as one line end.
        if (c == '\r' && pos_ < bytes_.size() && bytes_[pos_] == '\n') ++pos_;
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
      char d = bytes_[pos_++];
      if (d == ',' || d == '\r' || d == '\n') {
        if (d == '\r' && pos_ < bytes_.size() && bytes_[pos_] == '\n') ++pos_;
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
  } else if (kind == Kind::kVcard) {
    s.names = TargetNames(labels);
    std::string bytes;
    if (platform::ReadFileBytes(path, &bytes) != 0) {
      *message = CannotReadText(path);
      return false;
    }
    std::string upper = bytes;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!LooksLikeText(bytes) || upper.find("BEGIN:VCARD") == std::string::npos) {
      *message = "Die Datei enthält keine vCard und kann nicht importiert werden: " + path;
      return false;
    }
  } else {
    std::string bytes;
    if (platform::ReadFileBytes(path, &bytes) != 0) {
      *message = CannotReadText(path);
      return false;
    }
    if (!LooksLikeText(bytes)) {
      *message = NoSourceText(path);
      return false;
    }
    if (kind == Kind::kCsv) {
      auto rows = ReadCsv(bytes);
      if (rows.empty()) {
        *message = CannotReadText(path) + " (keine Kopfzeile)";
        return false;
      }
      for (const std::string& name : rows[0]) s.names.push_back(base::Utf8ToCp1252(name));
    } else {
      if (!AnalyseText(bytes, &s.layout)) {
        *message = CannotReadText(path);
        return false;
      }
      if (s.layout.header) {
        FieldReader reader(bytes);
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
  std::string text = base::Utf8ToCp1252(utf8);
  if (base::Cp1252ToUtf8(text) != utf8) *foreign = utf8;
  else foreign->clear();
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
    std::string v = values[m - 1];
    if (oem) v = base::Cp850ToCp1252(v);
    if (static_cast<size_t>(m) <= foreign.size() && !foreign[m - 1].empty())
      out.changed.push_back({t, foreign[m - 1], Misfit::kCharacter, {}});
    v = WithoutNul(v, t, out);
    if (t < cardfile::kFieldBirthday) {
      const size_t width = cardfile::kCardFields[t - 1].length;
      // Blanks after the text (a dBase field's padding) are no loss.
      if (TrimTrailingBlanks(v).size() > width) out.changed.push_back({t, v, Misfit::kTooLong, {}});
      card.SetDisplayField(t, v.substr(0, width));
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
      bool yes = std::strchr("JjYyTt", c) != nullptr && c != 0;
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

std::string ChangedValuesText(const std::vector<ImportedCard>& cards, const CardLabels& labels, size_t maxLines) {
  const std::vector<std::string> targets = TargetNames(labels);
  std::string text;
  size_t lines = 0, more = 0;
  auto add = [&](const std::string& line) {
    if (lines == maxLines) {
      ++more;
      return;
    }
    text += (lines ? "\r" : "") + line;
    ++lines;
  };
  // Columns connected to nothing, once each, in the order they are first met.
  std::vector<std::string> columns;
  for (const ImportedCard& card : cards)
    for (const ChangedValue& c : card.changed)
      if (c.reason == Misfit::kUnconnected && std::find(columns.begin(), columns.end(), c.column) == columns.end()) {
        columns.push_back(c.column);
        add("Spalte \"" + base::Cp1252ToUtf8(c.column) +
            "\" ist mit keinem Kartenfeld verbunden; ihre Werte kommen als Zeilen in die Notiz");
      }
  for (size_t r = 0; r < cards.size(); ++r)
    for (const ChangedValue& c : cards[r].changed) {
      if (c.reason == Misfit::kUnconnected) continue;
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
      std::string line = "Datensatz " + std::to_string(r + 1) + ", " +
                         base::Cp1252ToUtf8(TrimBlanks(targets[static_cast<size_t>(c.target - 1)])) + ": \"" +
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
      add(line);
    }
  if (more) text += "\r... und " + std::to_string(more) + " weitere";
  return text;
}

namespace {

// One source record into a card, with every column that feeds no target kept in the memo.
// A record whose values are all blank is no card.
void TakeRecord(const ImportSource& source, const Connections& connections, bool oem,
                const std::vector<std::string>& values, const std::vector<std::string>& foreign,
                std::vector<ImportedCard>* cards) {
  if (std::all_of(values.begin(), values.end(), Blank)) return;
  ImportedCard card = StoreOneRecord(values, source.types, connections, oem, foreign);
  for (size_t m = 0; m < values.size(); ++m) {
    if (std::find(connections.begin(), connections.end(), static_cast<int>(m) + 1) != connections.end()) continue;
    const std::string column = m < source.names.size() ? source.names[m] : "Feld" + std::to_string(m + 1);
    KeepUnconnected(card, column, oem ? base::Cp850ToCp1252(values[m]) : values[m],
                    m < foreign.size() ? foreign[m] : std::string());
  }
  cards->push_back(std::move(card));
}

}  // namespace

bool ReadImportCards(const ImportSource& source, const Connections& connections, bool oem,
                     const CardLabels& labels, std::vector<ImportedCard>* cards, std::string* message) {
  using Kind = ImportSource::Kind;
  cards->clear();
  if (source.kind == Kind::kDBase) {
    engine::QuietRun quiet;
    engine::DbfTable t;
    t.fileName = source.path;
    engine::OpenDbf(t);
    std::unique_ptr<engine::MemoFile> memo;
    if (!quiet.failed() && t.hasMemo) memo = engine::OpenMemo(engine::MemoFileName(source.path));
    std::vector<std::string> values(t.fields.size());
    std::string memoText(65535, '\0');
    for (int32_t k = 1; k <= t.recordCount && !quiet.failed(); ++k) {
      engine::GetDbfRecord(t, k);
      if (quiet.failed()) break;
      for (size_t i = 0; i < t.fields.size(); ++i) {
        const auto& f = t.fields[i];
        values[i].assign(reinterpret_cast<const char*>(t.record.data()) + f.offset, f.length);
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
      TakeRecord(source, connections, oem, values, {}, cards);
    }
    if (memo) engine::CloseMemo(memo);
    if (t.state != engine::DbfState::Closed) engine::CloseDbf(t);
    if (quiet.failed()) {
      *message = CannotReadText(source.path) + " (" + base::Cp850ToUtf8(engine::TakeDbErrorText()) + ")";
      cards->clear();
      return false;
    }
    return true;
  }
  std::string bytes;
  if (platform::ReadFileBytes(source.path, &bytes) != 0) {
    *message = CannotReadText(source.path);
    return false;
  }
  // UTF-8 values into the card's Windows-1252, each character it cannot hold noted.
  auto convert = [](const std::vector<std::string>& utf8, std::vector<std::string>* values,
                    std::vector<std::string>* foreign) {
    values->resize(utf8.size());
    foreign->resize(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) (*values)[i] = CardText(utf8[i], &(*foreign)[i]);
  };
  std::vector<std::string> values, foreign;
  if (source.kind == Kind::kVcard) {
    for (const VcardValues& v : ReadVcards(bytes, labels)) {
      convert(v.values, &values, &foreign);
      const size_t before = cards->size();
      TakeRecord(source, connections, oem, values, foreign, cards);
      if (cards->size() == before) continue;
      // What a vCard holds beyond the card's fields goes into the memo, labelled.
      for (const auto& [label, value] : v.extras) {
        std::string unfit;
        std::string text = CardText(value, &unfit);
        KeepUnconnected(cards->back(), base::Utf8ToCp1252(label), text, unfit);
      }
    }
    return true;
  }
  if (source.kind == Kind::kCsv) {
    auto rows = ReadCsv(bytes);
    for (size_t r = 1; r < rows.size(); ++r) {
      convert(rows[r], &values, &foreign);
      TakeRecord(source, connections, oem, values, foreign, cards);
    }
    return true;
  }
  const TextLayout& l = source.layout;
  const int n = l.fieldCount;
  FieldReader reader(bytes);
  std::string value;
  if (l.header)
    for (int j = 1; j <= n; ++j) reader.Read(j, n, l.headerSeparator, &value);
  values.assign(n, " ");
  while (!reader.AtEnd()) {
    bool any = false;
    for (int j = 1; j <= n; ++j) {
      if (!reader.Read(j, n, l.valueSeparator, &value)) break;
      if (!value.empty()) any = true;
      values[j - 1] = value.empty() ? " " : value;
    }
    if (any) TakeRecord(source, connections, oem, values, {}, cards);
  }
  return true;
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

ImportResult AppendCards(const std::string& cardTablePath, const std::vector<int>& indexSlots,
                         const std::vector<ImportedCard>& cards, const std::function<bool(long)>& progress) {
  ImportResult result;
  const std::string memoPath = cardfile::CompanionPath(cardTablePath, cardfile::kCardMemoSuffix);
  TableMark mark;
  ReadPart(memoPath, &mark.memoSize, &mark.memoHeader, 512);

  const int saved = engine::CurrentArea();
  engine::QuietRun quiet;
  engine::Select(0);
  const int area = engine::CurrentArea();
  engine::Use(base::os::QuotedFileName(cardTablePath), &cardfile::CardImage, sizeof cardfile::CardImage);
  for (int slot : indexSlots) {
    if (quiet.failed()) break;
    engine::Set_Index_To(slot, base::os::QuotedFileName(cardfile::CardIndexPath(cardTablePath, slot)),
                         cardfile::CardKeyRoutine(slot));
  }
  if (quiet.failed()) {
    result.message = base::Cp850ToUtf8(engine::TakeDbErrorText());
    engine::Select(area);
    engine::Use("", nullptr, 0);
    engine::Select(saved);
    return result;
  }
  // Nothing of the import counts until all of it is in: a killed process leaves the card file
  // as it was (the next opening cuts it back).
  if (!engine::BeginAppendRun()) {
    result.message = base::Cp850ToUtf8(engine::TakeDbErrorText());
    engine::Select(area);
    engine::Use("", nullptr, 0);
    engine::Select(saved);
    return result;
  }
  engine::WorkArea* wa = engine::CurrentWorkArea();
  mark.records = engine::RecCount();
  const uint16_t headerLength = wa->table.headerLength, recordLength = wa->table.recordLength;
  for (const ImportedCard& c : cards) {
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
  if (!quiet.failed() && !result.cancelled) engine::EndAppendRun();
  const bool failed = quiet.failed() || result.cancelled;
  if (quiet.failed()) result.message = base::Cp850ToUtf8(engine::TakeDbErrorText());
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

}  // namespace exchange
