// The collection ("Kollektion"): the sorted rows of a card-file window's list.
//
// Each row is a copy of one record's display texts and flags taken when the row was added;
// the collection is filled on demand and never follows the table by itself. Rows stay sorted
// by the locale-aware comparison of column 1's text followed by the second-rank field's text;
// column 1's text is compared as the blank-padded field it comes from, so a text that ends
// stands before every longer one with the same start ("Meier" + "Zeh" before "Meierhof").
// Equal sort texts keep the order in which their rows were added (a fill walks the current
// index, so equal names stand in index order).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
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

// One row as a fill hands it in, taken from the card image.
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

// Bytes kept in blocks that never move: a place once handed out stays valid, and growing
// never copies what is there (a list of a million rows would otherwise hold its old and its
// new copy at once while it grows). A place is one 32-bit number.
class ByteArena {
 public:
  static constexpr uint32_t kBlockBits = 18;
  static constexpr size_t kBlockSize = size_t{1} << kBlockBits;  // 256 KiB
  static constexpr size_t kMaxBlocks = size_t{1} << (32 - kBlockBits);

  // Room for n bytes (at most kBlockSize) in one piece: its place, and where to write them.
  uint32_t Allocate(size_t n, char** at);
  const char* At(uint32_t place) const {
    return blocks_[place >> kBlockBits].get() + (place & (kBlockSize - 1));
  }
  void Clear();  // gives all blocks back
  size_t Bytes() const { return blocks_.size() * kBlockSize; }

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t used_ = kBlockSize;  // bytes taken in the last block
};

// One listed row read back: its texts and flags as they were when the row was added. A view
// into the collection, valid until the collection next changes.
struct ListRow {
  // The 18 display texts without their trailing blanks, indexed from 0 like EntryTexts.
  class Texts {
   public:
    std::string_view operator[](size_t i) const {
      const auto* lengths = reinterpret_cast<const uint8_t*>(stored_);
      size_t at = EntryTexts::kCount;
      for (size_t f = 0; f < i; ++f) at += lengths[f];
      return std::string_view(stored_ + at, lengths[i]);
    }
    // Display field n (1 … 18, CardField).
    std::string_view Field(int n) const { return (*this)[static_cast<size_t>(n - 1)]; }
    // The same text in UTF-8, for the list's view.
    std::string FieldUtf8(int n) const;

   private:
    friend class Collection;
    const char* stored_ = nullptr;  // 18 length bytes, then the texts one after the other
  };

  Texts fields;
  bool reminder = false;
  bool marked = false;
  bool business = false;
  uint16_t groups = 0;  // bit g-1 for group g
  int32_t privateValue = 0;
  int32_t record = 0;
  bool Group(int g) const { return (groups >> (g - 1)) & 1; }
};

// Told of changes so that a view model can follow.
class CollectionObserver {
 public:
  virtual ~CollectionObserver() = default;
  virtual void AboutToReset() = 0;
  virtual void Reset() = 0;
  virtual void AboutToInsert(int row) = 0;
  virtual void Inserted(int row) = 0;
  virtual void AboutToRemove(int first, int last) = 0;
  virtual void Removed(int first, int last) = 0;
  virtual void Changed(int row) = 0;
  virtual void SelectionChanged() = 0;
};

// The rows are kept compact, so that a list of all cards of a full card file (999,999) fits in
// little memory: per row 20 bytes of flags and places; its texts without trailing blanks in one
// arena, its sort key in another; nothing is allocated per row.
class Collection {
 public:
  void SetObserver(CollectionObserver* o) { observer_ = o; }
  // Which display fields make the sort text (column 1's field and the second rank).
  void SetSortFields(int firstField, int secondField);

  int Count() const { return static_cast<int>(rows_.size()); }
  ListRow At(int row) const;
  int RowOfRecord(int32_t record) const;  // -1 when not listed

  void Clear();
  // Adds one row at its sorted place (after its equals); returns the row.
  int Add(const ListEntry& entry);
  // A fill: rows added between BeginFill and EndFill are sorted once at the end.
  // expected: how many rows the fill may bring (room is made for them at once).
  void BeginFill(size_t expected = 0);
  // pause, when given, is called between pieces of the sort (every kSortPiece rows sorted or
  // merged), so that a long sort can let the desktop's events in.
  void EndFill(const std::function<void()>& pause = {});
  static constexpr size_t kSortPiece = size_t{1} << 15;
  void Remove(int row) { RemoveRun(row, 1); }
  // Removes count rows from first on at once: one move of the rows behind them, however many.
  void RemoveRun(int first, int count);
  void Replace(int row, const ListEntry& entry);  // re-sorted, or in place while the added order is kept
  void SetMarked(int row, bool on);

  // Until the next Clear, rows stand in the order they were added instead of sorted: for a list
  // whose order is no field's (the birthdays ahead, by date). A replaced row keeps its place.
  void KeepAddedOrder() { keepOrder_ = true; }
  bool KeepsAddedOrder() const { return keepOrder_; }

  // Selection and caret.
  bool Selected(int row) const { return rows_[row].flags & kSelected; }
  void SetSelected(int row, bool on, bool notify = true);
  void SelectAll(bool on);
  int SelectedCount() const;
  std::vector<int> SelectedRows() const;  // ascending
  int Caret() const { return caret_; }
  void SetCaret(int row) { caret_ = row; }

  // Bytes held for the rows (their table and both arenas).
  size_t MemoryBytes() const;

 private:
  enum Flag : uint8_t { kReminder = 1, kMarked = 2, kBusiness = 4, kSelected = 8 };
  struct Row {
    uint32_t texts = 0;  // place in texts_: 18 length bytes, then the texts
    uint32_t key = 0;    // place in keys_: a 16-bit length, then the sort key
    int32_t record = 0;
    int32_t privateValue = 0;
    uint16_t groups = 0;
    uint8_t flags = 0;
  };
  static_assert(sizeof(Row) == 20);

  uint32_t StoreTexts(const EntryTexts& texts);
  Row RowOf(const ListEntry& entry);
  uint32_t StoreKey(const char* storedTexts);
  std::string_view Key(const Row& r) const;
  // Sort order: the key, then the key's place (keys are stored in the order rows arrive, so
  // equal texts keep that order).
  bool Before(const Row& a, const Row& b) const;
  void SortRows(const std::function<void()>& pause = {});
  int InsertSorted(const Row& row);

  std::vector<Row> rows_;
  ByteArena texts_, keys_;
  int firstField_ = 1, secondField_ = 2;
  int caret_ = 0;
  bool filling_ = false;
  bool keepOrder_ = false;
  CollectionObserver* observer_ = nullptr;
};

}  // namespace cardfile
