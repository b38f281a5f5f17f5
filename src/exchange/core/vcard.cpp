#include "exchange/core/vcard.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>

#include "base/charset.h"
#include "engine/dates.h"
#include "exchange/core/import.h"

namespace exchange {

// The display fields by name (import.h numbers its first targets the same way).
using enum cardfile::CardField;

namespace {

// Strips blanks alone; tabs and line ends stay. A text of nothing but blanks becomes empty, which
// the emptiness tests on card fields rely on.
std::string Trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

// A card text as a vCard value: UTF-8, with backslash, comma, semicolon and line ends escaped.
std::string Escaped(const std::string& cp1252) {
  std::string out;
  std::string utf8 = base::Cp1252ToUtf8(cp1252);
  for (size_t i = 0; i < utf8.size(); ++i) {
    char c = utf8[i];
    if (c == '\\' || c == ',' || c == ';') {
      out += '\\';
      out += c;
    } else if (c == '\r') {
      if (i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
      out += "\\n";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::string Field(const cardfile::CardRecord& card, int n) { return Trim(card.DisplayField(n)); }

// Lines longer than 75 octets are folded (CRLF and one blank), never inside a UTF-8 sequence.
void PutLine(std::string& out, const std::string& line) {
  // The blank that opens a continuation line counts towards its 75 octets, so later pieces carry
  // 74. A line of 160 octets becomes pieces of 75, 74 and 11.
  size_t start = 0, limit = 75;
  while (line.size() - start > limit) {
    // The loop condition keeps cut inside the line. Stepping back over continuation bytes
    // (10xxxxxx) leaves cut on the first byte of a character, which then moves whole to the next
    // line.
    size_t cut = start + limit;
    while (cut > start && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    out += line.substr(start, cut - start) + "\r\n ";
    start = cut;
    limit = 74;
  }
  out += line.substr(start) + "\r\n";
}

}  // namespace

std::string VcardOfCard(const cardfile::CardRecord& card, const std::string& memo, const CardLabels& labels,
                        const std::string& storedDate) {
  std::string out = "BEGIN:VCARD\r\nVERSION:4.0\r\n";
  const std::string name = Field(card, kFieldSurname), given = Field(card, kFieldFirstName);
  std::string fn = Trim(given + (given.empty() || name.empty() ? "" : " ") + name);
  if (fn.empty()) fn = Field(card, kFieldFirm1);
  PutLine(out, "FN:" + Escaped(fn));
  PutLine(out, "N:" + Escaped(name) + ";" + Escaped(given) + ";;" + Escaped(Field(card, kFieldSalutation)) + "," +
                   Escaped(Field(card, kFieldTitle)) + ";");
  const std::string firm = Field(card, kFieldFirm1), department = Field(card, kFieldDepartment);
  if (!firm.empty() || !department.empty())
    PutLine(out, "ORG:" + Escaped(firm) + (department.empty() ? "" : ";" + Escaped(department)));
  if (!Field(card, kFieldFirm2).empty()) PutLine(out, "X-KORVEN-FIRMA2:" + Escaped(Field(card, kFieldFirm2)));
  const std::string street = Field(card, kFieldStreet), postcode = Field(card, kFieldPostcode),
                    town = Field(card, kFieldTown);
  if (!street.empty() || !postcode.empty() || !town.empty())
    PutLine(out, std::string("ADR;TYPE=") + (card.Geschaeft ? "work" : "home") + ":;;" + Escaped(street) + ";" +
                     Escaped(town) + ";;" + Escaped(postcode) + ";");
  struct Tel {
    int field;
    const char* type;
  };
  for (Tel t : {Tel{kFieldPhone1, "work,voice"}, Tel{kFieldFax1, "work,fax"}, Tel{kFieldCarPhone, "cell"},
                Tel{kFieldPhone2, "home,voice"}, Tel{kFieldFax2, "home,fax"}})
    if (!Field(card, t.field).empty())
      PutLine(out, std::string("TEL;TYPE=\"") + t.type + "\":" + Escaped(Field(card, t.field)));
  if (!LongDisplayDate(storedDate).empty()) PutLine(out, "BDAY:" + storedDate);
  if (!Field(card, kFieldInfo).empty()) PutLine(out, "X-KORVEN-INFO:" + Escaped(Field(card, kFieldInfo)));
  if (!Field(card, kFieldCustomerNumber).empty()) PutLine(out, "X-KORVEN-KNDNR:" + Escaped(Field(card, kFieldCustomerNumber)));
  std::string categories;
  for (int g = 1; g <= kGroups; ++g)
    if (card.Group(g)) categories += (categories.empty() ? "" : ",") + Escaped(Trim(labels.groups[g - 1]));
  if (!categories.empty()) PutLine(out, "CATEGORIES:" + categories);
  if (!memo.empty()) PutLine(out, "NOTE:" + Escaped(memo));
  if (card.Erinnern) PutLine(out, "X-KORVEN-ERINNERN:1");
  if (card.Markieren) PutLine(out, "X-KORVEN-MARKIERT:1");
  if (card.Geschaeft) PutLine(out, "X-KORVEN-GESCHAEFT:1");
  if (card.Privat != 0) PutLine(out, "X-KORVEN-PRIVAT:" + std::to_string(card.Privat));
  return out + "END:VCARD\r\n";
}

namespace {

// One unfolded line taken apart. An empty name marks a line without a colon, which matches no
// branch in ReadVcards.
struct Property {
  std::string name;                 // upper case, group prefix removed
  std::vector<std::string> params;  // upper case "KEY=VALUE" or bare "VALUE"
  std::string value;                // raw (still escaped)
};

std::string Upper(std::string s) {
  // The cast matters: std::toupper is undefined for negative values, which bytes above 7F can be
  // where char is signed.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Unfolds the lines (a line starting with a blank or tab continues the one before; a 2.1
// quoted-printable line ending in "=" continues on the next).
std::vector<std::string> Unfold(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? text.size() : nl + 1;
    // The CR has to go before the tests below, or a quoted-printable line would end in CR instead
    // of "=" and not be continued.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!lines.empty() && !line.empty() && (line[0] == ' ' || line[0] == '\t')) {
      lines.back() += line.substr(1);
    } else if (!lines.empty() && !lines.back().empty() && lines.back().back() == '=' &&
               Upper(lines.back()).find("QUOTED-PRINTABLE") != std::string::npos) {
      // The soft break "=" is removed before joining. The joined line keeps its head with the
      // QUOTED-PRINTABLE mark, so a value spread over several lines goes on matching.
      lines.back().pop_back();
      lines.back() += line;
    } else {
      lines.push_back(line);
    }
  }
  return lines;
}

// Example: item1.TEL;TYPE="work,voice":123 gives the name TEL, the parameter TYPE=WORK,VOICE and
// the value 123.
Property Parse(const std::string& line) {
  Property p;
  // The value starts after the first colon outside quotes.
  bool quoted = false;
  size_t colon = std::string::npos;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    else if (line[i] == ':' && !quoted) {
      colon = i;
      break;
    }
  }
  if (colon == std::string::npos) return p;
  std::string head = line.substr(0, colon);
  p.value = line.substr(colon + 1);
  std::vector<std::string> parts;
  size_t start = 0;
  quoted = false;
  // Runs one step past the end so that the last part is stored too. This also gives parts at least
  // one entry, which the access to parts[0] needs.
  for (size_t i = 0; i <= head.size(); ++i) {
    if (i < head.size() && head[i] == '"') quoted = !quoted;
    if (i == head.size() || (head[i] == ';' && !quoted)) {
      parts.push_back(head.substr(start, i - start));
      start = i + 1;
    }
  }
  std::string name = Upper(parts[0]);
  if (size_t dot = name.rfind('.'); dot != std::string::npos) name = name.substr(dot + 1);
  p.name = name;
  for (size_t i = 1; i < parts.size(); ++i) {
    std::string param = Upper(parts[i]);
    param.erase(std::remove(param.begin(), param.end(), '"'), param.end());
    p.params.push_back(param);
  }
  return p;
}

// word must be upper case, as Parse stores parameters that way. It is compared with whole list
// entries under any key, so FAX is found in a bare FAX as well as in TYPE=WORK,FAX.
bool HasParam(const Property& p, const std::string& word) {
  for (const std::string& param : p.params) {
    std::string values = param;
    if (size_t eq = values.find('='); eq != std::string::npos) values = values.substr(eq + 1);
    size_t start = 0;
    while (start <= values.size()) {
      size_t comma = values.find(',', start);
      if (values.substr(start, comma - start) == word) return true;
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  return false;
}

std::string DecodeQuotedPrintable(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // An "=" without two hex digits after it is kept as an ordinary character. The length test
    // comes first and guards both look-aheads.
    if (s[i] == '=' && i + 2 < s.size() + 0 && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The value's components split at unescaped separators and unescaped, as UTF-8.
std::vector<std::string> Components(const std::string& raw, char separator) {
  // Starts with one empty component, so the result is never empty and index 0 is valid even for an
  // empty value. With ';' the raw text a\;b;c gives "a;b" and "c".
  std::vector<std::string> out(1);
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == '\\' && i + 1 < raw.size()) {
      char d = raw[++i];
      // An escaped n becomes CR LF, the counterpart of Escaped; any other escaped character stands
      // for itself.
      out.back() += (d == 'n' || d == 'N') ? std::string("\r\n") : std::string(1, d);
    } else if (c == separator) {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

// Trailing components may be missing from a vCard; they read as empty.
std::string At(const std::vector<std::string>& v, size_t i) { return i < v.size() ? v[i] : std::string(); }

// Anrede and Titel of N's prefix component (unescaped): "Anrede,Titel" as Korven writes it;
// a single prefix is a title when it looks like one ("Dr.", "Prof."), else a salutation.
std::pair<std::string, std::string> SalutationAndTitle(const std::string& prefix) {
  auto prefixes = Components(prefix, ',');
  if (prefixes.size() >= 2) return {prefixes[0], prefixes[1]};
  if (prefixes[0].empty()) return {};
  bool title = prefixes[0].back() == '.' || Upper(prefixes[0]).rfind("DR", 0) == 0;
  return title ? std::pair<std::string, std::string>{"", prefixes[0]} : std::pair<std::string, std::string>{prefixes[0], ""};
}

// The telephone field (13 … 17) a TEL property fills: by its types, and a second number of a
// kind already taken goes to the other free field of its kind (voice or fax). 0: none is free,
// or the number is empty.
int TelField(const Property& p, const std::string& number, const std::function<bool(int)>& taken) {
  if (number.empty()) return 0;
  bool fax = HasParam(p, "FAX"), cell = HasParam(p, "CELL"), home = HasParam(p, "HOME");
  int target = cell ? kFieldCarPhone : fax ? (home ? kFieldFax2 : kFieldFax1) : (home ? kFieldPhone2 : kFieldPhone1);
  if (taken(target)) {
    for (int alt : {kFieldPhone1, kFieldPhone2, kFieldCarPhone, kFieldFax1, kFieldFax2})
      if (!taken(alt) && (fax == (alt == kFieldFax1 || alt == kFieldFax2))) return alt;
    return 0;
  }
  return target;
}

}  // namespace

bool VcardSplitter::Add(const std::string& line) {
  const Property p = Parse(line.empty() || line.back() != '\r' ? line : line.substr(0, line.size() - 1));
  if (p.name == "BEGIN" && Upper(p.value) == "VCARD") {
    // A card begun again starts anew, as ReadVcards reads it.
    inCard_ = true;
    text_.clear();
  }
  if (!inCard_) return false;
  text_ += line;
  text_ += '\n';
  if (p.name != "END") return false;
  inCard_ = false;
  return true;
}

std::vector<VcardValues> ReadVcards(const std::string& text, const CardLabels& labels) {
  std::vector<VcardValues> cards;
  std::vector<std::string> values;
  std::vector<std::pair<std::string, std::string>> extras;
  bool inCard = false;
  bool anyTel[6] = {};
  // A value by its target (import.h): the display fields as cardfile::CardField, then the flags.
  auto value = [&](int target) -> std::string& { return values[static_cast<size_t>(target - 1)]; };
  auto set = [&](int target, const std::string& utf8) { value(target) = utf8; };
  auto extra = [&](const std::string& label, const std::string& utf8) {
    if (!Trim(utf8).empty()) extras.emplace_back(label, Trim(utf8));
  };
  for (const std::string& line : Unfold(text)) {
    Property p = Parse(line);
    if (p.name == "BEGIN" && Upper(p.value) == "VCARD") {
      inCard = true;
      values.assign(kImportTargets, "");
      extras.clear();
      for (int t = kTargetReminder; t <= kTargetBusiness; ++t) value(t) = "N";
      std::fill(std::begin(anyTel), std::end(anyTel), false);
      continue;
    }
    if (!inCard) continue;
    if (p.name == "END") {
      cards.push_back({values, extras});
      inCard = false;
      continue;
    }
    std::string raw = p.value;
    bool qp = false;
    for (const std::string& param : p.params)
      if (param == "QUOTED-PRINTABLE" || param == "ENCODING=QUOTED-PRINTABLE") qp = true;
    if (qp) raw = DecodeQuotedPrintable(raw);
    bool latin1 = false;
    for (const std::string& param : p.params)
      if (param == "CHARSET=ISO-8859-1" || param == "CHARSET=WINDOWS-1252") latin1 = true;
    if (latin1) raw = base::Cp1252ToUtf8(raw);
    auto parts = Components(raw, ';');
    if (p.name == "N") {
      set(kFieldSurname, At(parts, 0));
      set(kFieldFirstName, At(parts, 1));
      const auto [salutation, title] = SalutationAndTitle(At(parts, 3));
      if (!salutation.empty()) set(kFieldSalutation, salutation);
      if (!title.empty()) set(kFieldTitle, title);
    } else if (p.name == "FN") {
      // FN alone names a firm or a person; only used when N gives nothing.
      if (value(kFieldSurname).empty() && value(kFieldFirstName).empty() && value(kFieldFirm1).empty())
        set(kFieldSurname, Components(raw, '\x01')[0]);
    } else if (p.name == "ORG") {
      set(kFieldFirm1, At(parts, 0));
      if (parts.size() > 1) set(kFieldDepartment, At(parts, 1));
      for (size_t i = 2; i < parts.size(); ++i) extra("Organisationseinheit", parts[i]);
    } else if (p.name == "EMAIL") {
      extra("E-Mail", At(parts, 0));
    } else if (p.name == "URL") {
      extra("Webseite", raw);
    } else if (p.name == "TITLE") {
      extra("Position", At(parts, 0));
    } else if (p.name == "ROLE") {
      extra("Funktion", At(parts, 0));
    } else if (p.name == "NICKNAME") {
      extra("Spitzname", At(parts, 0));
    } else if (p.name == "X-KORVEN-FIRMA2") {
      set(kFieldFirm2, At(parts, 0));
    } else if (p.name == "ADR") {
      // The first address wins; a work address of a card without one takes its place.
      if (value(kFieldStreet).empty() && value(kFieldPostcode).empty() && value(kFieldTown).empty()) {
        set(kFieldStreet, At(parts, 2));
        set(kFieldTown, At(parts, 3));
        set(kFieldPostcode, At(parts, 5));
      } else {
        // A further address has no field of its own: one line in the memo,
        // "Straße, PLZ Ort, Region, Land".
        auto part = [&](size_t i) {
          std::string t = Trim(At(parts, i));
          std::replace(t.begin(), t.end(), '\r', ' ');
          std::replace(t.begin(), t.end(), '\n', ' ');
          return t;
        };
        std::string town = Trim(part(5) + " " + part(3));
        std::string line;
        for (const std::string& piece : {part(0), part(1), part(2), town, part(4), part(6)})
          if (!piece.empty()) line += (line.empty() ? "" : ", ") + piece;
        extra(HasParam(p, "HOME") ? "Adresse privat" : HasParam(p, "WORK") ? "Adresse gesch\xC3\xA4" "ftlich" : "Adresse", line);
      }
    } else if (p.name == "TEL") {
      const std::string number = At(parts, 0);
      if (int target = TelField(p, number, [&](int f) { return !value(f).empty(); })) set(target, number);
    } else if (p.name == "BDAY") {
      std::string d = At(parts, 0);
      d.erase(std::remove(d.begin(), d.end(), '-'), d.end());
      if (d.size() >= 8 && std::all_of(d.begin(), d.begin() + 8, [](char c) { return c >= '0' && c <= '9'; }))
        set(kFieldBirthday, LongDisplayDate(d.substr(0, 8)));
      else
        set(kFieldBirthday, At(parts, 0));  // listed as no date, never dropped unseen
    } else if (p.name == "NOTE") {
      set(kTargetMemo, At(Components(raw, '\x01'), 0));
    } else if (p.name == "X-KORVEN-INFO") {
      set(kFieldInfo, At(parts, 0));
    } else if (p.name == "X-KORVEN-KNDNR") {
      set(kFieldCustomerNumber, At(parts, 0));
    } else if (p.name == "CATEGORIES") {
      for (const std::string& c : Components(raw, ',')) {
        std::string name = base::Utf8ToCp1252(c);
        bool known = false;
        for (int g = 1; g <= kGroups; ++g)
          if (!name.empty() && Trim(labels.groups[g - 1]) == Trim(name)) value(kTargetFirstGroup + g - 1) = "J", known = true;
        if (!known) extra("Kategorie", c);
      }
    } else if (p.name == "X-KORVEN-ERINNERN") {
      set(kTargetReminder, p.value == "1" ? "J" : "N");
    } else if (p.name == "X-KORVEN-MARKIERT") {
      set(kTargetMarked, p.value == "1" ? "J" : "N");
    } else if (p.name == "X-KORVEN-GESCHAEFT") {
      set(kTargetBusiness, p.value == "1" ? "J" : "N");
    } else if (p.name == "X-KORVEN-PRIVAT") {
      set(kTargetPrivate, p.value);
    }
  }
  return cards;
}

}  // namespace exchange

// ---- writing a changed card into the vCard a server holds ----

namespace exchange {

namespace {

// A content line split at the first colon outside quotes: "NAME;PARAMS" and the raw value.
std::pair<std::string, std::string> HeadAndValue(const std::string& line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    else if (line[i] == ':' && !quoted) return {line.substr(0, i), line.substr(i + 1)};
  }
  return {line, std::string()};
}

// The raw (still escaped) components of a structured value.
std::vector<std::string> RawComponents(const std::string& raw, char separator) {
  std::vector<std::string> out(1);
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\\' && i + 1 < raw.size()) {
      out.back() += raw.substr(i, 2);
      ++i;
    } else if (raw[i] == separator) {
      out.emplace_back();
    } else {
      out.back() += raw[i];
    }
  }
  return out;
}

std::string JoinComponents(const std::vector<std::string>& parts, char separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? std::string(1, separator) : "") + parts[i];
  return out;
}

bool AllEmpty(const std::vector<std::string>& parts) {
  return std::all_of(parts.begin(), parts.end(), [](const std::string& p) { return p.empty(); });
}

// The content lines of the first vCard of a text, BEGIN and END left out.
std::vector<std::string> CardLines(const std::string& text) {
  std::vector<std::string> lines;
  bool inCard = false;
  for (const std::string& line : Unfold(text)) {
    Property p = Parse(line);
    if (p.name == "BEGIN" && Upper(p.value) == "VCARD") {
      inCard = true;
    } else if (p.name == "END" && Upper(p.value) == "VCARD") {
      if (inCard) break;
    } else if (inCard && !line.empty()) {
      lines.push_back(line);
    }
  }
  return lines;
}

// The index of the first line with the property name, or -1.
int FirstOf(const std::vector<std::string>& lines, const std::string& name) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (Parse(lines[i]).name == name) return static_cast<int>(i);
  return -1;
}

// Which line gave each telephone field (Telefon 1 … Fax 2), as the reader assigns them; -1 for none.
std::array<int, 5> TelLines(const std::vector<std::string>& lines) {
  std::array<int, 5> from;
  from.fill(-1);
  for (size_t i = 0; i < lines.size(); ++i) {
    Property p = Parse(lines[i]);
    if (p.name != "TEL") continue;
    const std::string number = At(Components(p.value, ';'), 0);
    if (int f = TelField(p, number, [&](int field) { return from[static_cast<size_t>(field - kFieldPhone1)] >= 0; }))
      from[static_cast<size_t>(f - kFieldPhone1)] = static_cast<int>(i);
  }
  return from;
}

// The address line the reader takes: the first one with a street, postcode or town.
int AddressLine(const std::vector<std::string>& lines) {
  for (size_t i = 0; i < lines.size(); ++i) {
    Property p = Parse(lines[i]);
    if (p.name != "ADR") continue;
    auto parts = Components(p.value, ';');
    if (!At(parts, 2).empty() || !At(parts, 3).empty() || !At(parts, 5).empty()) return static_cast<int>(i);
  }
  return -1;
}

// A line of a 2.1 vCard whose value is quoted-printable or in another character set: a value
// written into it would be read back wrongly, so Korven's line takes its place whole.
bool EncodedLine(const std::string& line) {
  for (const std::string& param : Parse(line).params)
    if (param == "QUOTED-PRINTABLE" || param == "ENCODING=QUOTED-PRINTABLE" || param.rfind("CHARSET=", 0) == 0) return true;
  return false;
}

// The server's line with Korven's value, or Korven's line whole where the server's is encoded.
std::string WithValue(const std::string& theirs, const std::string& mine) {
  if (EncodedLine(theirs)) return mine;
  return HeadAndValue(theirs).first + ":" + HeadAndValue(mine).second;
}

// Replaces the components `which` of the structured value of line `index` in `lines` with
// those of Korven's line (absent: empty); the line goes when nothing is left in it. Without
// such a line on the server, Korven's line is added.
void MergeComponents(std::vector<std::string>& lines, int index, const std::string* korven,
                     std::initializer_list<size_t> which, std::vector<std::string>& added,
                     const std::function<bool(size_t, const std::string&, const std::string&)>& sameComponent =
                         [](size_t, const std::string& a, const std::string& b) {
                           return At(Components(a, '\x01'), 0) == At(Components(b, '\x01'), 0);
                         }) {
  if (index < 0) {
    if (korven) added.push_back(*korven);
    return;
  }
  if (EncodedLine(lines[static_cast<size_t>(index)])) {
    lines[static_cast<size_t>(index)] = korven ? *korven : std::string();
    return;
  }
  auto [head, value] = HeadAndValue(lines[static_cast<size_t>(index)]);
  std::vector<std::string> parts = RawComponents(value, ';');
  std::vector<std::string> mine = korven ? RawComponents(HeadAndValue(*korven).second, ';') : std::vector<std::string>{};
  for (size_t i : which) {
    if (parts.size() <= i) parts.resize(i + 1);
    // A component that reads the same stays as the server wrote it.
    if (sameComponent(i, parts[i], At(mine, i))) continue;
    parts[i] = At(mine, i);
  }
  while (parts.size() > 1 && parts.back().empty()) parts.pop_back();
  if (AllEmpty(parts)) lines[static_cast<size_t>(index)].clear();
  else lines[static_cast<size_t>(index)] = head + ":" + JoinComponents(parts, ';');
}

}  // namespace

std::string VcardUid(const std::string& text) {
  for (const std::string& line : CardLines(text)) {
    Property p = Parse(line);
    if (p.name == "UID") return p.value;
  }
  return {};
}

std::string VcardWithUid(const std::string& vcard, const std::string& uid) {
  std::vector<std::string> lines = CardLines(vcard);
  std::string out = "BEGIN:VCARD\r\n";
  bool placed = false;
  for (const std::string& line : lines) {
    const std::string name = Parse(line).name;
    if (name == "UID") continue;
    PutLine(out, line);
    if (name == "VERSION" && !placed) {
      PutLine(out, "UID:" + uid);
      placed = true;
    }
  }
  if (!placed) PutLine(out, "UID:" + uid);
  return out + "END:VCARD\r\n";
}

std::string MergeVcard(const std::string& server, const std::string& korven, uint32_t changedParts,
                       const CardLabels& labels) {
  std::vector<std::string> lines = CardLines(server);
  const std::vector<std::string> mine = CardLines(korven);
  std::vector<std::string> added;
  auto mineOf = [&](const std::string& name) -> const std::string* {
    int i = FirstOf(mine, name);
    return i < 0 ? nullptr : &mine[static_cast<size_t>(i)];
  };
  // A property Korven writes once: the server's lines of that name give way to Korven's.
  auto replaceAll = [&](const std::string& name) {
    for (std::string& line : lines)
      if (!line.empty() && Parse(line).name == name) line.clear();
    for (const std::string& line : mine)
      if (Parse(line).name == name) added.push_back(line);
  };
  auto changed = [&](uint32_t part) { return (changedParts & part) != 0; };

  if (changed(kVcardName)) {
    MergeComponents(lines, FirstOf(lines, "N"), mineOf("N"), {0, 1, 3}, added,
                    [](size_t i, const std::string& a, const std::string& b) {
                      auto plain = [](const std::string& raw) { return At(Components(raw, '\x01'), 0); };
                      if (i == 3) return SalutationAndTitle(plain(a)) == SalutationAndTitle(plain(b));
                      return plain(a) == plain(b);
                    });
    // The display name follows the name; the server's other forms of it (ALTID) stay.
    int fn = FirstOf(lines, "FN");
    if (const std::string* mineFn = mineOf("FN"); fn >= 0 && mineFn)
      lines[static_cast<size_t>(fn)] = WithValue(lines[static_cast<size_t>(fn)], *mineFn);
    else if (mineFn)
      added.push_back(*mineFn);
  }
  if (changed(kVcardOrg)) MergeComponents(lines, FirstOf(lines, "ORG"), mineOf("ORG"), {0, 1}, added);
  if (changed(kVcardAddress)) MergeComponents(lines, AddressLine(lines), mineOf("ADR"), {2, 3, 5}, added);
  {
    const std::array<int, 5> theirs = TelLines(lines), ours = TelLines(mine);
    for (int f = kFieldPhone1; f <= kFieldFax2; ++f) {
      if (!changed(VcardPhonePart(f))) continue;
      const int t = theirs[static_cast<size_t>(f - kFieldPhone1)], o = ours[static_cast<size_t>(f - kFieldPhone1)];
      if (t >= 0 && o >= 0)
        lines[static_cast<size_t>(t)] = WithValue(lines[static_cast<size_t>(t)], mine[static_cast<size_t>(o)]);
      else if (t >= 0)
        lines[static_cast<size_t>(t)].clear();
      else if (o >= 0)
        added.push_back(mine[static_cast<size_t>(o)]);
    }
  }
  if (changed(kVcardGroups)) {
    // Categories that name no group of this card file stay beside the groups.
    std::string kept;
    for (std::string& line : lines) {
      if (line.empty() || Parse(line).name != "CATEGORIES") continue;
      for (const std::string& raw : RawComponents(HeadAndValue(line).second, ',')) {
        const std::string name = base::Utf8ToCp1252(At(Components(raw, ','), 0));
        bool group = false;
        for (int g = 1; g <= kGroups; ++g)
          if (!name.empty() && Trim(labels.groups[g - 1]) == Trim(name)) group = true;
        if (!group && !raw.empty()) kept += (kept.empty() ? "" : ",") + raw;
      }
      line.clear();
    }
    std::string categories;
    if (const std::string* m = mineOf("CATEGORIES")) categories = HeadAndValue(*m).second;
    if (!kept.empty()) categories += (categories.empty() ? "" : ",") + kept;
    if (!categories.empty()) added.push_back("CATEGORIES:" + categories);
  }
  const std::pair<uint32_t, const char*> single[] = {
      {kVcardFirm2, "X-KORVEN-FIRMA2"}, {kVcardInfo, "X-KORVEN-INFO"},         {kVcardCustomer, "X-KORVEN-KNDNR"},
      {kVcardBirthday, "BDAY"},         {kVcardNote, "NOTE"},                   {kVcardRemind, "X-KORVEN-ERINNERN"},
      {kVcardMarked, "X-KORVEN-MARKIERT"}, {kVcardBusiness, "X-KORVEN-GESCHAEFT"}, {kVcardPrivate, "X-KORVEN-PRIVAT"}};
  for (const auto& [part, name] : single)
    if (changed(part)) replaceAll(name);

  std::string out = "BEGIN:VCARD\r\n";
  for (const std::string& line : lines)
    if (!line.empty()) PutLine(out, line);
  for (const std::string& line : added) PutLine(out, line);
  return out + "END:VCARD\r\n";
}

}  // namespace exchange
