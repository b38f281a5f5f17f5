/*
 * Holds the field layouts of the card and folder tables, the shared record images, access to image
 * fields by number, and the naming of companion files. Numbered access goes through WithTextField
 * and GroupAt, which map a number to a member of the image; the public methods check or absorb
 * numbers out of range. File names are built from the card table's path by BasePath and
 * CompanionPath, on which the index paths rest.
 */
#include "cardfile/core/schema.h"

#include "base/charset.h"

#include <cstdio>

#include "base/os.h"

namespace cardfile {

CardRecord CardImage{};
FolderRecord FolderImage{};

// The order is the order in the table, and other code addresses fields by position, so a field
// can't be moved or inserted alone. The lengths add up to 420; with the deletion byte that makes
// kCardRecordLength.
const FieldDef kCardFields[kCardFieldCount] = {
    {"Feld1", 'C', 30, 0},  {"Feld2", 'C', 30, 0},  {"Feld3", 'C', 30, 0},
    {"Feld4", 'C', 30, 0},  {"Feld5", 'C', 7, 0},   {"Feld6", 'C', 20, 0},
    {"Feld7", 'C', 7, 0},   {"Feld8", 'C', 20, 0},  {"Feld9", 'C', 30, 0},
    {"Feld10", 'C', 30, 0}, {"Feld11", 'C', 30, 0}, {"Feld12", 'C', 15, 0},
    {"Feld13", 'C', 20, 0}, {"Feld14", 'C', 20, 0}, {"Feld15", 'C', 20, 0},
    {"Feld16", 'C', 20, 0}, {"Feld17", 'C', 20, 0}, {"DATUM", 'D', 8, 0},
    {"Erinnern", 'L', 1, 0}, {"G1", 'L', 1, 0},     {"G2", 'L', 1, 0},
    {"G3", 'L', 1, 0},      {"G4", 'L', 1, 0},      {"G5", 'L', 1, 0},
    {"G6", 'L', 1, 0},      {"G7", 'L', 1, 0},      {"G8", 'L', 1, 0},
    {"G9", 'L', 1, 0},      {"G10", 'L', 1, 0},     {"Markieren", 'L', 1, 0},
    {"Geschaeft", 'L', 1, 0}, {"Privat", 'N', 10, 0}, {"Memo", 'M', 10, 0},
};

// 10 + 2 + 80 + 10 and the deletion byte give kFolderRecordLength, 103.
const FieldDef kFolderFields[kFolderFieldCount] = {
    {"Besitzer", 'N', 10, 0},
    {"Ordner", 'C', 2, 0},
    {"Name", 'C', 80, 0},
    {"Memo", 'M', 10, 0},
};

namespace {

std::vector<engine::FieldDesc> Descs(const FieldDef* defs, int count) {
  std::vector<engine::FieldDesc> out;
  // Byte 0 of a record is the deletion mark, so Feld1 starts at 1, Feld2 at 31 and Feld3 at 61.
  uint16_t offset = 1;
  for (int i = 0; i < count; ++i) {
    engine::FieldDesc d;
    d.name = defs[i].name;
    d.type = defs[i].type;
    d.length = defs[i].length;
    d.decimals = defs[i].decimals;
    d.offset = offset;
    offset = static_cast<uint16_t>(offset + d.length);
    out.push_back(d);
  }
  return out;
}

// The display texts in field order, as members of the image.
template <typename Fn>
auto WithTextField(CardRecord& r, int n, Fn fn) {
  // The members are PStrings of different capacity and so of different types; fn must accept each
  // of them and return the same type for all.
  switch (n) {
    case 1: return fn(r.Feld1);
    case 2: return fn(r.Feld2);
    case 3: return fn(r.Feld3);
    case 4: return fn(r.Feld4);
    case 5: return fn(r.Feld5);
    case 6: return fn(r.Feld6);
    case 7: return fn(r.Feld7);
    case 8: return fn(r.Feld8);
    case 9: return fn(r.Feld9);
    case 10: return fn(r.Feld10);
    case 11: return fn(r.Feld11);
    case 12: return fn(r.Feld12);
    case 13: return fn(r.Feld13);
    case 14: return fn(r.Feld14);
    case 15: return fn(r.Feld15);
    case 16: return fn(r.Feld16);
    case 17: return fn(r.Feld17);
    // Any number outside 1 to 17 ends up here, so callers check the range first and 18 alone
    // arrives.
    default: return fn(r.DATUM);
  }
}

bool* GroupAt(CardRecord& r, int n) {
  bool* flags[10] = {&r.G1, &r.G2, &r.G3, &r.G4, &r.G5, &r.G6, &r.G7, &r.G8, &r.G9, &r.G10};
  // Null for a number outside 1 to 10; Group then answers false and SetGroup does nothing.
  return (n >= 1 && n <= 10) ? flags[n - 1] : nullptr;
}

}  // namespace

std::string CardRecord::DisplayField(int n) const {
  if (n < 1 || n > kDisplayFields) return std::string();
  // The cast lets reading share the one switch with writing; this lambda changes nothing.
  return WithTextField(const_cast<CardRecord&>(*this), n, [](auto& f) { return f.str(); });
}

std::string_view CardRecord::DisplayText(int n) const {
  if (n < 1 || n > kDisplayFields) return {};
  return WithTextField(const_cast<CardRecord&>(*this), n, [](auto& f) {
    // The length byte is limited to the capacity: a 200 in Feld1 still gives a view of 30
    // characters.
    return std::string_view(f.text, f.len <= sizeof f.text ? f.len : sizeof f.text);
  });
}

void CardRecord::SetDisplayField(int n, std::string_view text) {
  if (n < 1 || n > kDisplayFields) return;
  // assign cuts the text to the field's capacity and fills the rest with zeros.
  WithTextField(*this, n, [&](auto& f) { f.assign(text); });
}

bool CardRecord::Group(int n) const {
  bool* g = GroupAt(const_cast<CardRecord&>(*this), n);
  return g && *g;
}

void CardRecord::SetGroup(int n, bool on) {
  if (bool* g = GroupAt(*this, n)) *g = on;
}

std::vector<engine::FieldDesc> CardFieldDescs() { return Descs(kCardFields, kCardFieldCount); }
std::vector<engine::FieldDesc> FolderFieldDescs() { return Descs(kFolderFields, kFolderFieldCount); }

std::string BasePath(const std::string& cardTablePath) {
  size_t slash = cardTablePath.rfind('/');
  size_t dot = cardTablePath.rfind('.');
  // A dot before the last slash belongs to a directory, so "a.b/cards" stays whole.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return cardTablePath;
  // A leading dot names a hidden file, not an extension.
  if (dot == (slash == std::string::npos ? 0 : slash + 1)) return cardTablePath;
  return cardTablePath.substr(0, dot);
}

std::string CompanionPath(const std::string& cardTablePath, const std::string& suffix) {
  return BasePath(cardTablePath) + base::os::SuffixInCaseOf(cardTablePath, suffix);
}

std::string CardIndexSuffix(int n) { return ".i" + std::to_string(n); }

std::string CardIndexPath(const std::string& cardTablePath, int slot) {
  if (slot == 1) return CompanionPath(cardTablePath, kDeletedIndexSuffix);
  // Slot 2 is .i1 and slot 14 is .i13, hence the minus one; other numbers give an empty path.
  if (slot >= 2 && slot <= kCardIndexes + 1) return CompanionPath(cardTablePath, CardIndexSuffix(slot - 1));
  return std::string();
}

std::string FolderIndexPath(const std::string& cardTablePath, int slot) {
  if (slot == 1) return CompanionPath(cardTablePath, kFolderDeletedIndexSuffix);
  if (slot == 2) return CompanionPath(cardTablePath, kFolderIndexSuffix);
  return std::string();
}

bool HasCardSignature(const engine::DbfTable& table) {
  // Both counts are checked first because the positions read below would otherwise run past the
  // end of fields.
  if (table.fieldCount != kCardFieldCount || table.fields.size() != kCardFieldCount) return false;
  return table.fields[31].decimals == 0 && table.fields[17].length == 8 &&
         table.fields[30].type == 'L' && table.fields[18].name == "ERINNERN";
}

std::string ClipboardCardTableName(int instance) {
  char buf[16];
  // The longest int takes 11 characters, so 16 bytes hold prefix, number and terminating zero.
  std::snprintf(buf, sizeof buf, "ZA%d", instance);
  return std::string(buf) + ".AZF";
}

std::string ClipboardFolderTableName(int instance) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "ZB%d", instance);
  return std::string(buf) + ".AZF";
}

std::string ClipboardFolderIndexName(int instance) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "ZB%d", instance);
  return std::string(buf) + base::os::SuffixInCaseOf(ClipboardFolderTableName(instance), kFolderIndexSuffix);
}

std::string CardRecord::DisplayFieldUtf8(int n) const { return base::Cp1252ToUtf8(DisplayText(n)); }

}  // namespace cardfile
