#include "cardfile/core/collection.h"

#include <algorithm>

namespace cardfile {
namespace {

// Accent classes for the second level.
enum Accent : uint8_t { kNone = 0, kGrave, kAcute, kCircumflex, kTilde, kUmlaut, kRing, kCedilla, kStroke,
                        kCaron, kLigature };

struct Letter {
  const char* base;  // upper-case base letters ("" = not a letter)
  Accent accent;
  bool upper;
};

// Letters of Windows-1252 above 0x7F.
Letter HighLetter(uint8_t c) {
  switch (c) {
    case 0x8A: return {"S", kCaron, true};
    case 0x9A: return {"S", kCaron, false};
    case 0x8C: return {"OE", kLigature, true};
    case 0x9C: return {"OE", kLigature, false};
    case 0x8E: return {"Z", kCaron, true};
    case 0x9E: return {"Z", kCaron, false};
    case 0x9F: return {"Y", kUmlaut, true};
    case 0xFF: return {"Y", kUmlaut, false};
    case 0xDF: return {"SS", kLigature, false};
    case 0xC6: return {"AE", kLigature, true};
    case 0xE6: return {"AE", kLigature, false};
    case 0xD0: return {"D", kStroke, true};
    case 0xF0: return {"D", kStroke, false};
    case 0xDE: return {"TH", kLigature, true};
    case 0xFE: return {"TH", kLigature, false};
    case 0xD7: case 0xF7: return {"", kNone, false};  // multiplication and division signs
    default: break;
  }
  if (c < 0xC0) return {"", kNone, false};
  bool upper = c < 0xE0;
  uint8_t u = upper ? c : static_cast<uint8_t>(c - 0x20);
  static const Accent vowelAccents[] = {kGrave, kAcute, kCircumflex, kTilde, kUmlaut, kRing};
  if (u >= 0xC0 && u <= 0xC5) return {"A", vowelAccents[u - 0xC0], upper};
  if (u == 0xC7) return {"C", kCedilla, upper};
  if (u >= 0xC8 && u <= 0xCB) return {"E", vowelAccents[u - 0xC8 + (u == 0xCB ? 1 : 0)], upper};
  if (u >= 0xCC && u <= 0xCF) return {"I", vowelAccents[u - 0xCC + (u == 0xCF ? 1 : 0)], upper};
  if (u == 0xD1) return {"N", kTilde, upper};
  if (u >= 0xD2 && u <= 0xD6) return {"O", vowelAccents[u - 0xD2], upper};
  if (u == 0xD8) return {"O", kStroke, upper};
  if (u >= 0xD9 && u <= 0xDC) return {"U", vowelAccents[u - 0xD9 + (u == 0xDC ? 1 : 0)], upper};
  if (u == 0xDD) return {"Y", kAcute, upper};
  return {"", kNone, false};
}

}  // namespace

std::string CollationKey(std::string_view text) {
  std::string primary, secondary, tertiary, ignored;
  primary.reserve(text.size() + 4);
  auto letter = [&](char base, Accent accent, bool upper) {
    primary.push_back(static_cast<char>(0x40 + (base - 'A')));
    secondary.push_back(static_cast<char>(0x02 + accent));
    tertiary.push_back(upper ? 0x03 : 0x02);
  };
  for (char ch : text) {
    auto c = static_cast<uint8_t>(ch);
    if (c >= 'a' && c <= 'z') {
      letter(static_cast<char>(c - 0x20), kNone, false);
    } else if (c >= 'A' && c <= 'Z') {
      letter(static_cast<char>(c), kNone, true);
    } else if (c >= '0' && c <= '9') {
      primary.push_back(static_cast<char>(0x30 + (c - '0')));
      secondary.push_back(0x02);
      tertiary.push_back(0x02);
    } else if (c == '-' || c == '\'' || c == 0x96 || c == 0x97 || c == 0x92 || c == 0xAD || c < 0x20) {
      // Word sort: these do not separate "Meier-Hof" from "Meierhof" at the first level.
      ignored.push_back(static_cast<char>(std::max<uint8_t>(c, 0x02)));
    } else if (Letter l = HighLetter(c); l.base[0] != '\0') {
      for (const char* p = l.base; *p; ++p) letter(*p, l.accent, l.upper);
    } else {
      // Blank, punctuation and symbols: below digits and letters.
      primary.push_back(static_cast<char>(0x03 + (c >> 3)));
      secondary.push_back(0x02);
      tertiary.push_back(0x02);
    }
  }
  std::string key;
  key.reserve(primary.size() * 3 + ignored.size() + 3);
  key += primary;
  key.push_back(0x01);
  key += secondary;
  key.push_back(0x01);
  key += tertiary;
  key.push_back(0x01);
  key += ignored;
  return key;
}

int CompareTexts(std::string_view a, std::string_view b) {
  return CollationKey(a).compare(CollationKey(b));
}

void Collection::SetSortFields(int firstField, int secondField) {
  firstField_ = firstField;
  secondField_ = secondField;
  for (Row& r : rows_) r.key = KeyOf(r.entry);
  if (observer_) observer_->AboutToReset();
  std::stable_sort(rows_.begin(), rows_.end(), [](const Row& a, const Row& b) { return a.key < b.key; });
  if (observer_) observer_->Reset();
}

std::string Collection::KeyOf(const ListEntry& e) const {
  return CollationKey(e.fields[firstField_ - 1] + e.fields[secondField_ - 1]);
}

int Collection::RowOfRecord(int32_t record) const {
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].entry.record == record) return static_cast<int>(i);
  return -1;
}

void Collection::Clear() {
  if (observer_) observer_->AboutToReset();
  rows_.clear();
  caret_ = 0;
  if (observer_) observer_->Reset();
}

int Collection::InsertSorted(Row row) {
  auto it = std::upper_bound(rows_.begin(), rows_.end(), row.key,
                             [](const std::string& k, const Row& r) { return k < r.key; });
  int at = static_cast<int>(it - rows_.begin());
  if (observer_) observer_->AboutToInsert(at);
  rows_.insert(it, std::move(row));
  if (caret_ >= at && caret_ < Count() - 1 && Count() > 1) ++caret_;
  if (observer_) observer_->Inserted(at);
  return at;
}

int Collection::Add(ListEntry entry) {
  Row row{KeyOf(entry), std::move(entry), false};
  if (filling_) {
    rows_.push_back(std::move(row));
    return Count() - 1;
  }
  return InsertSorted(std::move(row));
}

void Collection::BeginFill() {
  if (observer_) observer_->AboutToReset();
  filling_ = true;
}

void Collection::EndFill() {
  std::stable_sort(rows_.begin(), rows_.end(), [](const Row& a, const Row& b) { return a.key < b.key; });
  filling_ = false;
  if (caret_ >= Count()) caret_ = 0;
  if (observer_) observer_->Reset();
}

void Collection::Remove(int row) {
  if (observer_) observer_->AboutToRemove(row);
  bool wasSelected = rows_[row].selected;
  rows_.erase(rows_.begin() + row);
  if (caret_ > row || caret_ >= Count()) caret_ = std::max(0, caret_ - 1);
  if (observer_) {
    observer_->Removed(row);
    if (wasSelected) observer_->SelectionChanged();
  }
}

void Collection::Replace(int row, ListEntry entry) {
  Remove(row);
  Add(std::move(entry));
}

void Collection::SetMarked(int row, bool on) {
  rows_[row].entry.marked = on;
  if (observer_) observer_->Changed(row);
}

void Collection::SetSelected(int row, bool on, bool notify) {
  if (rows_[row].selected == on) return;
  rows_[row].selected = on;
  if (notify && observer_) observer_->SelectionChanged();
}

void Collection::SelectAll(bool on) {
  for (Row& r : rows_) r.selected = on;
  if (observer_) observer_->SelectionChanged();
}

int Collection::SelectedCount() const {
  int n = 0;
  for (const Row& r : rows_) n += r.selected ? 1 : 0;
  return n;
}

std::vector<int> Collection::SelectedRows() const {
  std::vector<int> out;
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].selected) out.push_back(static_cast<int>(i));
  return out;
}

}  // namespace cardfile
