// Index files: a binary search tree of fixed-size nodes, one node per record.
//
// Record 0 (header, 21 bytes used):
//   OFFSET SIZE MEANING
//   0      2    version mark 0x5431 ("1T")
//   2      4    node number of the first key in key order (0 = none)
//   6      4    node number of the last key
//   10     1    key length L (<= 100)
//   11     2    zero
//   13     4    table record count at the last update
//   17     4    zero
// Node n at n * (L + 21):
//   0 record number (0 = no record), 4 own number, 8 right child (keys >= this),
//   12 left child (keys < this), 16 parent, 20 key length byte, 21 key bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/os.h"

namespace engine {

// The key function of an index: the key text of the work area's current record, computed
// from the record image. It may name what it reads of the image (0 = the deletion flag,
// 1 … = fields by number); a build then fills only those parts of the image for each record.
// A key function that names nothing may read the whole image.
class KeyFunction {
 public:
  KeyFunction() = default;
  KeyFunction(std::nullptr_t) {}
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, KeyFunction> &&
                                              std::is_invocable_r_v<std::string, F&>>>
  KeyFunction(F f, std::vector<int> reads = {}) : fn_(std::move(f)), reads_(std::move(reads)) {}

  std::string operator()() const { return fn_(); }
  explicit operator bool() const { return static_cast<bool>(fn_); }
  // The parts of the image the function reads; empty: any.
  const std::vector<int>& reads() const { return reads_; }

 private:
  std::function<std::string()> fn_;
  std::vector<int> reads_;
};

constexpr int kIndexSlots = 16;
constexpr int kWorkAreasForIndex = 35;  // work areas 1..35 each have kIndexSlots slots

// An index file as a typed value: its path as written (an extension "IND" is added when it has
// none) and its options. The command form ("NAME SOUNDEX", a quoted name with blanks) is read
// into one by ParseIndexName.
struct IndexName {
  IndexName() = default;
  IndexName(std::string p) : path(std::move(p)) {}  // NOLINT: a path is an index name without options
  std::string path;  // "" closes a slot
  bool nocache = false;
  bool soundex = false;
  bool descending = false;
};

// ---- public index operations (on the current work area) ----
void Set_Index_To(int order, const std::string& nameWithOptions, KeyFunction key);
void Set_Index_To(int order, const IndexName& index, KeyFunction key);
void CloseIndexes();  // slots 1-16 of the current work area
void SET_ORDER_TO(int order);
int CurrentOrder();
void FIND(const std::string& text);
void SeekNear(const std::string& text);
bool Found();
void SetExactSeek(bool on);
bool ExactSeekOn();
void Index_On(const std::string& nameWithOptions, KeyFunction key);
void Index_On(const IndexName& index, KeyFunction key);
void MakeIndex(const std::string& nameWithOptions, KeyFunction key);
void REINDEX(int order);
// One index of a build over several: the file with its options, and its key function.
struct IndexToBuild {
  IndexName index;
  KeyFunction key;
};
// MakeIndex for several index files of the current work area's table: the table is read once
// and every index's key is computed from that one pass (indexes whose keys would not fit the
// sort budget together take further passes). Each file is byte for byte what MakeIndex writes
// for it alone. Stops at the first error.
void MakeIndexes(const std::vector<IndexToBuild>& indexes);
// REINDEX of every index open in the current work area, in one pass over the table; the
// primary order stays as it was.
void ReindexAll();
std::string Soundex(const std::string& text);
std::string IndexFileName(int order);  // full name of the index in that slot, "" if empty

// Memory budget of the key sort in bytes; above it, pages spill to "843~~567.$$$".
void SetIndexSortBudget(size_t bytes);
size_t IndexSortBudget();
// Memory that the key orders of all open indexes may take together; an index whose order
// does not fit inserts by descending from the root.
void SetIndexOrderBudget(size_t bytes);
// Tests only: off makes every insertion descend from the root and writes every node at once
// (the file bytes are the same).
void SetIndexInsertShortcuts(bool on);

// ---- what the work-area layer calls ----
bool HasPrimaryIndex(int area);
// Primary-index movement for navigation: each returns the record number of the key reached,
// or 0 when there is none (the index's end or beginning flag is then set).
int32_t IndexFirstRecord(int area);
int32_t IndexLastRecord(int area);
int32_t IndexNextRecord(int area);
int32_t IndexPrevRecord(int area);
void IndexSyncWithRecord(int area);  // after GO, SET_ORDER_TO, a walk that ended at EOF
void IndexSaveKeys(int area);        // whenever a record became current
// Before Append or Replace writes the table record (the image as the record will read back,
// the record number the one it will have): every index's key. A key of the wrong length, or a
// key function that fails, ends the write before anything is written. An index whose key a
// replace changes is marked unfinished on disk first, so that from the table write on until
// its nodes and true count follow, it fails the count check; an index whose key stays is not
// touched at all.
void IndexPrepareWrite(int area, bool append);
// After the record was written: the keys prepared go into their indexes. An index that cannot
// follow is left stale (see StaleIndexFiles) and the error stands as reported.
void IndexInsertKeys(int area);      // after Append
void IndexReplaceKeys(int area);     // after Replace
// Full names of the area's indexes whose upkeep failed after a record was written: their file
// keeps failing the count check, nothing more is written to it, and the next opening rebuilds
// it.
std::vector<std::string> StaleIndexFiles(int area);
void CloseAreaIndexes(int area);     // when the work area closes
// Writes every open index's pending nodes and then its header with the true count; false
// when an error was reported (the header on disk then keeps failing the count check).
bool CommitAreaIndexes(int area);
bool IndexFileInUse(const std::string& fullName);

// Hooks the work-area layer installs: the index layer never reads the table itself.
// Every public index operation works on the area that currentArea names.
struct IndexTableHooks {
  std::function<int()> currentArea;
  std::function<bool(int area, int32_t record)> goRecord;  // read record into the image, make it current
  std::function<int32_t(int area)> recordNumber;           // the current record number
  std::function<int32_t(int area)> recordCount;
  std::function<std::string(int area)> tableName;
  std::function<bool(int area)> visible;  // the current record passes the deleted-record filter
  std::function<bool(int area)> tableOpen;
  std::function<bool(int area)> tableReadOnly;  // the area only reads: its indexes open read-only
  std::function<void(int area)> gotoEof;  // record count + 1, EOF set, image cleared
  // Like goRecord for a pass that asks for records 1, 2, 3 … in turn and writes nothing
  // meanwhile (the index build): the table is read in large blocks. beginPass names what the
  // pass needs of each record's image (as KeyFunction::reads; empty: everything); endPass frees
  // the blocks and leaves the whole current record in the image.
  std::function<void(int area, const std::vector<int>& reads)> beginPass;
  std::function<bool(int area, int32_t record)> goRecordInPass;
  std::function<void(int area)> endPass;
};
// goRecord must only read the record and make it current; it must not call back into the
// index layer (the index layer positions itself).
void InstallIndexTableHooks(IndexTableHooks hooks);

// Flushes an index file's handle to disk.
namespace Index4 {
void FlushFile(base::os::File& file);
}

void ResetIndexState();

}  // namespace engine
