/*
 * Brings a stored record or a server's vCard into one form, CardValues, and derives from it the
 * hashes and part masks by which a sync decides what changed. A vCard goes through the import into
 * a record and then through ValuesOfCard, as a local record does, so both sides are trimmed alike.
 * RecordOfValues and VcardOfValues lead back the other way. Fields count from 1, the arrays from
 * 0.
 */
#include "carddav/core/card_values.h"

#include <cstdio>
#include <cstring>

#include "base/charset.h"
#include "engine/dates.h"
#include "exchange/core/import.h"
#include "exchange/core/vcard.h"

namespace carddav {

using enum cardfile::CardField;

namespace {

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Overflow wraps and is part of the hash. A sync compares the results with those in its saved
// state, so other constants would make unchanged cards look changed.
uint64_t Fnv(const std::string& s, uint64_t h = 1469598103934665603ull) {
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string Hex(uint64_t v, int digits) {
  char buf[20];
  std::snprintf(buf, sizeof buf, "%0*llx", digits, static_cast<unsigned long long>(v));
  // Keeps the leading digits: abcdef0123456789 cut to 8 digits gives abcdef01, the upper half of
  // the hash.
  return std::string(buf).substr(0, static_cast<size_t>(digits));
}

// The fields that name a contact, in the order of the identity.
constexpr int kIdentityFields[] = {kFieldFirm1,     kFieldFirm2,          kFieldDepartment, kFieldStreet,
                                   kFieldFirstName, kFieldSurname,        kFieldCustomerNumber, kFieldPhone1,
                                   kFieldFax1,      kFieldCarPhone,       kFieldPhone2,     kFieldFax2};

// A text as the identity compares it: upper case, inner blanks kept.
std::string Folded(const std::string& cp1252) {
  std::string out;
  // Only a to z are folded; a letter such as ä keeps its byte, so changing its case changes the
  // hash.
  for (char c : cp1252) out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return out;
}

std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> parts(1);
  for (char c : s) {
    if (c == ',') parts.emplace_back();
    else parts.back() += c;
  }
  return parts;
}

}  // namespace

CardValues ValuesOfCard(const cardfile::CardRecord& card, const std::string& storedBirthday, const std::string& memo) {
  CardValues v;
  for (int f = 1; f <= 17; ++f) v.fields[static_cast<size_t>(f - 1)] = TrimRight(card.DisplayField(f));
  v.birthday = engine::IsStoredDate(storedBirthday) ? storedBirthday : std::string();
  v.remind = card.Erinnern;
  v.marked = card.Markieren;
  v.business = card.Geschaeft;
  for (int g = 1; g <= 10; ++g) v.groups[static_cast<size_t>(g - 1)] = card.Group(g);
  v.privat = card.Privat;
  v.memo = memo;
  return v;
}

std::string Fingerprint(const CardValues& v) {
  std::string s;
  // The separator keeps neighbours apart: without it, "ab" before "c" would hash like "a" before
  // "bc".
  for (const std::string& f : v.fields) s += f + '\x1F';
  s += v.birthday + '\x1F';
  s += std::string(1, v.remind ? 'J' : 'N') + (v.marked ? 'J' : 'N') + (v.business ? 'J' : 'N');
  for (bool g : v.groups) s += g ? 'J' : 'N';
  s += '\x1F' + std::to_string(v.privat) + '\x1F' + v.memo;
  return Hex(Fnv(s), 16);
}

// A hash is matched to its field by position alone, so an empty field needs its "-" and
// kIdentityFields must keep its order. With only Firma 1 and the birthday filled, the result is a
// hash, eleven "-" and a hash.
std::string IdentityOf(const CardValues& v) {
  std::string out;
  auto add = [&](const std::string& text) {
    if (!out.empty()) out += ',';
    out += text.empty() ? std::string("-") : Hex(Fnv(Folded(text)), 8);
  };
  for (int f : kIdentityFields) add(v.fields[static_cast<size_t>(f - 1)]);
  add(v.birthday);
  return out;
}

// One equal hash at the same position is enough: a new surname beside an unchanged telephone
// number is still the same contact. Fields that were empty before are passed over, so a telephone
// number added since then counts neither for nor against.
bool SameContact(const std::string& identityBefore, const CardValues& now) {
  const std::vector<std::string> before = Split(identityBefore), after = Split(IdentityOf(now));
  bool anyBefore = false;
  for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
    if (before[i] == "-" || before[i].empty()) continue;
    anyBefore = true;
    if (before[i] == after[i]) return true;
  }
  return !anyBefore;
}

uint32_t ChangedParts(const CardValues& a, const CardValues& b) {
  using namespace exchange;
  auto field = [&](int f) { return a.fields[static_cast<size_t>(f - 1)] != b.fields[static_cast<size_t>(f - 1)]; };
  uint32_t parts = 0;
  if (field(kFieldSalutation) || field(kFieldTitle) || field(kFieldFirstName) || field(kFieldSurname)) parts |= kVcardName;
  // The display name falls back to Firma 1 for a card without names.
  auto nameless = [](const CardValues& v) {
    return v.fields[kFieldFirstName - 1].empty() && v.fields[kFieldSurname - 1].empty();
  };
  // Both must be nameless: if only one is, a first name or surname differs and the part is already
  // set.
  if (field(kFieldFirm1) && nameless(a) && nameless(b)) parts |= kVcardName;
  if (field(kFieldFirm1) || field(kFieldDepartment)) parts |= kVcardOrg;
  if (field(kFieldFirm2)) parts |= kVcardFirm2;
  if (field(kFieldStreet) || field(kFieldPostcode) || field(kFieldTown)) parts |= kVcardAddress;
  if (field(kFieldInfo)) parts |= kVcardInfo;
  if (field(kFieldCustomerNumber)) parts |= kVcardCustomer;
  for (int f = kFieldPhone1; f <= kFieldFax2; ++f)
    if (field(f)) parts |= VcardPhonePart(f);
  if (a.birthday != b.birthday) parts |= kVcardBirthday;
  if (a.groups != b.groups) parts |= kVcardGroups;
  if (a.memo != b.memo) parts |= kVcardNote;
  if (a.remind != b.remind) parts |= kVcardRemind;
  if (a.marked != b.marked) parts |= kVcardMarked;
  if (a.business != b.business) parts |= kVcardBusiness;
  if (a.privat != b.privat) parts |= kVcardPrivate;
  return parts;
}

ServerCard CardOfVcard(const std::string& vcard, const exchange::CardLabels& labels) {
  ServerCard out;
  std::vector<exchange::VcardValues> read = exchange::ReadVcards(vcard, labels);
  if (read.empty()) return out;
  // Each target from the value of the same number; UTF-8 into Windows-1252 with every
  // character it cannot hold noted.
  const std::vector<std::string>& utf8 = read.front().values;
  std::vector<std::string> values(utf8.size()), foreign(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) values[i] = exchange::CardText(utf8[i], &foreign[i]);
  exchange::Connections connections{};
  for (int t = 1; t <= exchange::kImportTargets; ++t) connections[static_cast<size_t>(t - 1)] = t;
  exchange::ImportedCard imported = exchange::StoreOneRecord(values, {}, connections, false, foreign);
  out.ok = true;
  out.card = imported.card;
  // A block number means something only in the card file that holds the memo; the text travels in
  // out.memo and gets its block when stored.
  out.card.Memo = 0;
  out.memo = imported.memo;
  std::string stored;
  const std::string date = TrimRight(imported.card.DATUM.str());
  if (!engine::ReadWrittenDate(date, &stored)) stored.clear();
  out.values = ValuesOfCard(out.card, stored, out.memo);
  if (!imported.changed.empty()) {
    const std::vector<exchange::ImportedCard> one = {imported};
    std::string text = exchange::ChangedValuesText(one, labels, 20);
    // Cuts the text at each CR; a CR at the very end adds no empty note.
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\r', start);
      if (end == std::string::npos) end = text.size();
      out.misfits.push_back(text.substr(start, end - start));
      start = end + 1;
    }
  }
  return out;
}

cardfile::CardRecord RecordOfValues(const CardValues& v) {
  cardfile::CardRecord card;
  // What is not set below must be zero: the Memo block, which the caller fills in once the text is
  // stored, and the deleted flag, which CardFileCards::Append leaves as it finds it.
  std::memset(&card, 0, sizeof card);
  for (int f = 1; f <= 17; ++f) card.SetDisplayField(f, v.fields[static_cast<size_t>(f - 1)]);
  card.DATUM = v.birthday.empty() ? engine::BlankDisplayDate() : exchange::LongDisplayDate(v.birthday);
  card.Erinnern = v.remind;
  card.Markieren = v.marked;
  card.Geschaeft = v.business;
  for (int g = 1; g <= 10; ++g) card.SetGroup(g, v.groups[static_cast<size_t>(g - 1)]);
  card.Privat = v.privat;
  return card;
}

std::string VcardOfValues(const CardValues& values, const exchange::CardLabels& labels) {
  // The export is given the birthday as the table stores it, where none is eight blanks.
  return exchange::VcardOfCard(RecordOfValues(values), values.memo, labels,
                               values.birthday.empty() ? std::string("        ") : values.birthday);
}

}  // namespace carddav
