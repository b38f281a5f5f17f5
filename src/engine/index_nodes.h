// An open index file and its nodes: reading, the pending writes and the unfinished mark.
// Internal to the index layer; the on-disk format is documented in index_file.h.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/index_internal.h"
#include "engine/index_key_order.h"
#include "base/os.h"

namespace engine::index_detail {

// A node as read from the file; the key is held in place, so visiting a node allocates nothing.
struct Node {
  int32_t rec = 0, own = 0, right = 0, left = 0, parent = 0;
  uint8_t keyLen = 0;
  char keyBytes[kMaxKeyLength];
  std::string_view key() const { return {keyBytes, keyLen}; }
  void setKey(std::string_view k) {
    keyLen = static_cast<uint8_t>(std::min<size_t>(k.size(), kMaxKeyLength));
    std::memcpy(keyBytes, k.data(), keyLen);
  }
};

Node MakeNode(int32_t rec, int32_t own, int32_t right, int32_t left, int32_t parent, std::string_view key);

// Nodes written since the last flush. Reads see them first; they reach the file in large
// writes, in node order, when the index is closed, when a replace ends and whenever they
// grow beyond kDirtyLimit bytes. Appends come in runs (imports, copies), and one write per
// node made them wait on the system for every node.
struct DirtyNodes {
  std::unordered_map<int32_t, uint32_t> slotOf;  // node number -> slot
  std::vector<int32_t> nodes;                    // node number of each slot
  std::vector<uint8_t> bytes;                    // slot i at i * node size
  bool empty() const { return nodes.empty(); }
  void clear() {
    slotOf.clear();
    nodes.clear();
    bytes.clear();
  }
};

struct IndexFile {
  std::string name;  // full path
  std::unique_ptr<base::os::File> file;
  int keyLength = 0;
  bool descending = false, soundex = false, nocache = false;
  KeyFunction key;
  int nodeSize = 0;
  uint8_t header[kHeaderSize] = {};
  bool headerChanged = false;
  bool markedUnfinished = false;  // the header on disk carries kUnfinishedCount
  std::vector<uint8_t> cache;  // 256 node slots while this is a primary index with cache
  Node cur;                    // the current node (own == 0: none)
  bool bof = false, eof = false;
  std::string savedKey;
  int64_t fileNodes = 0;  // records in the file, record 0 included
  int32_t reusable = 0;   // node number freed by the last deletion, taken by the next insertion
  int area = 0, order = 0;
  // Steps of the current walk in one direction; a sound walk never passes more nodes than the
  // file holds, so more steps mean the links run in a circle.
  int walkDir = 0;
  int64_t walkSteps = 0;
  DirtyNodes dirty;
  std::unique_ptr<KeyOrder> keyOrder;  // built on the first insertion, see KeyOrder
  bool orderRefused = false;           // the tree or the budget did not allow one: descend
  // The key of the record being written, computed before the table record was written (see
  // IndexPrepareWrite); keyPending while its upkeep has yet to follow.
  std::string pendingKey;
  bool keyPending = false;
  // The upkeep failed after the table record was written, so the tree no longer agrees with
  // the table. The file keeps failing the count check on disk (no commit gives it a true
  // count again) and is rebuilt at the next opening; until then nothing is written to it.
  bool stale = false;

  int32_t first() const { return GetLe32(header + 2); }
  int32_t last() const { return GetLe32(header + 6); }
  int32_t count() const { return GetLe32(header + kHeaderCountOffset); }
  void setFirst(int32_t n) { PutLe32(header + 2, n); headerChanged = true; }
  void setLast(int32_t n) { PutLe32(header + 6, n); headerChanged = true; }
  void setCount(int32_t n) { PutLe32(header + kHeaderCountOffset, n); headerChanged = true; }
};

// Tests only: off makes every insertion descend from the root and writes every node at once.
extern bool g_insertShortcuts;

// Messages naming the index.
std::string DamagedText(const IndexFile& ix, const std::string& what);
[[noreturn]] void FailIo(int code, const std::string& text);
// The key of the image in stored form; CheckedKey fails with 216 on a wrong length.
std::string CurrentKey(IndexFile& ix);
std::string CheckedKey(IndexFile& ix, const char* op);

Node ReadNode(IndexFile& ix, int32_t n);
void WriteNode(IndexFile& ix, const Node& node);
void MarkUnfinished(IndexFile& ix);
void FlushNodes(IndexFile& ix);

}  // namespace engine::index_detail
