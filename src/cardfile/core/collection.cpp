#include "cardfile/core/collection.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <tuple>
#include <utility>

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

// The weights of one Windows-1252 byte: up to two primary letters with their accent and case,
// or none for the characters that only count at the last level.
struct Weight {
  uint8_t count;  // 0: ignored at the first three levels
  char primary[2];
  char secondary;
  char tertiary;
};

Weight WeightOf(uint8_t c) {
  auto letters = [](const char* base, Accent accent, bool upper) {
    Weight w{0, {0, 0}, static_cast<char>(0x02 + accent), upper ? char{0x03} : char{0x02}};
    for (const char* p = base; *p && w.count < 2; ++p) w.primary[w.count++] = static_cast<char>(0x40 + (*p - 'A'));
    return w;
  };
  if (c >= 'a' && c <= 'z') {
    const char base[2] = {static_cast<char>(c - 0x20), 0};
    return letters(base, kNone, false);
  }
  if (c >= 'A' && c <= 'Z') {
    const char base[2] = {static_cast<char>(c), 0};
    return letters(base, kNone, true);
  }
  if (c >= '0' && c <= '9') return {1, {static_cast<char>(0x30 + (c - '0')), 0}, 0x02, 0x02};
  // Word sort: these do not separate "Meier-Hof" from "Meierhof" at the first level.
  if (c == '-' || c == '\'' || c == 0x96 || c == 0x97 || c == 0x92 || c == 0xAD || c < 0x20) return {0, {0, 0}, 0, 0};
  if (Letter l = HighLetter(c); l.base[0] != '\0') return letters(l.base, l.accent, l.upper);
  // Blank, punctuation and symbols: below digits and letters.
  return {1, {static_cast<char>(0x03 + (c >> 3)), 0}, 0x02, 0x02};
}

const std::array<Weight, 256>& Weights() {
  static const std::array<Weight, 256> table = [] {
    std::array<Weight, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = WeightOf(static_cast<uint8_t>(c));
    return t;
  }();
  return table;
}

// Appends the key of the texts one after the other, as if they were one text. The levels are
// gathered in one scratch buffer, so that nothing is allocated per key.
void AppendKey(std::initializer_list<std::string_view> texts, std::string& out) {
  const std::array<Weight, 256>& weights = Weights();
  size_t n = 0;
  for (std::string_view t : texts) n += t.size();
  // Every byte gives at most two letters on each of the three levels, or one ignored byte.
  thread_local std::string scratch;
  if (scratch.size() < n * 7) scratch.resize(n * 7);
  char* primary = scratch.data();
  char* secondary = primary + 2 * n;
  char* tertiary = secondary + 2 * n;
  char* ignored = tertiary + 2 * n;
  char *p = primary, *s = secondary, *t = tertiary, *g = ignored;
  for (std::string_view text : texts) {
    for (char ch : text) {
      auto c = static_cast<uint8_t>(ch);
      const Weight& w = weights[c];
      if (w.count == 0) {
        *g++ = static_cast<char>(std::max<uint8_t>(c, 0x02));
        continue;
      }
      *p++ = w.primary[0];
      *s++ = w.secondary;
      *t++ = w.tertiary;
      if (w.count == 2) {
        *p++ = w.primary[1];
        *s++ = w.secondary;
        *t++ = w.tertiary;
      }
    }
  }
  const size_t letters = static_cast<size_t>(p - primary), rest = static_cast<size_t>(g - ignored);
  const size_t at = out.size();
  out.resize(at + letters * 3 + rest + 3, '\x01');
  char* k = out.data() + at;
  std::memcpy(k, primary, letters);
  std::memcpy(k + letters + 1, secondary, letters);
  std::memcpy(k + 2 * letters + 2, tertiary, letters);
  std::memcpy(k + 3 * letters + 3, ignored, rest);
}

}  // namespace

std::string CollationKey(std::string_view text) {
  std::string key;
  AppendKey({text}, key);
  return key;
}

int CompareTexts(std::string_view a, std::string_view b) {
  return CollationKey(a).compare(CollationKey(b));
}

void Collection::SetSortFields(int firstField, int secondField) {
  firstField_ = firstField;
  secondField_ = secondField;
  if (rows_.empty()) {
    keys_.clear();  // keeps its room for the next fill
  } else {
    std::string keys;
    keys.reserve(keys_.size());
    keys_.swap(keys);
    for (Row& r : rows_) std::tie(r.keyAt, r.keyLength) = AppendKeyOf(r.entry);
  }
  if (observer_) observer_->AboutToReset();
  SortRows();
  if (observer_) observer_->Reset();
}

std::pair<uint32_t, uint32_t> Collection::AppendKeyOf(const ListEntry& e) {
  const auto at = static_cast<uint32_t>(keys_.size());
  AppendKey({e.fields[firstField_ - 1], e.fields[secondField_ - 1]}, keys_);
  return {at, static_cast<uint32_t>(keys_.size() - at)};
}

int Collection::RowOfRecord(int32_t record) const {
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].entry.record == record) return static_cast<int>(i);
  return -1;
}

void Collection::Clear() {
  if (observer_) observer_->AboutToReset();
  rows_.clear();
  keys_.clear();
  caret_ = 0;
  if (observer_) observer_->Reset();
}

int Collection::InsertSorted(Row row) {
  auto it = std::upper_bound(rows_.begin(), rows_.end(), Key(row),
                             [this](std::string_view k, const Row& r) { return k < Key(r); });
  int at = static_cast<int>(it - rows_.begin());
  if (observer_) observer_->AboutToInsert(at);
  rows_.insert(it, std::move(row));
  if (caret_ >= at && caret_ < Count() - 1 && Count() > 1) ++caret_;
  if (observer_) observer_->Inserted(at);
  return at;
}

int Collection::Add(ListEntry entry) {
  auto [at, length] = AppendKeyOf(entry);
  if (filling_) {
    rows_.push_back(Row{at, length, std::move(entry), false});
    return Count() - 1;
  }
  return InsertSorted(Row{at, length, std::move(entry), false});
}

void Collection::BeginFill(size_t expected) {
  if (observer_) observer_->AboutToReset();
  rows_.reserve(rows_.size() + expected);
  filling_ = true;
}

void Collection::EndFill() {
  SortRows();
  filling_ = false;
  if (caret_ >= Count()) caret_ = 0;
  if (observer_) observer_->Reset();
}

void Collection::SortRows() {
  // The keys with their row numbers are sorted (equal keys keep their order), then the rows
  // are put in that order in place.
  std::vector<uint32_t> perm;
  {
    std::vector<std::pair<std::string_view, uint32_t>> order;
    order.reserve(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i) order.emplace_back(Key(rows_[i]), static_cast<uint32_t>(i));
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    perm.reserve(order.size());
    for (const auto& o : order) perm.push_back(o.second);
  }
  // Row j takes the row that stood at perm[j]; each cycle of the permutation moves once round.
  for (size_t i = 0; i < perm.size(); ++i) {
    if (perm[i] == i) continue;
    Row held = std::move(rows_[i]);
    size_t j = i;
    while (perm[j] != i) {
      size_t from = perm[j];
      rows_[j] = std::move(rows_[from]);
      perm[j] = static_cast<uint32_t>(j);
      j = from;
    }
    rows_[j] = std::move(held);
    perm[j] = static_cast<uint32_t>(j);
  }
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
