#include "cardfile/core/duplicates.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "cardfile/core/keys.h"
#include "cardfile/core/live_cards.h"
#include "base/charset.h"
#include "engine/dates.h"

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
  // Lower case lies 0x20 above upper case here, so é (0xE9) becomes É (0xC9) and is found as E
  // below. The division sign 0xF7 is left out because it would turn into a sign too; ß and ÿ,
  // which break the pattern, have returned already.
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

// Every part ends with a separator, the last one too, so the parts "AB", "C" and "A", "BC" give
// different keys.
std::string Key(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) {
    out += p;
    out += '\x1F';
  }
  return out;
}

}  // namespace

// Letters are collected first, then coded with a look at their neighbours, then thinned out.
// "Müller" becomes MELLER, codes 605507 and finally 657. Spaces and hyphens vanish before the
// neighbours are looked at, so a double name is coded as one word. A text without letters, or with
// nothing but H, gives an empty code.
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
      // "tz" gives 8 twice, which the thinning below makes one 8, the same as a plain z.
      case 'D': case 'T': codes += In(next, "CSZ") ? '8' : '2'; break;
      case 'F': case 'V': case 'W': codes += '3'; break;
      case 'G': case 'K': case 'Q': codes += '4'; break;
      case 'C':
        // At the start C is also hard before L and R, so "Claus" and "Klaus" both give 458.
        // Further in, a C after S or Z is always 8: "Schmidt" gives 862, as "Schmitt" does.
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
  // Repeats are judged on the full codes, before the zeros go: "Nana" (6060) keeps both sixes as
  // 66, while "Anna" (0660) becomes 06. A zero survives only in first place.
  for (size_t i = 0; i < codes.size(); ++i) {
    if (i > 0 && codes[i] == codes[i - 1]) continue;
    if (codes[i] == '0' && i > 0) continue;
    out += codes[i];
  }
  return out;
}

// Takes words joined by commas without spaces. On false, rules may already hold the words read
// before the unknown one.
bool ParseDuplicateRules(std::string_view text, unsigned* rules) {
  *rules = 0;
  size_t start = 0;
  // The <= lets a text ending in a comma yield one more, empty word, which is refused; an empty
  // text fails the same way.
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

namespace {

// The street folded, "Straße" written as "Str." the way most people shorten it.
std::string FoldedStreet(const CardRecord& card) {
  std::string street = Fold(card.DisplayText(kFieldStreet));
  for (size_t p; (p = street.find("STRASSE")) != std::string::npos;) street.replace(p, 7, "STR");
  return street;
}

}  // namespace

DuplicateFacts FactsOf(const CardRecord& card, int32_t recNo, const phone::NumberRules& numbers, unsigned rules) {
  DuplicateFacts f;
  f.recNo = recNo;
  // Who the card names: every rule needs it to tell two people apart.
  std::string_view surname = card.DisplayText(kFieldSurname), first = card.DisplayText(kFieldFirstName);
  f.surnameCode = KoelnerPhonetik(surname);
  f.firstCode = KoelnerPhonetik(first);
  f.firstName = Fold(first);
  if ((rules & kRuleNames) && !f.surnameCode.empty()) {
    f.nameKey = Key({f.surnameCode, f.firstCode});
    f.foldedName = Key({Fold(surname), f.firstName});
  }
  f.firm = Fold(card.DisplayText(kFieldFirm1));
  if (rules & kRuleNames) {
    f.street = FoldedStreet(card);
    f.postcode = Fold(card.DisplayText(kFieldPostcode));
    f.town = Fold(card.DisplayText(kFieldTown));
    const std::string date = engine::DisplayToStored(std::string(card.DisplayText(kFieldBirthday)));
    if (date.find_first_not_of(' ') != std::string::npos) f.birthday = date;
  }
  if (rules & (kRulePhones | kRuleNames)) {
    for (int field = kFieldPhone1; field < kFieldPhone1 + kPhoneFields; ++field) {
      std::string n = phone::NormalisePhoneNumber(card.DisplayText(field), numbers);
      if (!n.empty() && std::find(f.phones.begin(), f.phones.end(), n) == f.phones.end()) f.phones.push_back(n);
    }
  }
  if (rules & kRuleCompany) {
    if (!f.firm.empty()) {
      f.companyKey = Key({f.firm, Fold(card.DisplayText(kFieldPostcode)), FoldedStreet(card)});
    }
  }
  return f;
}

namespace {

// A card's key under one rule. Sorting by the key's hash first keeps equal keys together
// while most comparisons end at one integer instead of a long common prefix.
struct Keyed {
  uint64_t hash;
  // Points into the strings of the facts, which must stay unchanged while the keys are in use.
  std::string_view key;
  int32_t recNo;
  size_t card;  // index into the facts
  Keyed(std::string_view k, int32_t r, size_t c) : hash(std::hash<std::string_view>{}(k)), key(k), recNo(r), card(c) {}
  bool operator<(const Keyed& o) const {
    if (hash != o.hash) return hash < o.hash;
    if (int c = key.compare(o.key)) return c < 0;
    // Ascending records within equal keys put repeats of one record side by side and the lowest
    // record first in its group; Groups relies on both.
    return recNo < o.recNo;
  }
};

// Sorts the keys and hands each run of two or more cards with one key to onRun (indexes into
// the facts, each card once).
template <typename OnRun>
void Runs(std::vector<Keyed>& keyed, OnRun onRun) {
  std::sort(keyed.begin(), keyed.end());
  std::vector<size_t> members;
  for (size_t i = 0; i < keyed.size();) {
    size_t j = i + 1;
    while (j < keyed.size() && keyed[j].hash == keyed[i].hash && keyed[j].key == keyed[i].key) ++j;
    // Most keys are single; a run of one record (a card with the same number twice) is none.
    if (j - i >= 2 && keyed[j - 1].recNo != keyed[i].recNo) {
      members.clear();
      for (size_t k = i; k < j; ++k)
        if (members.empty() || keyed[k - 1].recNo != keyed[k].recNo) members.push_back(keyed[k].card);
      onRun(keyed[i].key, members);
    }
    i = j;
  }
}

// Two cards that are not one person: both name someone, and the names do not sound alike (an
// initial sounds like any first name); or one is a firm's own card (a firm, no one named) and
// the other names someone, so one of its people.
bool DifferentPeople(const DuplicateFacts& a, const DuplicateFacts& b) {
  const bool namedA = !a.surnameCode.empty(), namedB = !b.surnameCode.empty();
  if (namedA != namedB) return namedA ? !b.firm.empty() : !a.firm.empty();
  if (!namedA) return false;
  if (a.surnameCode != b.surnameCode) return true;
  const bool initials = a.firstName.size() <= 1 || b.firstName.size() <= 1;
  return !initials && a.firstCode != b.firstCode;
}

// The first number two cards share, or empty.
std::string SharedPhone(const DuplicateFacts& a, const DuplicateFacts& b) {
  for (const std::string& p : a.phones)
    if (std::find(b.phones.begin(), b.phones.end(), p) != b.phones.end()) return p;
  return {};
}

// The reasons, made once: a scan weighs many pairs and names only the few it keeps.
const std::string kSameName = "gleicher Name";
const std::string kSoundAlike = "ähnlich klingender Name";
const std::string kSameTown = "gleicher Ort", kSamePostcode = "gleiche PLZ";
const std::string kFirstAndTown = "gleicher Vorname und Ort", kFirstAndPostcode = "gleicher Vorname und PLZ";
const std::string kSameStreet = "gleiche Straße", kSameFirm = "gleiche Firma", kSameBirthday = "gleicher Geburtstag";
const std::string kSameCompany = "gleiche Firma, PLZ und Straße";

// What two cards whose names sound alike share besides (nullptr: nothing, so no pair); a
// shared number is written into *phone. The same first name counts only together with the
// same town or postcode: a Hans Meier in Hamburg is not the one in Stuttgart.
const std::string* FurtherFact(const DuplicateFacts& a, const DuplicateFacts& b, std::string* phone) {
  auto same = [](const std::string& x, const std::string& y) { return !x.empty() && x == y; };
  if (same(a.firstName, b.firstName)) {
    // "gleicher Name" says the first name already.
    const bool sameName = a.foldedName == b.foldedName;
    if (same(a.town, b.town)) return sameName ? &kSameTown : &kFirstAndTown;
    if (same(a.postcode, b.postcode)) return sameName ? &kSamePostcode : &kFirstAndPostcode;
  }
  if (same(a.street, b.street)) return &kSameStreet;
  if (std::string shared = SharedPhone(a, b); !shared.empty()) {
    *phone = "gleiche Telefonnummer " + shared;
    return phone;
  }
  if (same(a.firm, b.firm)) return &kSameFirm;
  if (same(a.birthday, b.birthday)) return &kSameBirthday;
  return nullptr;
}


// The groups as the pairs join them: a card in two pairs joins their groups.
class PairGroups {
 public:
  explicit PairGroups(size_t cards) : parent_(cards) {
    for (size_t i = 0; i < cards; ++i) parent_[i] = i;
  }
  // A pair joins the groups of its cards. Only what a group learns is kept: a pair within one
  // group is noted only for a reason that group does not have yet, so a firm's thousand cards
  // at one number keep one note, not half a million.
  void Add(size_t a, size_t b, DuplicateRule rule, const std::string& reason) {
    a = Root(a);
    b = Root(b);
    if (a == b && Knows(a, reason)) return;
    if (b < a) std::swap(a, b);
    parent_[b] = a;
    pairs_.push_back({a, rule, reason});
  }
  std::vector<DuplicateGroup> Groups(const std::vector<DuplicateFacts>& cards) {
    // Each group: its cards, the first rule of its pairs and every reason once, in the order found.
    std::vector<long> groupOf(parent_.size(), -1);
    std::vector<DuplicateGroup> groups;
    std::vector<std::vector<std::string>> reasons;
    for (const Pair& p : pairs_) {
      const size_t root = Root(p.card);
      if (groupOf[root] < 0) {
        groupOf[root] = static_cast<long>(groups.size());
        groups.push_back(DuplicateGroup{p.rule, {}, {}});
        reasons.emplace_back();
      }
      DuplicateGroup& g = groups[static_cast<size_t>(groupOf[root])];
      g.rule = std::min(g.rule, p.rule);
      auto& r = reasons[static_cast<size_t>(groupOf[root])];
      if (std::find(r.begin(), r.end(), p.reason) == r.end()) r.push_back(p.reason);
    }
    for (size_t i = 0; i < parent_.size(); ++i)
      if (long g = groupOf[Root(i)]; g >= 0) groups[static_cast<size_t>(g)].records.push_back(cards[i].recNo);
    for (size_t g = 0; g < groups.size(); ++g) {
      std::sort(groups[g].records.begin(), groups[g].records.end());
      // Names that sound alike say more than two of them that are the same.
      auto& r = reasons[g];
      if (std::any_of(r.begin(), r.end(), [](const std::string& x) { return x.rfind(kSoundAlike, 0) == 0; }))
        r.erase(std::remove(r.begin(), r.end(), kSameName), r.end());
      for (const std::string& reason : r) groups[g].reason += (groups[g].reason.empty() ? "" : "; ") + reason;
    }
    std::sort(groups.begin(), groups.end(), [](const DuplicateGroup& a, const DuplicateGroup& b) {
      return a.rule != b.rule ? a.rule < b.rule : a.records.front() < b.records.front();
    });
    return groups;
  }

 private:
  struct Pair {
    size_t card;
    DuplicateRule rule;
    std::string reason;
  };
  size_t Root(size_t i) {
    while (parent_[i] != i) i = parent_[i] = parent_[parent_[i]];
    return i;
  }
  // Whether a group already has the reason: the pairs of one run come one after another, so
  // looking back over the last few notes is enough to keep the run's repeats out.
  bool Knows(size_t root, const std::string& reason) {
    for (size_t k = pairs_.size(), seen = 0; k-- > 0 && seen < 16; ++seen)
      if (pairs_[k].reason == reason && Root(pairs_[k].card) == root) return true;
    return false;
  }
  std::vector<size_t> parent_;
  std::vector<Pair> pairs_;
};

}  // namespace

std::vector<DuplicateGroup> FindDuplicates(const std::vector<DuplicateFacts>& cards, unsigned rules,
                                           const std::function<bool()>& ruleDone) {
  PairGroups pairs(cards.size());
  auto goOn = [&] { return !ruleDone || ruleDone(); };
  std::vector<Keyed> keyed;
  keyed.reserve(cards.size());
  // Every pair of a run that the test lets through (its reason; nullptr: no pair).
  auto pairUp = [&](const std::vector<size_t>& members, DuplicateRule rule, auto reasonOf) {
    for (size_t i = 0; i < members.size(); ++i)
      for (size_t j = i + 1; j < members.size(); ++j)
        if (const std::string* reason = reasonOf(members[i], members[j])) pairs.Add(members[i], members[j], rule, *reason);
  };
  if (rules & kRuleNames) {
    for (size_t i = 0; i < cards.size(); ++i)
      if (!cards[i].nameKey.empty()) keyed.emplace_back(cards[i].nameKey, cards[i].recNo, i);
    std::string phone;
    Runs(keyed, [&](std::string_view key, const std::vector<size_t>& members) {
      std::string code(key);
      std::replace(code.begin(), code.end(), '\x1F', ' ');
      while (!code.empty() && code.back() == ' ') code.pop_back();
      const std::string soundAlike = kSoundAlike + " (Kölner Phonetik " + code + ")";
      // The name's reason and the further fact's, each noted once for the group.
      pairUp(members, kRuleNames, [&](size_t a, size_t b) {
        const std::string* further = FurtherFact(cards[a], cards[b], &phone);
        if (further) pairs.Add(a, b, kRuleNames, cards[a].foldedName == cards[b].foldedName ? kSameName : soundAlike);
        return further;
      });
    });
    if (!goOn()) return pairs.Groups(cards);
  }
  if (rules & kRulePhones) {
    keyed.clear();
    for (size_t i = 0; i < cards.size(); ++i)
      for (const std::string& p : cards[i].phones) keyed.emplace_back(p, cards[i].recNo, i);
    Runs(keyed, [&](std::string_view key, const std::vector<size_t>& members) {
      const std::string reason = "gleiche Telefonnummer " + std::string(key);
      pairUp(members, kRulePhones,
             [&](size_t a, size_t b) { return DifferentPeople(cards[a], cards[b]) ? nullptr : &reason; });
    });
    if (!goOn()) return pairs.Groups(cards);
  }
  if (rules & kRuleCompany) {
    keyed.clear();
    for (size_t i = 0; i < cards.size(); ++i)
      if (!cards[i].companyKey.empty()) keyed.emplace_back(cards[i].companyKey, cards[i].recNo, i);
    Runs(keyed, [&](std::string_view, const std::vector<size_t>& members) {
      pairUp(members, kRuleCompany,
             [&](size_t a, size_t b) { return DifferentPeople(cards[a], cards[b]) ? nullptr : &kSameCompany; });
    });
    goOn();
  }
  return pairs.Groups(cards);
}

bool ReadDuplicateFacts(const std::string& path, const phone::NumberRules& numbers, unsigned rules,
                        std::vector<DuplicateFacts>* out) {
  out->clear();
  // The facts are taken from the shared CardImage during the visit, as it holds the current card
  // only then.
  return ForEachLiveCard(path, [&](int32_t recNo, const engine::DbfTable&) {
    out->push_back(FactsOf(CardImage, recNo, numbers, rules));
  });
}

namespace {

int RuleCount(unsigned rules) {
  return ((rules & kRuleNames) ? 1 : 0) + ((rules & kRulePhones) ? 1 : 0) + ((rules & kRuleCompany) ? 1 : 0);
}
// Grouping by one rule counts as a thirtieth of the reading, at least one step.
long GroupingSteps(long records) { return std::max(records / 30, 1L); }

}  // namespace

// The total for a progress display, matching what ScanCardFile reports: 3000 records and two rules
// give 3000 + 2 * 100 = 3200.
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
        // True stops the walk, the reverse of progress, where true means go on. Progress is told
        // only after at least 1000 further cards.
        if (!progress || facts.size() - told < kProgressEvery) return false;
        told = facts.size();
        return !progress(static_cast<long>(told));
      });
  scan.cards = static_cast<long>(facts.size());
  scan.error = walk.error;
  // Reports the full record count even if fewer live cards were read, so the grouping steps start
  // from the same base as in DuplicateScanSteps.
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
  // FindDuplicates returns partial groups when stopped; they are dropped, so a cancelled scan
  // never shows half a result.
  if (stopped) {
    scan.cancelled = true;
    scan.groups.clear();
  }
  return scan;
}

}  // namespace cardfile
