// The collection ("Kollektion"): the sorted rows of a card-file window's list.
//
// Each row is a copy of one record's display texts and flags taken when the row was added;
// the collection is filled on demand and never follows the table by itself. Rows stay sorted
// by the locale-aware comparison of column 1's text followed by the second-rank field's text.
// Equal sort texts keep the order in which their rows were added (a fill walks the current
// index, so equal names stand in index order).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cardfile {

// The 18 display texts of one entry, kept in place in the card image's own form: each text is
// a length byte followed by room for its field's width (a longer text is cut there), so an entry
// is taken from the image with one copy and allocates nothing. Indexed from 0 like an array.
class EntryTexts {
 public:
  static constexpr size_t kCount = 18;
  // Fields 1 … 17 and the display date (field 18).
  static constexpr std::array<uint8_t, kCount> kWidth = {30, 30, 30, 30, 7,  20, 7,  20, 30,
                                                         30, 30, 15, 20, 20, 20, 20, 20, 10};

  std::string_view operator[](size_t i) const {
    const char* p = bytes_.data() + kStart[i];
    size_t n = static_cast<uint8_t>(p[0]);
    return std::string_view(p + 1, n < kWidth[i] ? n : kWidth[i]);
  }
  void Set(size_t i, std::string_view text) {
    size_t n = text.size() < kWidth[i] ? text.size() : kWidth[i];
    char* p = bytes_.data() + kStart[i];
    p[0] = static_cast<char>(n);
    std::memcpy(p + 1, text.data(), n);
  }
  // All texts at once from the image's run of length-prefixed display fields (kImageSize bytes).
  static constexpr size_t kImageSize = [] {
    size_t n = 0;
    for (uint8_t w : kWidth) n += 1 + w;
    return n;
  }();
  void AssignImage(const void* fields) { std::memcpy(bytes_.data(), fields, kImageSize); }

 private:
  static constexpr std::array<uint16_t, kCount> kStart = [] {
    std::array<uint16_t, kCount> s{};
    for (size_t i = 1; i < kCount; ++i) s[i] = static_cast<uint16_t>(s[i - 1] + 1 + kWidth[i - 1]);
    return s;
  }();
  std::array<char, kImageSize> bytes_{};
};

struct ListEntry {
  EntryTexts fields;  // display fields 1..18 (Windows-1252, as stored)
  bool reminder = false;
  std::array<bool, 10> groups{};
  bool marked = false;
  bool business = false;
  int32_t privateValue = 0;
  int32_t record = 0;
};

// A byte string whose plain byte order is the locale-aware order of the Windows-1252 text:
// letters compare without regard to case and accents first ("Ärger" next to "Arger", "ß" as
// "ss"), hyphens and apostrophes do not count at that level, blanks and punctuation stand before
// digits and digits before letters; accents and then case (lower before upper) break ties.
std::string CollationKey(std::string_view cp1252);
int CompareTexts(std::string_view a, std::string_view b);  // <0, 0, >0 by CollationKey

// Told of changes so that a view model can follow.
class CollectionObserver {
 public:
  virtual ~CollectionObserver() = default;
  virtual void AboutToReset() = 0;
  virtual void Reset() = 0;
  virtual void AboutToInsert(int row) = 0;
  virtual void Inserted(int row) = 0;
  virtual void AboutToRemove(int row) = 0;
  virtual void Removed(int row) = 0;
  virtual void Changed(int row) = 0;
  virtual void SelectionChanged() = 0;
};

class Collection {
 public:
  void SetObserver(CollectionObserver* o) { observer_ = o; }
  // Which display fields make the sort text (column 1's field and the second rank).
  void SetSortFields(int firstField, int secondField);

  int Count() const { return static_cast<int>(rows_.size()); }
  const ListEntry& At(int row) const { return rows_[row].entry; }
  int RowOfRecord(int32_t record) const;  // -1 when not listed

  void Clear();
  // Adds one row at its sorted place (after its equals); returns the row.
  int Add(ListEntry entry);
  // A fill: rows added between BeginFill and EndFill are sorted once at the end.
  // expected: how many rows the fill may bring (room is made for them at once).
  void BeginFill(size_t expected = 0);
  void EndFill();
  void Remove(int row);
  void Replace(int row, ListEntry entry);  // re-sorted
  void SetMarked(int row, bool on);

  // Selection and caret.
  bool Selected(int row) const { return rows_[row].selected; }
  void SetSelected(int row, bool on, bool notify = true);
  void SelectAll(bool on);
  int SelectedCount() const;
  std::vector<int> SelectedRows() const;  // ascending
  int Caret() const { return caret_; }
  void SetCaret(int row) { caret_ = row; }

 private:
  // A row's sort key lies in keys_ (an area that only grows until the list is emptied or
  // sorted anew, so that a fill allocates nothing per row).
  struct Row {
    uint32_t keyAt = 0, keyLength = 0;
    ListEntry entry;
    bool selected = false;
  };
  // Appends the key of an entry to keys_; its place and length there.
  std::pair<uint32_t, uint32_t> AppendKeyOf(const ListEntry& e);
  std::string_view Key(const Row& r) const { return std::string_view(keys_).substr(r.keyAt, r.keyLength); }
  void SortRows();
  int InsertSorted(Row row);

  std::vector<Row> rows_;
  std::string keys_;
  int firstField_ = 1, secondField_ = 2;
  int caret_ = 0;
  bool filling_ = false;
  CollectionObserver* observer_ = nullptr;
};

}  // namespace cardfile
