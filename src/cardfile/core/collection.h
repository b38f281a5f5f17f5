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
#include <string>
#include <string_view>
#include <vector>

namespace cardfile {

struct ListEntry {
  std::array<std::string, 18> fields;  // display fields 1..18 (Windows-1252, as stored)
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
  void BeginFill();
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
  struct Row {
    std::string key;
    ListEntry entry;
    bool selected = false;
  };
  std::string KeyOf(const ListEntry& e) const;
  int InsertSorted(Row row);

  std::vector<Row> rows_;
  int firstField_ = 1, secondField_ = 2;
  int caret_ = 0;
  bool filling_ = false;
  CollectionObserver* observer_ = nullptr;
};

}  // namespace cardfile
