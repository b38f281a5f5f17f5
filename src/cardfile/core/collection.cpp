#include "cardfile/core/collection.h"

#include "base/charset.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <utility>

#include "cardfile/core/settings.h"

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

// The sort key of the texts taken one after the other, written into a scratch buffer that
// lives until the next call (nothing is allocated per key). Level by level: the letters of all
// texts, then their accents, then their case, each level closed by 0x00 and the texts parted
// within a level by 0x01. Both lie below every weight, so a text that ends sorts before any
// longer one with the same start, as the blank-padded field text did. The accent and case
// levels drop the plain weight 0x02 at the end of each text: it is the lowest weight of those
// levels and only followed by a separator, so the order stays as it was, and most keys lose
// those two levels almost entirely. Last come the bytes that count only when all else is equal.
std::string_view SortKey(std::initializer_list<std::string_view> texts) {
  const std::array<Weight, 256>& weights = Weights();
  size_t n = 0;
  for (std::string_view t : texts) n += t.size();
  // Every byte gives at most two weights on each of the three levels, or one ignored byte.
  thread_local std::string scratch;
  const size_t room = n * 6 + 3 * texts.size() + 3;
  if (scratch.size() < room) scratch.resize(room);
  char* const begin = scratch.data();
  char* out = begin;
  for (int level = 0; level < 3; ++level) {
    bool first = true;
    for (std::string_view text : texts) {
      if (!first) *out++ = '\x01';
      first = false;
      char* const start = out;
      for (char ch : text) {
        const Weight& w = weights[static_cast<uint8_t>(ch)];
        if (w.count == 0) continue;
        if (level == 0) {
          *out++ = w.primary[0];
          if (w.count == 2) *out++ = w.primary[1];
        } else {
          const char v = level == 1 ? w.secondary : w.tertiary;
          *out++ = v;
          if (w.count == 2) *out++ = v;
        }
      }
      if (level > 0)
        while (out > start && out[-1] == '\x02') --out;
    }
    *out++ = '\0';
  }
  for (std::string_view text : texts)
    for (char ch : text) {
      auto c = static_cast<uint8_t>(ch);
      if (weights[c].count == 0) *out++ = static_cast<char>(std::max<uint8_t>(c, 0x02));
    }
  return std::string_view(begin, static_cast<size_t>(out - begin));
}

size_t TrimmedLength(std::string_view text) {
  size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return n;
}

}  // namespace

std::string CollationKey(std::string_view text) { return std::string(SortKey({text})); }

int CompareTexts(std::string_view a, std::string_view b) {
  return CollationKey(a).compare(CollationKey(b));
}

uint32_t ByteArena::Allocate(size_t n, char** at) {
  if (used_ + n > kBlockSize) {
    // A list never comes near 4 GiB: 999,999 rows of at most 407 text bytes and a key each.
    if (blocks_.size() >= kMaxBlocks) std::abort();
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
    used_ = 0;
  }
  const auto place = static_cast<uint32_t>(((blocks_.size() - 1) << kBlockBits) | used_);
  *at = blocks_.back().get() + used_;
  used_ += n;
  return place;
}

void ByteArena::Clear() {
  blocks_.clear();
  blocks_.shrink_to_fit();
  used_ = kBlockSize;
}

uint32_t Collection::StoreTexts(const EntryTexts& texts) {
  std::array<uint8_t, EntryTexts::kCount> lengths;
  size_t total = EntryTexts::kCount;
  for (size_t i = 0; i < EntryTexts::kCount; ++i) {
    lengths[i] = static_cast<uint8_t>(TrimmedLength(texts[i]));
    total += lengths[i];
  }
  char* at = nullptr;
  const uint32_t place = texts_.Allocate(total, &at);
  std::memcpy(at, lengths.data(), lengths.size());
  at += lengths.size();
  for (size_t i = 0; i < EntryTexts::kCount; ++i) {
    std::memcpy(at, texts[i].data(), lengths[i]);
    at += lengths[i];
  }
  return place;
}

uint32_t Collection::StoreKey(const char* storedTexts) {
  ListRow::Texts t;
  t.stored_ = storedTexts;
  const std::string_view key = SortKey({t[firstField_ - 1], t[secondField_ - 1]});
  char* at = nullptr;
  const uint32_t place = keys_.Allocate(2 + key.size(), &at);
  const auto length = static_cast<uint16_t>(key.size());
  std::memcpy(at, &length, 2);
  std::memcpy(at + 2, key.data(), key.size());
  return place;
}

std::string_view Collection::Key(const Row& r) const {
  const char* at = keys_.At(r.key);
  uint16_t length;
  std::memcpy(&length, at, 2);
  return std::string_view(at + 2, length);
}

bool Collection::Before(const Row& a, const Row& b) const {
  // Keys are stored in the order rows arrive, so their places give the added order.
  if (keepOrder_) return a.key < b.key;
  const int order = Key(a).compare(Key(b));
  return order < 0 || (order == 0 && a.key < b.key);
}

void Collection::SetSortFields(int firstField, int secondField) {
  if (firstField == firstField_ && secondField == secondField_) return;
  firstField_ = firstField;
  secondField_ = secondField;
  // New keys in the present row order, so that equal texts keep it.
  keys_.Clear();
  for (Row& r : rows_) r.key = StoreKey(texts_.At(r.texts));
  if (observer_) observer_->AboutToReset();
  SortRows();
  if (observer_) observer_->Reset();
}

ListRow Collection::At(int row) const {
  const Row& r = rows_[row];
  ListRow out;
  out.fields.stored_ = texts_.At(r.texts);
  out.reminder = r.flags & kReminder;
  out.marked = r.flags & kMarked;
  out.business = r.flags & kBusiness;
  out.groups = r.groups;
  out.privateValue = r.privateValue;
  out.record = r.record;
  return out;
}

int Collection::RowOfRecord(int32_t record) const {
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].record == record) return static_cast<int>(i);
  return -1;
}

size_t Collection::MemoryBytes() const { return rows_.capacity() * sizeof(Row) + texts_.Bytes() + keys_.Bytes(); }

void Collection::Clear() {
  if (observer_) observer_->AboutToReset();
  // The room goes back too: a window that listed all cards once should not keep it.
  std::vector<Row>().swap(rows_);
  texts_.Clear();
  keys_.Clear();
  caret_ = 0;
  keepOrder_ = false;
  if (observer_) observer_->Reset();
}

int Collection::InsertSorted(const Row& row) {
  auto it = std::upper_bound(rows_.begin(), rows_.end(), row,
                             [this](const Row& a, const Row& b) { return Before(a, b); });
  int at = static_cast<int>(it - rows_.begin());
  if (observer_) observer_->AboutToInsert(at);
  rows_.insert(it, row);
  if (caret_ >= at && caret_ < Count() - 1 && Count() > 1) ++caret_;
  if (observer_) observer_->Inserted(at);
  return at;
}

Collection::Row Collection::RowOf(const ListEntry& entry) {
  Row row;
  row.texts = StoreTexts(entry.fields);
  row.key = StoreKey(texts_.At(row.texts));
  row.record = entry.record;
  row.privateValue = entry.privateValue;
  for (int g = 0; g < kGroupCount; ++g) row.groups = static_cast<uint16_t>(row.groups | (entry.groups[g] ? 1u << g : 0u));
  row.flags = static_cast<uint8_t>((entry.reminder ? kReminder : 0) | (entry.marked ? kMarked : 0) |
                                   (entry.business ? kBusiness : 0));
  return row;
}

int Collection::Add(const ListEntry& entry) {
  Row row = RowOf(entry);
  if (filling_) {
    rows_.push_back(row);
    return Count() - 1;
  }
  return InsertSorted(row);
}

void Collection::BeginFill(size_t expected) {
  if (observer_) observer_->AboutToReset();
  rows_.reserve(rows_.size() + expected);
  filling_ = true;
}

void Collection::EndFill(const std::function<void()>& pause) {
  SortRows(pause);
  filling_ = false;
  if (caret_ >= Count()) caret_ = 0;
  if (observer_) observer_->Reset();
}

void Collection::SortRows(const std::function<void()>& pause) {
  // The key's place decides between equal keys, so any sort keeps equal texts in the order
  // their rows came.
  auto before = [this](const Row& a, const Row& b) { return Before(a, b); };
  const size_t n = rows_.size();
  if (!pause || n <= kSortPiece) {
    std::sort(rows_.begin(), rows_.end(), before);
    return;
  }
  // A million rows take the better part of a second: sorted in pieces, then merged pass by
  // pass, with a pause after every piece of work. The merge needs a second table of rows
  // (20 bytes a row) while it runs.
  for (size_t at = 0; at < n; at += kSortPiece) {
    std::sort(rows_.begin() + at, rows_.begin() + std::min(at + kSortPiece, n), before);
    pause();
  }
  std::vector<Row> merged(n);
  size_t sincePause = 0;
  for (size_t width = kSortPiece; width < n; width *= 2) {
    Row* out = merged.data();
    for (size_t at = 0; at < n; at += 2 * width) {
      const Row* a = rows_.data() + at;
      const Row* const aEnd = rows_.data() + std::min(at + width, n);
      const Row* b = aEnd;
      const Row* const bEnd = rows_.data() + std::min(at + 2 * width, n);
      while (a < aEnd || b < bEnd) {
        // The left run came first: it wins ties, though keys of two rows are never equal.
        *out++ = (b == bEnd || (a < aEnd && !Before(*b, *a))) ? *a++ : *b++;
        if (++sincePause == kSortPiece) {
          sincePause = 0;
          pause();
        }
      }
    }
    rows_.swap(merged);
  }
}

void Collection::RemoveRun(int first, int count) {
  if (count <= 0) return;
  const int last = first + count - 1;
  if (observer_) observer_->AboutToRemove(first, last);
  bool wasSelected = false;
  for (int r = first; r <= last; ++r) wasSelected = wasSelected || (rows_[r].flags & kSelected);
  rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
  // The caret stays on its row, or moves to the row that took the place of the removed ones.
  if (caret_ > last) caret_ -= count;
  else if (caret_ > first) caret_ = first;
  if (caret_ >= Count()) caret_ = std::max(0, Count() - 1);
  if (observer_) {
    observer_->Removed(first, last);
    if (wasSelected) observer_->SelectionChanged();
  }
}

void Collection::Replace(int row, const ListEntry& entry) {
  if (keepOrder_) {
    Row& r = rows_[row];
    const uint32_t place = r.key;  // the row's place in the added order
    const bool selected = r.flags & kSelected;
    r = RowOf(entry);
    r.key = place;
    if (selected) r.flags |= kSelected;
    if (observer_) observer_->Changed(row);
    return;
  }
  Remove(row);
  Add(entry);
}

void Collection::SetMarked(int row, bool on) {
  Row& r = rows_[row];
  r.flags = static_cast<uint8_t>(on ? r.flags | kMarked : r.flags & ~kMarked);
  if (observer_) observer_->Changed(row);
}

void Collection::SetSelected(int row, bool on, bool notify) {
  Row& r = rows_[row];
  if (Selected(row) == on) return;
  r.flags = static_cast<uint8_t>(on ? r.flags | kSelected : r.flags & ~kSelected);
  if (notify && observer_) observer_->SelectionChanged();
}

void Collection::SelectAll(bool on) {
  for (Row& r : rows_) r.flags = static_cast<uint8_t>(on ? r.flags | kSelected : r.flags & ~kSelected);
  if (observer_) observer_->SelectionChanged();
}

int Collection::SelectedCount() const {
  int n = 0;
  for (const Row& r : rows_) n += (r.flags & kSelected) ? 1 : 0;
  return n;
}

std::vector<int> Collection::SelectedRows() const {
  std::vector<int> out;
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].flags & kSelected) out.push_back(static_cast<int>(i));
  return out;
}

std::string ListRow::Texts::FieldUtf8(int n) const { return base::Cp1252ToUtf8(Field(n)); }

}  // namespace cardfile
