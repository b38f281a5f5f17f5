/*
 * Turns a card's raw texts into address lines, a salutation and filled templates. AddressLines is
 * the base: AddressBlock joins its lines, and both AddDerivedTexts and FillPlaceholders use that
 * block together with Salutation. Everything up to the card's own fields stays Windows-1252;
 * FillPlaceholders converts each card value to UTF-8 just before inserting it.
 */
#include "print/core/address.h"

#include <algorithm>
#include <cctype>

#include "base/charset.h"

namespace print {

namespace {

// Strips blanks only, not tabs or line breaks; a text of nothing but blanks becomes empty, which
// the callers treat as absent.
std::string Trimmed(const std::string& s) {
  size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Texts joined by one blank, empty ones left out.
std::string Joined(std::initializer_list<std::string> parts) {
  std::string out;
  for (const std::string& p : parts) {
    if (p.empty()) continue;
    if (!out.empty()) out += ' ';
    out += p;
  }
  return out;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Only the titles a salutation carries: "Prof." and "Dr." ("Dr. med." and "Dr.-Ing." are
// addressed as "Dr."; "Dipl.-Ing." is not said at all).
std::string SpokenTitle(const std::string& title) {
  std::string out;
  size_t at = 0;
  while (at < title.size()) {
    size_t end = title.find(' ', at);
    if (end == std::string::npos) end = title.size();
    std::string word = Lower(title.substr(at, end - at));
    // Matching by prefix lets "Dr.-Ing." count as "Dr.". The search in out keeps each title once,
    // so "Prof. Dr. Dr. h.c." gives "Prof. Dr.".
    const char* spoken = word.rfind("prof", 0) == 0 ? "Prof." : word.rfind("dr", 0) == 0 ? "Dr." : nullptr;
    if (spoken && out.find(spoken) == std::string::npos) out = Joined({out, spoken});
    at = end + 1;
  }
  return out;
}

}  // namespace

const std::array<const char*, 18>& StandardLabels() {
  static const std::array<const char*, 18> labels = {
      "Firma 1", "Firma 2",   "Abteilung", "Straße Nr.", "PLZ",       "Ort",
      "Anrede",  "Titel",     "Vorname",   "Name",       "Info",      "Knd. Nr.",
      "Telefon 1", "Fax 1",   "Autotelefon", "Telefon 2", "Fax 2",    "Geb. Datum"};
  return labels;
}

std::vector<std::string> AddressLines(const CardTexts& card) {
  auto t = [&card](int field) { return Trimmed(card[static_cast<size_t>(field)]); };
  // The order here is the order on the envelope. Salutation word, title and names share one line,
  // as do postcode and town, so a missing part leaves no double blank.
  const std::string lines[] = {
      t(kFirm1),
      t(kFirm2),
      Joined({t(kSalutationWord), t(kTitle), t(kFirstName), t(kSurname)}),
      t(kDepartment),
      t(kStreet),
      Joined({t(kPostcode), t(kTown)}),
  };
  std::vector<std::string> out;
  for (const std::string& line : lines)
    if (!line.empty()) out.push_back(line);
  return out;
}

std::string AddressBlock(const CardTexts& card) {
  std::string out;
  for (const std::string& line : AddressLines(card)) {
    if (!out.empty()) out += '\n';
    out += line;
  }
  return out;
}

std::string Salutation(const CardTexts& card) {
  const std::string word = Lower(Trimmed(card[kSalutationWord]));
  const std::string name = Trimmed(card[kSurname]);
  // Without a surname even "Frau" or "Herr" gets the general salutation, since there is nobody to
  // name.
  if (!name.empty()) {
    const std::string title = SpokenTitle(Trimmed(card[kTitle]));
    if (word == "frau") return Joined({"Sehr geehrte Frau", title, name}) + ",";
    if (word == "herr" || word == "herrn") return Joined({"Sehr geehrter Herr", title, name}) + ",";
    if (word == "familie") return "Sehr geehrte Familie " + name + ",";
  }
  return "Sehr geehrte Damen und Herren,";
}

// Both results come from fields 1 to 18 alone, so the two steps do not depend on each other and a
// repeated call gives the same texts. After a change to the card it has to run again.
void AddDerivedTexts(CardTexts* card) {
  (*card)[kAddressField] = AddressBlock(*card);
  (*card)[kSalutationField] = Salutation(*card);
}

bool IsEmptyDate(const std::string& text) {
  return std::none_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

namespace {

constexpr const char* kOpen = "\xC2\xAB";   // «
constexpr const char* kClose = "\xC2\xBB";  // »

// Names compare without regard to ASCII letter case and surrounding blanks.
std::string NameKey(const std::string& name) { return Lower(Trimmed(name)); }

}  // namespace

std::string FillPlaceholders(const std::string& templ, const CardTexts& card, const Placeholders& names,
                             std::vector<std::string>* unknown) {
  // Finds the text for a name; false means that the name is unknown. Labels are tried in field
  // order, the card file's own and the standard one together, and the first hit wins: if field 3
  // was renamed "Ort", «Ort» gives field 3 and not the town in field 6. The names below the loop
  // are reached only when no label matches.
  auto valueOf = [&](const std::string& name, std::string* value) {
    const std::string key = NameKey(name);
    for (size_t f = 0; f < 18; ++f) {
      bool own = f < names.labels.size() && NameKey(names.labels[f]) == key;
      if (own || NameKey(StandardLabels()[f]) == key) {
        // Labels count from 0 and card fields from 1: "PLZ" is label 4 and its text is card[5].
        std::string text = Trimmed(card[f + 1]);
        if (f + 1 == kBirthday && IsEmptyDate(text)) text.clear();
        *value = base::Cp1252ToUtf8(text);
        return true;
      }
    }
    if (key == "anschrift") *value = base::Cp1252ToUtf8(AddressBlock(card));
    else if (key == "briefanrede") *value = base::Cp1252ToUtf8(Salutation(card));
    else if (key == "datum") *value = names.date;
    else return false;
    return true;
  };
  std::string out;
  size_t at = 0;
  while (true) {
    size_t open = templ.find(kOpen, at);
    // Each quote mark takes two bytes in UTF-8, hence the steps of 2 here and below.
    size_t close = open == std::string::npos ? open : templ.find(kClose, open + 2);
    if (close == std::string::npos) break;
    out.append(templ, at, open - at);
    std::string name = templ.substr(open + 2, close - open - 2);
    if (name.find('\n') != std::string::npos) {  // a lone «: plain text
      out += kOpen;
      // Only the opening mark is passed over, so a complete placeholder on a later line is still
      // found.
      at = open + 2;
      continue;
    }
    std::string value;
    if (valueOf(name, &value)) {
      // The value goes straight to the output and is not searched again, so marks inside a card's
      // text stay plain text.
      out += value;
    } else {
      out.append(templ, open, close + 2 - open);
      if (unknown && std::find(unknown->begin(), unknown->end(), name) == unknown->end()) unknown->push_back(name);
    }
    at = close + 2;
  }
  // Also carries over an opening mark that has no closing one after it.
  out.append(templ, at, std::string::npos);
  return out;
}

}  // namespace print
