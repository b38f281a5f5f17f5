#include "cardfile/core/duplicates.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "cardfile/core/keys.h"
#include "cardfile/core/live_cards.h"
#include "base/charset.h"

namespace cardfile {
namespace {

// The plain letter a Windows-1252 letter stands for, upper case; 0 for anything else.
char BaseLetter(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c);
  if (c == 0xDF) return 'S';                            // ß
  // Ä, Ö and Ü are vowels but not A, O and U: a C before them sounds as in "Cäsar".
  if (c == 0xC4 || c == 0xD6 || c == 0xDC || c == 0xE4 || c == 0xF6 || c == 0xFC) return 'E';
  if (c == 0x8A || c == 0x9A) return 'S';               // Š š
  if (c == 0x8E || c == 0x9E) return 'Z';               // Ž ž
  if (c == 0x9F || c == 0xFF) return 'Y';               // Ÿ ÿ
  if (c >= 0xE0 && c != 0xF7) c = static_cast<unsigned char>(c - 0x20);  // à … þ to À … Þ
  if (c >= 0xC0 && c <= 0xC6) return 'A';
  if (c == 0xC7) return 'C';
  if (c >= 0xC8 && c <= 0xCB) return 'E';
  if (c >= 0xCC && c <= 0xCF) return 'I';
  if (c == 0xD1) return 'N';
  if ((c >= 0xD2 && c <= 0xD6) || c == 0xD8) return 'O';
  if (c >= 0xD9 && c <= 0xDC) return 'U';
  if (c == 0xDD) return 'Y';
  return 0;
}

bool In(char c, std::string_view set) { return c != 0 && set.find(c) != std::string_view::npos; }

std::string Key(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) {
    out += p;
    out += '\x1F';
  }
  return out;
}

}  // namespace

std::string KoelnerPhonetik(std::string_view cp1252) {
  std::string letters;
  for (char c : cp1252)
    if (char l = BaseLetter(static_cast<unsigned char>(c))) letters += l;

  std::string codes;
  for (size_t i = 0; i < letters.size(); ++i) {
    char c = letters[i];
    char prev = i > 0 ? letters[i - 1] : 0;
    char next = i + 1 < letters.size() ? letters[i + 1] : 0;
    switch (c) {
      case 'A': case 'E': case 'I': case 'J': case 'O': case 'U': case 'Y': codes += '0'; break;
      case 'H': break;
      case 'B': codes += '1'; break;
      case 'P': codes += next == 'H' ? '3' : '1'; break;
      case 'D': case 'T': codes += In(next, "CSZ") ? '8' : '2'; break;
      case 'F': case 'V': case 'W': codes += '3'; break;
      case 'G': case 'K': case 'Q': codes += '4'; break;
      case 'C':
        if (i == 0) codes += In(next, "AHKLOQRUX") ? '4' : '8';
        else codes += In(next, "AHKOQUX") && !In(prev, "SZ") ? '4' : '8';
        break;
      case 'X': codes += In(prev, "CKQ") ? "8" : "48"; break;
      case 'L': codes += '5'; break;
      case 'M': case 'N': codes += '6'; break;
      case 'R': codes += '7'; break;
      case 'S': case 'Z': codes += '8'; break;
      default: break;
    }
  }
  std::string out;
  for (size_t i = 0; i < codes.size(); ++i) {
    if (i > 0 && codes[i] == codes[i - 1]) continue;
    if (codes[i] == '0' && i > 0) continue;
    out += codes[i];
  }
  return out;
}

bool ParseDuplicateRules(std::string_view text, unsigned* rules) {
  *rules = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(start, end - start);
    if (word == "names") *rules |= kRuleNames;
    else if (word == "phones") *rules |= kRulePhones;
    else if (word == "company") *rules |= kRuleCompany;
    else return false;
    start = end + 1;
  }
  return *rules != 0;
}

const char* DuplicateRuleName(DuplicateRule rule) {
  switch (rule) {
    case kRuleNames: return "names";
    case kRulePhones: return "phones";
    case kRuleCompany: return "company";
    default: return "";
  }
}

DuplicateFacts FactsOf(const CardRecord& card, int32_t recNo, const phone::NumberRules& numbers, unsigned rules) {
  DuplicateFacts f;
  f.recNo = recNo;
  if (rules & kRuleNames) {
    std::string_view surname = card.DisplayText(kFieldSurname), first = card.DisplayText(kFieldFirstName);
    std::string surnameCode = KoelnerPhonetik(surname);
    if (!surnameCode.empty()) {
      f.nameKey = Key({surnameCode, KoelnerPhonetik(first)});
      f.foldedName = Key({Fold(surname), Fold(first)});
    }
  }
  if (rules & kRulePhones) {
    for (int field = kFieldPhone1; field < kFieldPhone1 + kPhoneFields; ++field) {
      std::string n = phone::NormalisePhoneNumber(card.DisplayText(field), numbers);
      if (!n.empty() && std::find(f.phones.begin(), f.phones.end(), n) == f.phones.end()) f.phones.push_back(n);
    }
  }
  if (rules & kRuleCompany) {
    std::string firm = Fold(card.DisplayText(kFieldFirm1));
    if (!firm.empty()) {
      std::string street = Fold(card.DisplayText(kFieldStreet));
      for (size_t p; (p = street.find("STRASSE")) != std::string::npos;) street.replace(p, 7, "STR");
      f.companyKey = Key({firm, Fold(card.DisplayText(kFieldPostcode)), street});
    }
  }
  return f;
}

namespace {

// A card's key under one rule. Sorting by the key's hash first keeps equal keys together
// while most comparisons end at one integer instead of a long common prefix.
struct Keyed {
  uint64_t hash;
  std::string_view key;
  int32_t recNo;
  size_t card;  // index into the facts
  Keyed(std::string_view k, int32_t r, size_t c) : hash(std::hash<std::string_view>{}(k)), key(k), recNo(r), card(c) {}
  bool operator<(const Keyed& o) const {
    if (hash != o.hash) return hash < o.hash;
    if (int c = key.compare(o.key)) return c < 0;
    return recNo < o.recNo;
  }
};

// Sorts the keys and gives every run of two or more different records as a group.
template <typename Describe>
void Groups(std::vector<Keyed>& keyed, DuplicateRule rule, Describe describe, std::vector<DuplicateGroup>* out) {
  std::sort(keyed.begin(), keyed.end());
  std::vector<DuplicateGroup> found;
  for (size_t i = 0; i < keyed.size();) {
    size_t j = i + 1;
    while (j < keyed.size() && keyed[j].hash == keyed[i].hash && keyed[j].key == keyed[i].key) ++j;
    // Most keys are single; a run of one record (a card with the same number twice) is none.
    if (j - i >= 2 && keyed[j - 1].recNo != keyed[i].recNo) {
      DuplicateGroup g{rule, {}, {}};
      std::vector<size_t> members;
      for (size_t k = i; k < j; ++k) {
        if (!g.records.empty() && g.records.back() == keyed[k].recNo) continue;
        g.records.push_back(keyed[k].recNo);
        members.push_back(keyed[k].card);
      }
      g.reason = describe(keyed[i].key, members);
      found.push_back(std::move(g));
    }
    i = j;
  }
  std::sort(found.begin(), found.end(),
            [](const DuplicateGroup& a, const DuplicateGroup& b) { return a.records.front() < b.records.front(); });
  for (auto& g : found) out->push_back(std::move(g));
}

}  // namespace

std::vector<DuplicateGroup> FindDuplicates(const std::vector<DuplicateFacts>& cards, unsigned rules,
                                           const std::function<bool()>& ruleDone) {
  std::vector<DuplicateGroup> out;
  auto goOn = [&] { return !ruleDone || ruleDone(); };
  std::vector<Keyed> keyed;
  keyed.reserve(cards.size());
  if (rules & kRuleNames) {
    for (size_t i = 0; i < cards.size(); ++i)
      if (!cards[i].nameKey.empty()) keyed.emplace_back(cards[i].nameKey, cards[i].recNo, i);
    Groups(keyed, kRuleNames, [&](std::string_view key, const std::vector<size_t>& members) {
      bool same = std::all_of(members.begin(), members.end(),
                              [&](size_t m) { return cards[m].foldedName == cards[members[0]].foldedName; });
      std::string code(key);
      std::replace(code.begin(), code.end(), '\x1F', ' ');
      while (!code.empty() && code.back() == ' ') code.pop_back();
      return same ? "gleicher Name" : "ähnlich klingender Name (Kölner Phonetik " + code + ")";
    }, &out);
    if (!goOn()) return out;
  }
  if (rules & kRulePhones) {
    keyed.clear();
    for (size_t i = 0; i < cards.size(); ++i)
      for (const std::string& p : cards[i].phones) keyed.emplace_back(p, cards[i].recNo, i);
    Groups(keyed, kRulePhones, [](std::string_view key, const std::vector<size_t>&) {
      return "gleiche Telefonnummer " + std::string(key);
    }, &out);
    if (!goOn()) return out;
  }
  if (rules & kRuleCompany) {
    keyed.clear();
    for (size_t i = 0; i < cards.size(); ++i)
      if (!cards[i].companyKey.empty()) keyed.emplace_back(cards[i].companyKey, cards[i].recNo, i);
    Groups(keyed, kRuleCompany, [](std::string_view, const std::vector<size_t>&) {
      return std::string("gleiche Firma, PLZ und Straße");
    }, &out);
    goOn();
  }
  return out;
}

bool ReadDuplicateFacts(const std::string& path, const phone::NumberRules& numbers, unsigned rules,
                        std::vector<DuplicateFacts>* out) {
  out->clear();
  return ForEachLiveCard(path, [&](int32_t recNo, const engine::DbfTable&) {
    out->push_back(FactsOf(CardImage, recNo, numbers, rules));
  });
}

namespace {

int RuleCount(unsigned rules) {
  return ((rules & kRuleNames) ? 1 : 0) + ((rules & kRulePhones) ? 1 : 0) + ((rules & kRuleCompany) ? 1 : 0);
}
long GroupingSteps(long records) { return std::max(records / 30, 1L); }

}  // namespace

long DuplicateScanSteps(long records, unsigned rules) {
  records = std::max(records, 0L);
  return records + RuleCount(rules) * GroupingSteps(records);
}

DuplicateScan ScanCardFile(CardFile& cards, const phone::NumberRules& numbers, unsigned rules,
                           const std::function<bool(long done)>& progress) {
  constexpr size_t kProgressEvery = 1000;
  DuplicateScan scan;
  const long records = std::max(cards.Count(), 0);
  std::vector<DuplicateFacts> facts;
  facts.reserve(static_cast<size_t>(records));
  // The live cards' keys in the deleted-state order begin with "1", in record order.
  CardFilter live;
  live.keyPrefix = "1";
  size_t told = 0;
  WalkResult walk = cards.Walk(
      1, live, [&](int32_t record, const CardRecord& card) { facts.push_back(FactsOf(card, record, numbers, rules)); },
      [&] {
        if (!progress || facts.size() - told < kProgressEvery) return false;
        told = facts.size();
        return !progress(static_cast<long>(told));
      });
  scan.cards = static_cast<long>(facts.size());
  scan.error = walk.error;
  if (walk.stopped || (progress && !progress(records))) {
    scan.cancelled = true;
    return scan;
  }
  // The grouping takes a while on a large card file too: each rule says when it is done.
  long done = records;
  bool stopped = false;
  scan.groups = FindDuplicates(facts, rules, [&] {
    done += GroupingSteps(records);
    stopped = progress && !progress(done);
    return !stopped;
  });
  if (stopped) {
    scan.cancelled = true;
    scan.groups.clear();
  }
  return scan;
}

}  // namespace cardfile
