// Index files: opening and closing, the primary order, search, walks in key order and key
// maintenance. The on-disk format is documented in index_file.h.
#include "engine/index_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <numeric>
#include <string_view>
#include <unordered_map>

#include "engine/charset.h"
#include "engine/errors.h"
#include "engine/index_internal.h"
#include "engine/os.h"

namespace engine {

using namespace index_detail;

namespace {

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

Node MakeNode(int32_t rec, int32_t own, int32_t right, int32_t left, int32_t parent, std::string_view key) {
  Node n;
  n.rec = rec;
  n.own = own;
  n.right = right;
  n.left = left;
  n.parent = parent;
  n.setKey(key);
  return n;
}

// ---- the key order of an open index ----
//
// An insertion descends from the root to a leaf. Keys that keep falling at the same place (the
// ascending record numbers of the deletion index, a growing run of empty fields) form a chain
// that every further insertion walks to its end. The place can be found without the walk:
// with equal keys going right, the new node becomes the right child of its in-order
// predecessor (the last key not greater than the new one) when that has no right child, else
// the left child of its in-order successor — exactly the leaf the descent ends at, as long as
// an in-order walk of the tree gives ascending keys.
//
// KeyOrder lists the node numbers of the tree in key order, in blocks of a few hundred, with
// every node's key kept by node number. It is built from the file on the first insertion of
// an open index, follows every insertion and deletion, and is dropped after any error; all its
// indexes together stay within a memory budget, and an index whose order does not fit
// inserts by the descent alone.

constexpr size_t kDefaultOrderBudget = size_t(256) << 20;
size_t g_orderBudget = kDefaultOrderBudget;
size_t g_orderUsed = 0;
bool g_insertShortcuts = true;

class KeyOrder {
 public:
  // A place in the order: block si of the sequence, index i inside it.
  struct Pos {
    size_t si = 0, i = 0;
  };

  explicit KeyOrder(int keyLength) : L_(keyLength) {}
  ~KeyOrder() { g_orderUsed -= charged_; }
  KeyOrder(const KeyOrder&) = delete;
  KeyOrder& operator=(const KeyOrder&) = delete;

  // Room for node numbers below nodes; false when the budget does not allow it.
  bool Reserve(int64_t nodes) {
    if (nodes <= size_) return true;
    if (nodes > capacity_) {
      // room to grow, so that appends do not move the keys again and again
      const size_t perNode = size_t(L_) + kPerNode;
      const size_t others = g_orderUsed - charged_;
      int64_t want = nodes + nodes / 4 + 1024;
      if (others + size_t(want) * perNode > g_orderBudget) want = nodes;
      if (others + size_t(want) * perNode > g_orderBudget) return false;
      keys_.reserve(static_cast<size_t>(want) * L_);
      blockOf_.reserve(static_cast<size_t>(want));
      charged_ = size_t(want) * perNode;
      g_orderUsed = others + charged_;
      capacity_ = want;
    }
    keys_.resize(static_cast<size_t>(nodes) * L_);
    blockOf_.resize(static_cast<size_t>(nodes), -1);
    size_ = nodes;
    return true;
  }

  bool empty() const { return seq_.empty(); }
  const uint8_t* Key(int32_t n) const { return keys_.data() + size_t(n) * L_; }
  uint8_t* KeySlot(int32_t n) { return keys_.data() + size_t(n) * L_; }

  // Appends a node, its key already in its slot, behind all others (while the order is built
  // from an in-order walk).
  void PushBack(int32_t n) {
    if (seq_.empty() || Block(seq_.size() - 1).size() >= kBlock) seq_.push_back(NewBlock());
    const int32_t id = seq_.back();
    blocks_[id].push_back(n);
    blockOf_[n] = id;
  }

  // The place behind the last key not greater than key.
  Pos UpperBound(const uint8_t* key) const {
    if (seq_.empty()) return Pos{};
    // the first block whose last key is greater
    size_t lo = 0, hi = seq_.size();
    while (lo < hi) {
      size_t mid = (lo + hi) / 2;
      if (std::memcmp(Key(Block(mid).back()), key, L_) > 0)
        hi = mid;
      else
        lo = mid + 1;
    }
    if (lo == seq_.size()) return Pos{seq_.size() - 1, Block(seq_.size() - 1).size()};
    const std::vector<int32_t>& b = Block(lo);
    size_t l = 0, h = b.size();
    while (l < h) {
      size_t m = (l + h) / 2;
      if (std::memcmp(Key(b[m]), key, L_) > 0)
        h = m;
      else
        l = m + 1;
    }
    return Pos{lo, l};
  }

  // The node before the place and the node at it; 0 when there is none.
  int32_t Before(const Pos& p) const {
    if (seq_.empty()) return 0;
    if (p.i > 0) return Block(p.si)[p.i - 1];
    return p.si > 0 ? Block(p.si - 1).back() : 0;
  }
  int32_t At(const Pos& p) const {
    if (seq_.empty() || p.i >= Block(p.si).size()) return 0;
    return Block(p.si)[p.i];
  }

  // Puts node n with its key at the place; Reserve(n + 1) must have succeeded.
  void InsertAt(const Pos& p, int32_t n, const uint8_t* key) {
    if (seq_.empty()) seq_.push_back(NewBlock());
    std::memcpy(keys_.data() + size_t(n) * L_, key, L_);
    int32_t id = seq_[p.si];
    std::vector<int32_t>& b = blocks_[id];
    b.insert(b.begin() + static_cast<std::ptrdiff_t>(p.i), n);
    blockOf_[n] = id;
    if (b.size() >= 2 * kBlock) {
      int32_t other = NewBlock();
      std::vector<int32_t>& nb = blocks_[other];
      std::vector<int32_t>& ob = blocks_[id];  // NewBlock may have moved the blocks
      nb.assign(ob.begin() + kBlock, ob.end());
      ob.resize(kBlock);
      for (int32_t m : nb) blockOf_[m] = other;
      seq_.insert(seq_.begin() + static_cast<std::ptrdiff_t>(p.si) + 1, other);
    }
  }

  // Takes node n out of the order; false when it is not in it.
  bool Remove(int32_t n) {
    int32_t id = n >= 0 && n < size_ ? blockOf_[n] : -1;
    if (id < 0) return false;
    std::vector<int32_t>& b = blocks_[id];
    auto it = std::find(b.begin(), b.end(), n);
    if (it == b.end()) return false;
    b.erase(it);
    blockOf_[n] = -1;
    if (b.empty()) {
      seq_.erase(std::find(seq_.begin(), seq_.end(), id));
      freeBlocks_.push_back(id);
    }
    return true;
  }

  // Node to takes the place and key of node from (which leaves the order).
  bool Rename(int32_t from, int32_t to) {
    int32_t id = from >= 0 && from < size_ ? blockOf_[from] : -1;
    if (id < 0 || to < 0 || to >= size_ || blockOf_[to] >= 0) return false;
    std::vector<int32_t>& b = blocks_[id];
    auto it = std::find(b.begin(), b.end(), from);
    if (it == b.end()) return false;
    *it = to;
    blockOf_[from] = -1;
    blockOf_[to] = id;
    std::memcpy(keys_.data() + size_t(to) * L_, Key(from), L_);
    return true;
  }

 private:
  static constexpr size_t kBlock = 256;         // a block splits when it reaches twice this
  static constexpr size_t kPerNode = 4 + 4 + 8;  // block number, entry, slack of half-full blocks

  const std::vector<int32_t>& Block(size_t si) const { return blocks_[seq_[si]]; }
  int32_t NewBlock() {
    if (!freeBlocks_.empty()) {
      int32_t id = freeBlocks_.back();
      freeBlocks_.pop_back();
      return id;
    }
    blocks_.emplace_back();
    blocks_.back().reserve(kBlock);
    return static_cast<int32_t>(blocks_.size() - 1);
  }

  int L_;
  int64_t size_ = 0, capacity_ = 0;  // node numbers below size_ have a key slot
  size_t charged_ = 0;
  std::vector<uint8_t> keys_;                 // node n's key at n * L
  std::vector<int32_t> blockOf_;              // node n's block, -1 when not in the order
  std::vector<std::vector<int32_t>> blocks_;  // node numbers in key order, by block number
  std::vector<int32_t> seq_;                  // block numbers in key order
  std::vector<int32_t> freeBlocks_;
};

// Nodes written since the last flush. Reads see them first; they reach the file in large
// writes, in node order, when the index is closed, when a replace ends and whenever they
// grow beyond kDirtyLimit bytes. Appends come in runs (imports, copies), and one write per
// node made them wait on the system for every node.
constexpr size_t kDirtyLimit = size_t(4) << 20;
constexpr size_t kFlushGap = 4096;  // clean bytes between dirty nodes rewritten rather than split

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
  std::unique_ptr<os::File> file;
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

struct AreaIndexes {
  std::unique_ptr<IndexFile> slot[kIndexSlots + 1];
  int primary = 1;  // the order whose index leads navigation
};

IndexTableHooks g_hooks;
// Never destroyed, like the work areas: an index still open when the process ends is closed by
// the engine's exit procedure, not torn down after the file layer it writes through.
using AreaIndexTable = std::array<AreaIndexes, kWorkAreasForIndex + 1>;
AreaIndexTable& g_areas = *new AreaIndexTable;
bool g_found = false;
bool g_exactSeek = false;
constexpr size_t kDefaultSortBudget = size_t(256) << 20;
size_t g_sortBudget = kDefaultSortBudget;

AreaIndexes& Area(int area) {
  if (area < 0 || area > kWorkAreasForIndex) area = 0;  // slot 0 is never used by callers
  return g_areas[area];
}

IndexFile* Primary(int area) {
  AreaIndexes& a = Area(area);
  return a.slot[a.primary].get();
}

// ---- messages ----

std::string DamagedText(const IndexFile& ix, const std::string& what) {
  return "Beschädigte Indexdatei. " + ix.name + " (" + what + ").";
}

[[noreturn]] void FailIo(int code, const std::string& text) { Fail(code, text); }

std::string KeyLengthText(const IndexFile& ix, const std::string& key, const char* op) {
  return "Benützer-definierte Schlüsselfunktion gibt unkorrekte Schlüssellänge.\r\nErwartete "
         "Schlüssellänge= " +
         std::to_string(ix.keyLength) + "\r\nSchlüssel= [" + KeyForMessage(key) + "] " + ix.name + " " + op;
}

std::string CurrentKey(IndexFile& ix) {
  std::string text = ix.key ? CallKeyFunction(ix.key, ix.name) : std::string();
  return StoredKey(text, ix.soundex, ix.descending);
}

std::string CheckedKey(IndexFile& ix, const char* op) {
  std::string k = CurrentKey(ix);
  if (static_cast<int>(k.size()) != ix.keyLength) Fail(216, KeyLengthText(ix, k, op));
  return k;
}

// ---- nodes ----

int32_t RecordCountOf(int area) { return g_hooks.recordCount ? g_hooks.recordCount(area) : 0; }

void DecodeNode(const IndexFile& ix, const uint8_t* p, Node& n) {
  n.rec = GetLe32(p);
  n.own = GetLe32(p + 4);
  n.right = GetLe32(p + 8);
  n.left = GetLe32(p + 12);
  n.parent = GetLe32(p + 16);
  n.keyLen = static_cast<uint8_t>(ix.keyLength);
  std::memcpy(n.keyBytes, p + kNodeFixed, ix.keyLength);
}

void EncodeNode(const IndexFile& ix, const Node& n, uint8_t* p) {
  PutLe32(p, n.rec);
  PutLe32(p + 4, n.own);
  PutLe32(p + 8, n.right);
  PutLe32(p + 12, n.left);
  PutLe32(p + 16, n.parent);
  p[20] = static_cast<uint8_t>(ix.keyLength);
  std::memset(p + kNodeFixed, 0, ix.keyLength);
  std::memcpy(p + kNodeFixed, n.keyBytes, std::min<size_t>(n.keyLen, ix.keyLength));
}

Node ReadNode(IndexFile& ix, int32_t n) {
  if (n == 0)
    Fail(254, "Ungültige Knotennummer (0) im DBF Arbeitsbereich " + std::to_string(ix.area) + ", Order " +
                  std::to_string(ix.order) + " " + ix.name);
  if (n < 0 || n >= ix.fileNodes)
    Fail(222, DamagedText(ix, "Knoten " + std::to_string(n) + " außerhalb der Datei"));
  uint8_t buf[kNodeFixed + kMaxKeyLength];
  uint8_t* slot = nullptr;
  if (!ix.cache.empty() && n <= kCacheNodes) {
    slot = ix.cache.data() + size_t(n - 1) * ix.nodeSize;
    if (GetLe32(slot + 4) != 0) {
      Node node;
      DecodeNode(ix, slot, node);
      return node;
    }
  }
  if (!ix.dirty.empty()) {
    auto it = ix.dirty.slotOf.find(n);
    if (it != ix.dirty.slotOf.end()) {
      Node node;
      DecodeNode(ix, ix.dirty.bytes.data() + size_t(it->second) * ix.nodeSize, node);
      return node;
    }
  }
  size_t got = 0;
  int rc = ix.file->ReadAt(uint64_t(n) * ix.nodeSize, buf, ix.nodeSize, &got);
  if (rc != os::kOk) FailIo(rc, "Fehler beim Lesen der Indexdatei: " + ix.name);
  if (got != size_t(ix.nodeSize))
    Fail(222, DamagedText(ix, "Knoten " + std::to_string(n) + " außerhalb der Datei"));
  Node node;
  DecodeNode(ix, buf, node);
  if (node.own != n || buf[20] != ix.keyLength)
    Fail(222, DamagedText(ix, "Knoten " + std::to_string(n) + " ungültig"));
  // A walk that reached such a node would end there as if the keys had run out.
  if (node.rec < 0 || node.rec > RecordCountOf(ix.area))
    Fail(222, DamagedText(ix, "Knoten " + std::to_string(n) + " verweist auf Datensatz " + std::to_string(node.rec) +
                                  " außerhalb der Tabelle"));
  if (slot) std::memcpy(slot, buf, ix.nodeSize);
  return node;
}

// Before the first node of a change reaches the file, the header on disk stops passing the
// count check; CommitIndexFile gives it the true count once every node it describes is written.
void MarkUnfinished(IndexFile& ix) {
  if (ix.markedUnfinished) return;
  uint8_t count[4];
  PutLe32(count, kUnfinishedCount);
  int rc = ix.file->WriteAt(kHeaderCountOffset, count, sizeof count);
  if (rc != os::kOk) FailIo(rc, "Fehler beim Schreiben der Indexdatei: " + ix.name);
  ix.markedUnfinished = true;
}

// Writes the pending nodes: runs of nodes close together go out as one write, the clean
// bytes between them as the file holds them. On an error the nodes stay pending.
void FlushNodes(IndexFile& ix) {
  DirtyNodes& d = ix.dirty;
  if (d.empty()) return;
  MarkUnfinished(ix);
  const size_t ns = size_t(ix.nodeSize);
  std::vector<uint32_t> bySlot(d.nodes.size());
  std::iota(bySlot.begin(), bySlot.end(), 0u);
  std::sort(bySlot.begin(), bySlot.end(), [&](uint32_t a, uint32_t b) { return d.nodes[a] < d.nodes[b]; });
  const int64_t gapNodes = int64_t(kFlushGap / ns);
  const int64_t spanNodes = std::max<int64_t>(1, int64_t(kDirtyLimit / ns));
  auto writeOrFail = [&](uint64_t offset, const uint8_t* p, size_t n) {
    int rc = ix.file->WriteAt(offset, p, n);
    if (rc != os::kOk) FailIo(rc, "Fehler beim Schreiben der Indexdatei: " + ix.name);
  };
  std::unique_ptr<uint8_t[]> span;
  size_t spanRoom = 0;
  for (size_t i = 0; i < bySlot.size();) {
    const int64_t lo = d.nodes[bySlot[i]];
    size_t j = i + 1;
    while (j < bySlot.size() && d.nodes[bySlot[j]] - d.nodes[bySlot[j - 1]] <= gapNodes + 1 &&
           d.nodes[bySlot[j]] - lo < spanNodes)
      ++j;
    const int64_t hi = d.nodes[bySlot[j - 1]];
    const size_t count = size_t(hi - lo + 1);
    const size_t bytes = count * ns;
    if (bytes > spanRoom) {
      span.reset(new uint8_t[bytes]);
      spanRoom = bytes;
    }
    bool whole = count == j - i;  // no clean node inside
    if (!whole) {
      size_t got = 0;
      int rc = ix.file->ReadAt(uint64_t(lo) * ns, span.get(), bytes, &got);
      if (rc != os::kOk) FailIo(rc, "Fehler beim Lesen der Indexdatei: " + ix.name);
      // every clean node inside must have come from the file
      whole = true;
      for (size_t k = i + 1; k < j && whole; ++k) {
        int64_t lastClean = d.nodes[bySlot[k]] - 1;
        if (lastClean > d.nodes[bySlot[k - 1]] && size_t(lastClean - lo + 1) * ns > got) whole = false;
      }
    }
    if (whole) {  // every byte of the span is now either read or pending
      for (size_t k = i; k < j; ++k)
        std::memcpy(span.get() + size_t(d.nodes[bySlot[k]] - lo) * ns, d.bytes.data() + size_t(bySlot[k]) * ns, ns);
      writeOrFail(uint64_t(lo) * ns, span.get(), bytes);
    } else {
      for (size_t k = i; k < j; ++k)
        writeOrFail(uint64_t(d.nodes[bySlot[k]]) * ns, d.bytes.data() + size_t(bySlot[k]) * ns, ns);
    }
    i = j;
  }
  d.clear();
}

void WriteNode(IndexFile& ix, const Node& node) {
  uint8_t buf[kNodeFixed + kMaxKeyLength];
  EncodeNode(ix, node, buf);
  if (!g_insertShortcuts) {  // the plain way: every node at once
    MarkUnfinished(ix);
    int rc = ix.file->WriteAt(uint64_t(node.own) * ix.nodeSize, buf, ix.nodeSize);
    if (rc != os::kOk) FailIo(rc, "Fehler beim Schreiben der Indexdatei: " + ix.name);
    if (!ix.cache.empty() && node.own >= 1 && node.own <= kCacheNodes)
      std::memcpy(ix.cache.data() + size_t(node.own - 1) * ix.nodeSize, buf, ix.nodeSize);
    ix.fileNodes = std::max<int64_t>(ix.fileNodes, int64_t(node.own) + 1);
    return;
  }
  DirtyNodes& d = ix.dirty;
  const size_t ns = size_t(ix.nodeSize);
  auto [it, added] = d.slotOf.try_emplace(node.own, static_cast<uint32_t>(d.nodes.size()));
  if (added) {
    d.nodes.push_back(node.own);
    d.bytes.resize(d.bytes.size() + ns);
  }
  std::memcpy(d.bytes.data() + size_t(it->second) * ns, buf, ns);
  if (!ix.cache.empty() && node.own >= 1 && node.own <= kCacheNodes)
    std::memcpy(ix.cache.data() + size_t(node.own - 1) * ix.nodeSize, buf, ix.nodeSize);
  ix.fileNodes = std::max<int64_t>(ix.fileNodes, int64_t(node.own) + 1);
  if (d.bytes.size() > kDirtyLimit) FlushNodes(ix);
}

// ---- the key order (see KeyOrder) ----

void DropOrder(IndexFile& ix) { ix.keyOrder.reset(); }

// Reads every node of the file in large blocks and lists the tree from node 1 in key order.
// Null when a reached node is unsound, the links revisit a node, the keys do not ascend or the
// budget is spent: insertion then descends from the root, which reports what is wrong as it
// meets it.
std::unique_ptr<KeyOrder> BuildOrder(IndexFile& ix) {
  const int L = ix.keyLength;
  const int64_t nodes = ix.fileNodes;
  auto order = std::make_unique<KeyOrder>(L);
  if (!order->Reserve(nodes + 1)) return nullptr;
  if (ix.first() == 0) return order;  // node 1 waits for the first key, outside the order
  if (nodes < 2) return nullptr;
  // The links of every node; left = -1 marks a node that is not sound.
  std::vector<int32_t> left(static_cast<size_t>(nodes), -1), right(static_cast<size_t>(nodes), 0);
  const int64_t chunkNodes = std::max<int64_t>(1, (int64_t(1) << 20) / ix.nodeSize);
  std::vector<uint8_t> buf(static_cast<size_t>(chunkNodes) * ix.nodeSize);
  for (int64_t from = 1; from < nodes; from += chunkNodes) {
    int64_t n = std::min(chunkNodes, nodes - from);
    size_t got = 0;
    if (ix.file->ReadAt(uint64_t(from) * ix.nodeSize, buf.data(), size_t(n) * ix.nodeSize, &got) != os::kOk)
      return nullptr;
    for (int64_t k = 0; k < n; ++k) {
      if (size_t(k + 1) * ix.nodeSize > got) break;  // behind the end: only pending nodes
      const int64_t num = from + k;
      const uint8_t* p = buf.data() + size_t(k) * ix.nodeSize;
      // the cache holds what reads of the low nodes see
      if (!ix.cache.empty() && num <= kCacheNodes) {
        const uint8_t* slot = ix.cache.data() + size_t(num - 1) * ix.nodeSize;
        if (GetLe32(slot + 4) != 0) p = slot;
      }
      if (GetLe32(p + 4) != num || p[20] != L) continue;
      left[num] = GetLe32(p + 12);
      right[num] = GetLe32(p + 8);
      std::memcpy(order->KeySlot(static_cast<int32_t>(num)), p + kNodeFixed, L);
    }
  }
  // pending nodes are newer than the file (and may lie beyond its end)
  for (size_t k = 0; k < ix.dirty.nodes.size(); ++k) {
    const int32_t num = ix.dirty.nodes[k];
    const uint8_t* p = ix.dirty.bytes.data() + k * size_t(ix.nodeSize);
    if (num < 1 || num >= nodes) continue;
    left[num] = GetLe32(p + 12);
    right[num] = GetLe32(p + 8);
    std::memcpy(order->KeySlot(num), p + kNodeFixed, L);
  }
  // In-order walk from the root.
  std::vector<uint8_t> seen(static_cast<size_t>(nodes), 0);
  std::vector<int32_t> stack;
  const uint8_t* prev = nullptr;
  int32_t n = 1;
  while (n != 0 || !stack.empty()) {
    while (n != 0) {
      if (n < 1 || n >= nodes || seen[n] || left[n] < 0) return nullptr;
      seen[n] = 1;
      stack.push_back(n);
      n = left[n];
    }
    n = stack.back();
    stack.pop_back();
    const uint8_t* key = order->Key(n);
    if (prev && std::memcmp(prev, key, L) > 0) return nullptr;
    prev = key;
    order->PushBack(n);
    n = right[n];
  }
  return order;
}

// The order of an index for an insertion, built when missing; null when it cannot be had.
KeyOrder* OrderFor(IndexFile& ix) {
  if (!g_insertShortcuts || ix.orderRefused) return nullptr;
  if (!ix.keyOrder) {
    ix.keyOrder = BuildOrder(ix);
    if (!ix.keyOrder) ix.orderRefused = true;
  }
  return ix.keyOrder.get();
}

[[noreturn]] void FailCycle(const IndexFile& ix) { Fail(222, DamagedText(ix, "Zyklus in den Knotenverweisen")); }
// A walk in key order met a key smaller than the one before it (or larger, walking back).
[[noreturn]] void FailOutOfOrder(const IndexFile& ix, int32_t n) {
  Fail(222, DamagedText(ix, "Knoten " + std::to_string(n) + " außer der Schlüsselfolge"));
}

// A guard for one walk: more steps than nodes in the file means a circle.
struct StepGuard {
  const IndexFile& ix;
  int64_t steps = 0;
  void step() {
    if (++steps > ix.fileNodes) FailCycle(ix);
  }
};

// In-order successor by the links alone; own == 0 when there is none.
Node Successor(IndexFile& ix, const Node& from) {
  StepGuard g{ix};
  if (from.right != 0) {
    Node n = ReadNode(ix, from.right);
    while (n.left != 0) {
      g.step();
      n = ReadNode(ix, n.left);
    }
    return n;
  }
  Node child = from;
  for (;;) {
    g.step();
    if (child.parent == 0) return Node{};
    Node p = ReadNode(ix, child.parent);
    if (p.left == child.own) return p;
    if (p.right != child.own) Fail(222, DamagedText(ix, "Knoten " + std::to_string(child.own) + " ohne Elternverweis"));
    child = p;
  }
}

Node Predecessor(IndexFile& ix, const Node& from) {
  StepGuard g{ix};
  if (from.left != 0) {
    Node n = ReadNode(ix, from.left);
    while (n.right != 0) {
      g.step();
      n = ReadNode(ix, n.right);
    }
    return n;
  }
  Node child = from;
  for (;;) {
    g.step();
    if (child.parent == 0) return Node{};
    Node p = ReadNode(ix, child.parent);
    if (p.right == child.own) return p;
    if (p.left != child.own) Fail(222, DamagedText(ix, "Knoten " + std::to_string(child.own) + " ohne Elternverweis"));
    child = p;
  }
}

void CountWalk(IndexFile& ix, int dir) {
  if (ix.walkDir != dir) {
    ix.walkDir = dir;
    ix.walkSteps = 0;
  }
  if (++ix.walkSteps > ix.fileNodes) FailCycle(ix);
}

void ResetWalk(IndexFile& ix) {
  ix.walkDir = 0;
  ix.walkSteps = 0;
}

// NextKey: the current node moves to its successor; false (end flag set) at the last key.
bool NextKey(IndexFile& ix) {
  StepGuard g{ix};
  for (;;) {
    if (ix.cur.own == 0 || ix.cur.own == ix.last()) {
      ix.eof = true;
      return false;
    }
    CountWalk(ix, 1);
    Node n = Successor(ix, ix.cur);
    if (n.own == 0) Fail(254, "Ungültige Knotennummer (0) im DBF Arbeitsbereich " + std::to_string(ix.area) +
                                  ", Order " + std::to_string(ix.order) + " " + ix.name);
    if (n.own == ix.cur.own) FailCycle(ix);
    if (std::memcmp(n.keyBytes, ix.cur.keyBytes, ix.keyLength) < 0) FailOutOfOrder(ix, n.own);
    ix.cur = n;
    if (n.rec != 0) return true;
    g.step();
  }
}

bool PrevKey(IndexFile& ix) {
  StepGuard g{ix};
  for (;;) {
    if (ix.cur.own == 0 || ix.cur.own == ix.first()) {
      ix.bof = true;
      return false;
    }
    CountWalk(ix, -1);
    Node n = Predecessor(ix, ix.cur);
    if (n.own == 0) Fail(254, "Ungültige Knotennummer (0) im DBF Arbeitsbereich " + std::to_string(ix.area) +
                                  ", Order " + std::to_string(ix.order) + " " + ix.name);
    if (n.own == ix.cur.own) FailCycle(ix);
    if (std::memcmp(n.keyBytes, ix.cur.keyBytes, ix.keyLength) > 0) FailOutOfOrder(ix, n.own);
    ix.cur = n;
    if (n.rec != 0) return true;
    g.step();
  }
}

bool PositionFirst(IndexFile& ix) {
  ResetWalk(ix);
  ix.bof = ix.eof = false;
  if (ix.first() == 0) {
    ix.cur = Node{};
    ix.bof = ix.eof = true;
    return false;
  }
  ix.cur = ReadNode(ix, ix.first());
  if (ix.cur.rec == 0 && !NextKey(ix)) {
    ix.bof = ix.eof = true;
    return false;
  }
  return true;
}

bool PositionLast(IndexFile& ix) {
  ResetWalk(ix);
  ix.bof = ix.eof = false;
  if (ix.last() == 0) {
    ix.cur = Node{};
    ix.bof = ix.eof = true;
    return false;
  }
  ix.cur = ReadNode(ix, ix.last());
  if (ix.cur.rec == 0 && !PrevKey(ix)) {
    ix.bof = ix.eof = true;
    return false;
  }
  return true;
}

// The index stands behind its last key (the work area is at end of file).
void PositionEnd(IndexFile& ix) {
  if (ix.last() != 0) {
    ResetWalk(ix);
    ix.cur = ReadNode(ix, ix.last());
  } else {
    ix.cur = Node{};
    ix.bof = true;
  }
  ix.eof = true;
}

int ComparePrefix(std::string_view text, std::string_view key) {
  size_t n = std::min(text.size(), key.size());
  int c = std::memcmp(text.data(), key.data(), n);
  if (c != 0) return c;
  return text.size() > key.size() ? 1 : 0;
}

// Descends from the root with the search text compared against each key cut to the text's
// length. Returns true on an equal key, with ix.cur on the first equal key in key order: equal
// keys go right, so below an equal key the descent goes on to the left, and the last equal key
// met is the leftmost — one node per level instead of walking back key by key. Without a
// match, ix.cur is the last visited node that carries a record (nearest) or none.
bool Descend(IndexFile& ix, const std::string& text) {
  ResetWalk(ix);
  ix.bof = ix.eof = false;
  ix.cur = Node{};
  if (ix.first() == 0) return false;
  StepGuard g{ix};
  bool match = false;
  int32_t n = 1;
  for (;;) {
    g.step();
    Node node = ReadNode(ix, n);
    int c = ComparePrefix(text, node.key());
    if (c == 0 && node.rec != 0) {
      ix.cur = node;
      match = true;
    } else if (node.rec != 0 && !match) {
      ix.cur = node;
    }
    int32_t next = c <= 0 ? node.left : node.right;
    if (next == 0) return match;
    n = next;
  }
}

// After a match: back to the first key in key order that still matches.
void BackToFirstMatch(IndexFile& ix, const std::string& text) {
  StepGuard g{ix};
  while (ix.cur.own != ix.first()) {
    g.step();
    Node here = ix.cur;
    if (!PrevKey(ix)) break;
    if (ComparePrefix(text, ix.cur.key()) != 0) {
      ix.cur = here;
      break;
    }
  }
  ix.bof = ix.eof = false;
  ResetWalk(ix);
}

bool GoRecord(int area, int32_t rec) { return g_hooks.goRecord ? g_hooks.goRecord(area, rec) : false; }
bool Visible(int area) { return g_hooks.visible ? g_hooks.visible(area) : true; }
int32_t RecordCount(int area) { return g_hooks.recordCount ? g_hooks.recordCount(area) : 0; }
int32_t RecordNumber(int area) { return g_hooks.recordNumber ? g_hooks.recordNumber(area) : 0; }
void GotoEof(int area) {
  if (g_hooks.gotoEof) g_hooks.gotoEof(area);
}

void SaveKeysOf(int area) {
  AreaIndexes& a = Area(area);
  for (int k = 1; k <= kIndexSlots; ++k)
    if (a.slot[k]) a.slot[k]->savedKey = CurrentKey(*a.slot[k]);
}

// The search text in stored form for FIND: blank-padded to the key length with ExactSeek on
// (before the complement of DESCENDING, so that it meets the stored blanks), cut to it.
std::string SearchKey(const IndexFile& ix, std::string text) {
  if (text.size() > size_t(kMaxKeyLength)) text.resize(kMaxKeyLength);
  if (g_exactSeek && !ix.soundex && text.size() < size_t(ix.keyLength)) text.resize(ix.keyLength, ' ');
  std::string s = StoredKey(text, ix.soundex, ix.descending);
  if (s.size() > size_t(ix.keyLength)) s.resize(ix.keyLength);
  return s;
}

// FIND on the primary index; nearest mode leaves the index on the nearest node instead of
// sending the work area to end of file when nothing matches.
void FindCore(int area, const std::string& text, bool nearest) {
  IndexFile* ix = Primary(area);
  if (!ix)
    Fail(221, "Indexdatei nicht geöffnet. beim Suchen von \"" + KeyForMessage(text) + "\" in " +
                  AreaTableName(area) + " [FIND]");
  std::string s = SearchKey(*ix, text);
  g_found = false;
  bool match = Descend(*ix, s);
  if (match) {
    BackToFirstMatch(*ix, s);
    StepGuard g{*ix};
    for (;;) {
      GoRecord(area, ix->cur.rec);
      if (Visible(area)) {
        g_found = true;
        break;
      }
      g.step();
      if (!NextKey(*ix) || ComparePrefix(s, ix->cur.key()) != 0) break;
    }
  }
  if (!g_found && !nearest) {
    GotoEof(area);
    PositionEnd(*ix);
  }
  SaveKeysOf(area);
}

// Finds the node of a stored key and record: the first equal key, then forward through the
// equal keys. Returns false when the key is missing (*keyMissing) or no equal key has the record.
bool LocateRecord(IndexFile& ix, const std::string& key, int32_t rec, bool* keyMissing) {
  *keyMissing = false;
  if (!Descend(ix, key)) {
    *keyMissing = true;
    return false;
  }
  BackToFirstMatch(ix, key);
  StepGuard g{ix};
  for (;;) {
    if (ix.cur.rec == rec) return true;
    g.step();
    if (!NextKey(ix) || ix.cur.key() != key) return false;
  }
}

void SyncPrimary(int area) {
  IndexFile* ix = Primary(area);
  if (!ix) return;
  int32_t rec = RecordNumber(area);
  if (rec < 1 || rec > RecordCount(area)) {
    PositionEnd(*ix);
    return;
  }
  std::string key = CheckedKey(*ix, "[GO]");
  bool keyMissing = false;
  if (!LocateRecord(*ix, key, rec, &keyMissing)) {
    if (keyMissing)
      Fail(212, "Schlüssel: \"" + KeyForMessage(key) + "\" nicht in Indexdatei: " + ix->name + ". [GO]");
    Fail(212, "Datensatz mit Schlüssel: \"" + KeyForMessage(key) + "\" nicht in Indexdatei: " + ix->name + ". [GO]");
  }
  ix->bof = ix->eof = false;
  ResetWalk(*ix);
}

// ---- insertion and deletion ----

// Finds the leaf the new key hangs from: by the key order when there is one (see KeyOrder),
// else by the descent from the root. *left tells which child the new node becomes; *pos is
// the new key's place in the order, *byOrder whether the order found the leaf.
Node FindLeaf(IndexFile& ix, const std::string& key, bool* left, KeyOrder::Pos* pos, bool* byOrder) {
  *byOrder = false;
  if (KeyOrder* order = OrderFor(ix)) {
    const uint8_t* k = reinterpret_cast<const uint8_t*>(key.data());
    *pos = order->UpperBound(k);
    int32_t before = order->Before(*pos), at = order->At(*pos);
    if (before != 0) {
      Node p = ReadNode(ix, before);
      if (p.right == 0) {
        *left = false;
        *byOrder = true;
        return p;
      }
    }
    if (at != 0) {
      Node s = ReadNode(ix, at);
      if (s.left == 0) {
        *left = true;
        *byOrder = true;
        return s;
      }
    }
    DropOrder(ix);  // out of step with the file: the descent decides from now on
    ix.orderRefused = true;
  }
  StepGuard g{ix};
  Node leaf = ReadNode(ix, 1);
  for (;;) {
    g.step();
    *left = std::memcmp(key.data(), leaf.keyBytes, ix.keyLength) < 0;
    int32_t next = *left ? leaf.left : leaf.right;
    if (next == 0) return leaf;
    leaf = ReadNode(ix, next);
  }
}

void InsertKeyInTree(IndexFile& ix, int32_t rec, const std::string& key) {
  const uint8_t* k = reinterpret_cast<const uint8_t*>(key.data());
  if (ix.first() == 0) {
    // The empty index's node 1 takes the first key.
    KeyOrder* order = OrderFor(ix);
    Node n = MakeNode(rec, 1, 0, 0, 0, key);
    WriteNode(ix, n);
    ix.setFirst(1);
    ix.setLast(1);
    ix.reusable = 0;
    ix.cur = n;
    ix.bof = ix.eof = false;
    if (order && ix.keyOrder) {
      if (order->empty())
        order->InsertAt(KeyOrder::Pos{}, 1, k);
      else
        DropOrder(ix);
    }
    return;
  }
  bool left = false, byOrder = false;
  KeyOrder::Pos pos;
  Node leaf = FindLeaf(ix, key, &left, &pos, &byOrder);
  int32_t number = ix.reusable != 0 ? ix.reusable : static_cast<int32_t>(ix.fileNodes);
  ix.reusable = 0;
  if (left)
    leaf.left = number;
  else
    leaf.right = number;
  WriteNode(ix, leaf);
  Node n = MakeNode(rec, number, 0, 0, leaf.own, key);
  WriteNode(ix, n);
  if (left && leaf.own == ix.first()) ix.setFirst(number);
  if (!left && leaf.own == ix.last()) ix.setLast(number);
  ix.cur = n;
  ix.bof = ix.eof = false;
  if (byOrder && ix.keyOrder) {
    if (ix.keyOrder->Reserve(int64_t(number) + 1)) {
      ix.keyOrder->InsertAt(pos, number, k);
    } else {
      DropOrder(ix);
      ix.orderRefused = true;
    }
  } else {
    DropOrder(ix);
  }
}

void InsertKey(IndexFile& ix, int32_t rec, const std::string& key) {
  ResetWalk(ix);
  try {
    InsertKeyInTree(ix, rec, key);
  } catch (...) {
    DropOrder(ix);
    throw;
  }
}

[[noreturn]] void FailDelete(int check) { Fail(254, "Fehler beim Knotenlöschen:  L:" + std::to_string(check) + " "); }

// Takes a node with at most one child and a parent out of the tree.
void Unlink(IndexFile& ix, const Node& n, int check) {
  if (n.left != 0 && n.right != 0) FailDelete(check);
  int32_t child = n.left != 0 ? n.left : n.right;
  Node p = ReadNode(ix, n.parent);
  if (p.left == n.own)
    p.left = child;
  else if (p.right == n.own)
    p.right = child;
  else
    FailDelete(check + 1);
  WriteNode(ix, p);
  if (child != 0) {
    Node c = ReadNode(ix, child);
    c.parent = p.own;
    WriteNode(ix, c);
  }
}

// Keeps the key order in step with a deletion; a step it cannot follow drops it.
void OrderRemove(IndexFile& ix, int32_t n) {
  if (ix.keyOrder && !ix.keyOrder->Remove(n)) DropOrder(ix);
}
void OrderRename(IndexFile& ix, int32_t from, int32_t to) {
  if (ix.keyOrder && !ix.keyOrder->Rename(from, to)) DropOrder(ix);
}

// Removes node z. Node 1 stays the root: when the root goes, the node that takes its place
// hands its contents to node 1 and its own number becomes free.
void DeleteNodeInTree(IndexFile& ix, int32_t z) {
  Node Z = ReadNode(ix, z);
  ix.headerChanged = true;
  if (Z.left != 0 && Z.right != 0) {
    // Two children: the in-order successor's record and key move into z.
    StepGuard g{ix};
    Node y = ReadNode(ix, Z.right);
    while (y.left != 0) {
      g.step();
      y = ReadNode(ix, y.left);
    }
    bool yWasLast = y.own == ix.last();
    Z.rec = y.rec;
    Z.setKey(y.key());
    WriteNode(ix, Z);
    y = ReadNode(ix, y.own);
    Unlink(ix, y, 1);
    if (yWasLast) ix.setLast(z);
    ix.reusable = y.own;
    // z's key leaves the order and y's place, right behind it, passes to z
    OrderRemove(ix, z);
    OrderRename(ix, y.own, z);
    return;
  }
  Node succ, pred;
  if (z == ix.first()) succ = Successor(ix, Z);
  if (z == ix.last()) pred = Predecessor(ix, Z);
  if (Z.parent != 0) {
    Unlink(ix, Z, 3);
    ix.reusable = z;
    if (z == ix.first()) ix.setFirst(succ.own);
    if (z == ix.last()) ix.setLast(pred.own);
    OrderRemove(ix, z);
    return;
  }
  if (z != 1) FailDelete(5);
  int32_t c = Z.left != 0 ? Z.left : Z.right;
  if (c == 0) {
    // The only key: node 1 becomes the empty index's node again.
    WriteNode(ix, MakeNode(0, 1, 0, 0, 0, std::string(ix.keyLength, '\0')));
    ix.setFirst(0);
    ix.setLast(0);
    ix.reusable = 0;
    OrderRemove(ix, 1);
    return;
  }
  Node C = ReadNode(ix, c);
  if (C.parent != 1) FailDelete(6);
  WriteNode(ix, MakeNode(C.rec, 1, C.right, C.left, 0, C.key()));
  for (int32_t gc : {C.left, C.right}) {
    if (gc == 0) continue;
    Node n = ReadNode(ix, gc);
    if (n.parent != c) FailDelete(7);
    n.parent = 1;
    WriteNode(ix, n);
  }
  ix.reusable = c;
  int32_t first = z == ix.first() ? succ.own : ix.first();
  int32_t last = z == ix.last() ? pred.own : ix.last();
  ix.setFirst(first == c ? 1 : first);
  ix.setLast(last == c ? 1 : last);
  OrderRemove(ix, 1);
  OrderRename(ix, c, 1);
}

void DeleteNode(IndexFile& ix, int32_t z) {
  try {
    DeleteNodeInTree(ix, z);
  } catch (...) {
    DropOrder(ix);
    throw;
  }
}

// ---- opening and closing ----

void SetupCache(IndexFile& ix) {
  if (!ix.cache.empty()) Fail(254, "Interner Fehler: Cache bereits zugewiesen  (L1275).");
  if (ix.nocache) return;
  try {
    ix.cache.assign(size_t(kCacheNodes) * ix.nodeSize, 0);
  } catch (const std::bad_alloc&) {
    ix.cache.clear();  // short of memory: run without cache
  }
}

void ReleaseCache(IndexFile& ix) { std::vector<uint8_t>().swap(ix.cache); }

void MakePrimary(int area, int order) {
  AreaIndexes& a = Area(area);
  if (a.primary == order) {
    if (a.slot[order] && a.slot[order]->cache.empty()) SetupCache(*a.slot[order]);
    return;
  }
  if (a.slot[a.primary]) ReleaseCache(*a.slot[a.primary]);
  a.primary = order;
  if (a.slot[order]) SetupCache(*a.slot[order]);
}

// Brings the file up to date: the pending nodes, then the header with its true count. When
// the nodes cannot be written the header on disk keeps failing the count check, and the next
// opening rebuilds the index.
void CommitIndexFile(IndexFile& ix) {
  if (ix.stale) return;
  FlushNodes(ix);
  if (!ix.headerChanged && !ix.markedUnfinished) return;
  int rc = ix.file->WriteAt(0, ix.header, kHeaderSize);
  if (rc != os::kOk) FailIo(rc, "Fehler beim Schreiben der Indexdatei: " + ix.name);
  ix.headerChanged = false;
  ix.markedUnfinished = false;
}

// Writes what is pending and closes the file; the slot is already empty.
void CloseIndexFile(std::unique_ptr<IndexFile> ix) {
  if (!ix || !ix->file) return;
  try {
    CommitIndexFile(*ix);
  } catch (const IndexAbort&) {
    ix->file->Close();
    throw;
  }
  std::unique_ptr<os::File> file = std::move(ix->file);
  int rc = file->Close();
  if (rc != os::kOk) FailIo(rc, "Fehler beim Schließen der Indexdatei: " + ix->name);
}

void CloseSlot(int area, int order) {
  AreaIndexes& a = Area(area);
  std::unique_ptr<IndexFile> ix = std::move(a.slot[order]);
  CloseIndexFile(std::move(ix));
}

std::string SetIndexToTail(const std::string& name, int order) {
  return " [SET_INDEX_TO(<>," + name + "," + std::to_string(order) + ")]";
}

// Moves the work area to the first visible record in key order of its primary index.
void GoFirstVisible(int area, IndexFile& ix) {
  if (!PositionFirst(ix)) return;
  StepGuard g{ix};
  for (;;) {
    GoRecord(area, ix.cur.rec);
    if (Visible(area)) return;
    g.step();
    if (!NextKey(ix)) {
      GotoEof(area);
      PositionEnd(ix);
      return;
    }
  }
}

void OpenSlot(int area, int order, const IndexName& nm, KeyFunction key) {
  AreaIndexes& a = Area(area);
  const std::string& name = nm.path;
  for (int other = 1; other <= kWorkAreasForIndex; ++other)
    for (int k = 1; k <= kIndexSlots; ++k) {
      const auto& s = g_areas[other].slot[k];
      if (s && os::SameFileName(s->name, name))
        Fail(220, "Indexdatei bereits geöffnet: " + name + " für " + AreaTableName(other) +
                      "\n\rVersuch Indexdatei gleichen Namens zu öffnen für " + AreaTableName(area) + ". [Index_On]");
    }
  if (!AreaHasTable(area))
    Fail(215, "Versuch die Indexdatei " + name + " ohne offene DBF Datei zu öffnen." + SetIndexToTail(name, order));
  if (!key) Fail(220, "Versuch die Indexdatei mit NIL-Zeiger zu öffnen." + SetIndexToTail(name, order));
  if (a.slot[order]) Fail(254, "Interner Fehler: IND-Zeiger bereits zugewiesen L:1145.");

  std::unique_ptr<IndexFile> ix;
  try {
    ix = std::make_unique<IndexFile>();
  } catch (const std::bad_alloc&) {
    Fail(217, "Zu wenig Speicher zum Öffnen der Indexdatei: " + name);
  }
  ix->name = name;
  ix->key = std::move(key);
  ix->nocache = nm.nocache;
  ix->soundex = nm.soundex;
  ix->descending = nm.descending;
  ix->area = area;
  ix->order = order;

  const std::string badSize = "Beschädigte Indexdatei. " + name + " (Invalid node size).";
  // An I/O error while the header is read: reported, and if an error hook let the operation go
  // on, the file counts as damaged.
  auto ioThenDamaged = [&](int rc, const std::string& text) {
    ReportDbError(rc, text);
    if (!AbortOnError) throw IndexAbort{};
    Fail(222, badSize);
  };
  int rc = os::CurrentEnv()->Open(name, os::OpenMode::kReadWrite, &ix->file);
  if (rc != os::kOk) ioThenDamaged(rc, "Unfähig die Indexdatei: " + name + " zu öffnen");
  size_t got = 0;
  rc = ix->file->ReadAt(0, ix->header, kHeaderSize, &got);
  if (rc != os::kOk) ioThenDamaged(rc, "Fehler beim Lesen der Indexdatei: " + name);
  if (got != size_t(kHeaderSize)) Fail(222, badSize);
  ix->keyLength = ix->header[10];
  if (ix->keyLength > kMaxKeyLength) Fail(222, badSize);
  ix->nodeSize = ix->keyLength + kNodeFixed;
  uint64_t size = 0;
  rc = ix->file->Size(&size);
  if (rc != os::kOk) FailIo(rc, "Fehler beim Lesen der Indexdatei: " + name);
  ix->fileNodes = static_cast<int64_t>(size / ix->nodeSize);

  if ((ix->header[0] | ix->header[1] << 8) != kVersionMark) Fail(223, "Inkorrekte Indexversion: " + name);
  if (ix->count() != RecordCount(area))
    Fail(222, "Beschädigte Indexdatei. \r\nUnstimmigkeit beim Datensatz-Zählen zwischen " + name + " und " +
                  AreaTableName(area));
  if (ix->first() < 0 || ix->first() >= ix->fileNodes || ix->last() < 0 || ix->last() >= ix->fileNodes ||
      (ix->first() == 0) != (ix->last() == 0))
    Fail(222, DamagedText(*ix, "Kopf verweist außerhalb der Datei"));
  ix->savedKey = CheckedKey(*ix, "[Set_Index_To]");

  IndexFile& ref = *ix;
  a.slot[order] = std::move(ix);
  try {
    if (order == 1 || order == a.primary) {
      MakePrimary(area, order);
      GoFirstVisible(area, ref);
      SaveKeysOf(area);
    } else {
      PositionFirst(ref);
    }
  } catch (const IndexAbort&) {
    std::unique_ptr<IndexFile> gone = std::move(a.slot[order]);
    if (gone && gone->file) gone->file->Close();
    throw;
  }
}

}  // namespace

// ---- shared with the build ----

namespace index_detail {

const char* const kSortTempName = "843~~567.$$$";

void Fail(int code, const std::string& utf8Text) {
  ReportDbError(code, utf8Text);
  throw IndexAbort{};
}

std::string CallKeyFunction(const KeyFunction& key, const std::string& indexName) {
  try {
    return key();
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    Fail(222, "Die Schlüsselfunktion von " + indexName + " ist gescheitert: " + e.what());
  } catch (...) {
    Fail(222, "Die Schlüsselfunktion von " + indexName + " ist gescheitert.");
  }
}

IndexName ParseIndexName(const std::string& nameWithOptions) {
  IndexName r;
  std::string name = nameWithOptions;
  // A quoted name is taken whole; the options can then only follow it.
  std::string quoted, afterName;
  if (size_t q = name.find_first_not_of(' '); q != std::string::npos && name[q] == '"') {
    os::SplitFileCommand(name, &quoted, &afterName);
    name = afterName;
  }
  struct Option {
    const char* word;
    bool* flag;
  } options[] = {{" NOCACHE", &r.nocache}, {" SOUNDEX", &r.soundex}, {" DESCENDING", &r.descending}};
  for (const Option& o : options) {
    const size_t len = std::strlen(o.word);
    for (;;) {
      std::string upper = name;
      for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      size_t pos = upper.find(o.word);
      // the word must end there (end of text or a blank follows)
      while (pos != std::string::npos && pos + len < upper.size() && upper[pos + len] != ' ')
        pos = upper.find(o.word, pos + 1);
      if (pos == std::string::npos) break;
      *o.flag = true;
      name.erase(pos, len);
    }
  }
  size_t b = name.find_first_not_of(' ');
  size_t e = name.find_last_not_of(' ');
  name = b == std::string::npos ? std::string() : name.substr(b, e - b + 1);
  if (!quoted.empty()) name = quoted;
  if (name.empty()) return r;
  std::string full = os::FullPath(name);
  if (!os::HasExtension(full)) full += ".IND";
  r.path = full;
  return r;
}

std::string StoredKey(const std::string& text, bool soundex, bool descending) {
  if (soundex) return Soundex(text);
  if (!descending) return text;
  std::string s = text;
  for (char& c : s) c = static_cast<char>(~static_cast<unsigned char>(c));
  return s;
}

std::string KeyForMessage(const std::string& key) { return Cp1252ToUtf8(key); }

const IndexTableHooks& Hooks() { return g_hooks; }

int ActiveArea() { return g_hooks.currentArea ? g_hooks.currentArea() : 1; }

bool AreaHasTable(int area) { return g_hooks.tableOpen ? g_hooks.tableOpen(area) : false; }

std::string AreaTableName(int area) { return g_hooks.tableName ? g_hooks.tableName(area) : std::string(); }

void CloseAllIndexesOf(int area) {
  AbortOffScope quiet;
  AreaIndexes& a = Area(area);
  for (int k = 1; k <= kIndexSlots; ++k)
    Guarded([&] { CloseSlot(area, k); });
  a.primary = 1;
}

void SetIndexToImpl(int area, int order, const IndexName& nm, KeyFunction key) {
  if (order < 1 || order > kIndexSlots)
    Fail(220, "Indexdatei-Anordnungsparameter außer Reichweite [Set_Index_To(<>," + nm.path + "," +
                  std::to_string(order) + ")]");
  CloseSlot(area, order);
  if (nm.path.empty()) return;
  OpenSlot(area, order, nm, std::move(key));
}

// Each index keeps the order number it was opened under; the order chosen here leads
// navigation, and choosing order 1 again brings back the index opened as order 1.
void SetOrderToImpl(int area, int order) {
  std::string tail = " [SET_ORDER_TO(" + std::to_string(order) + ")]";
  if (!AreaHasTable(area)) Fail(215, "Keine Datei im aktuellen Arbeitsbereich geöffnet" + tail);
  AreaIndexes& a = Area(area);
  std::string dbf = "(DBF=" + AreaTableName(area) + ")";
  if (!a.slot[a.primary]) Fail(221, "Primärer Index nicht geöffnet. " + dbf + tail);
  if (order < 1 || order > kIndexSlots) Fail(220, "Unzulässige Indexdatei-Folge: SET_ORDER_TO. " + dbf + tail);
  if (!a.slot[order]) Fail(221, "Indexdatei nicht geöffnet.. " + dbf + tail);
  if (order == a.primary) return;
  MakePrimary(area, order);
  SyncPrimary(area);
  SaveKeysOf(area);
}

void MakePrimaryOrder(int area, int order) { MakePrimary(area, order); }

int PrimaryOrder(int area) { return Area(area).primary; }

bool DescribeSlot(int area, int order, IndexName* nm, KeyFunction* key) {
  if (order < 1 || order > kIndexSlots) return false;
  const IndexFile* ix = Area(area).slot[order].get();
  if (!ix) return false;
  nm->path = ix->name;
  nm->nocache = ix->nocache || (order == Area(area).primary && ix->cache.empty());
  nm->soundex = ix->soundex;
  nm->descending = ix->descending;
  *key = ix->key;
  return true;
}

}  // namespace index_detail

// ---- public operations ----

void Set_Index_To(int order, const std::string& nameWithOptions, KeyFunction key) {
  Guarded([&] { SetIndexToImpl(ActiveArea(), order, ParseIndexName(nameWithOptions), std::move(key)); });
}

void CloseIndexes() { CloseAllIndexesOf(ActiveArea()); }

void SET_ORDER_TO(int order) {
  Guarded([&] { SetOrderToImpl(ActiveArea(), order); });
}

int CurrentOrder() {
  int result = 0;
  Guarded([&] {
    int area = ActiveArea();
    if (!AreaHasTable(area)) Fail(215, "Keine Datei im aktuellen Arbeitsbereich geöffnet [CurrentOrder]");
    AreaIndexes& a = Area(area);
    for (int k = 1; k <= kIndexSlots; ++k)
      if (a.slot[k]) result = a.primary;
  });
  return result;
}

void FIND(const std::string& text) {
  Guarded([&] { FindCore(ActiveArea(), text, false); });
}

void SeekNear(const std::string& text) {
  g_found = false;
  Guarded([&] {
    int area = ActiveArea();
    std::string t = text;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    FindCore(area, t, true);
    if (g_found) return;
    IndexFile& ix = *Primary(area);
    std::string s = StoredKey(t.size() > size_t(kMaxKeyLength) ? t.substr(0, kMaxKeyLength) : t, ix.soundex,
                              ix.descending);
    bool none = ix.cur.own == 0;
    if (!none) {
      StepGuard g{ix};
      while (ComparePrefix(s, ix.cur.key()) > 0) {  // current key < text
        g.step();
        if (!NextKey(ix)) {
          none = true;
          break;
        }
      }
      while (!none && ix.cur.own != ix.first()) {
        g.step();
        Node here = ix.cur;
        if (!PrevKey(ix)) break;
        if (ComparePrefix(s, ix.cur.key()) > 0) {  // previous key < text: stay on here
          ix.cur = here;
          break;
        }
      }
    }
    if (none) {
      GotoEof(area);
      PositionEnd(ix);
    } else {
      ix.bof = ix.eof = false;
      ResetWalk(ix);
      GoRecord(area, ix.cur.rec);
    }
    SaveKeysOf(area);
  });
}

bool Found() { return g_found; }
void SetExactSeek(bool on) { g_exactSeek = on; }
bool ExactSeekOn() { return g_exactSeek; }

std::string Soundex(const std::string& text) {
  // A E H I O U W Y -> 0, B F P V -> 1, C G J K Q S X Z -> 2, D T -> 3, L -> 4, M N -> 5, R -> 6
  static const char kDigits[] = "01230120022455012623010202";
  auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
  auto digit = [&](char c) { return (c >= 'A' && c <= 'Z') ? kDigits[c - 'A'] : '0'; };
  std::string code;
  if (!text.empty()) {
    char first = upper(text[0]);
    code += first;
    char prev = digit(first);
    for (size_t i = 1; i < text.size() && code.size() < 4; ++i) {
      char c = upper(text[i]);
      if (c < 'A' || c > 'Z') continue;  // ignored, does not reset
      char d = digit(c);
      if (d == '0') {
        prev = '0';
        continue;
      }
      if (d == prev) continue;
      code += d;
      prev = d;
    }
  }
  code.resize(4, '0');
  return code;
}

std::string IndexFileName(int order) {
  if (order < 1 || order > kIndexSlots) return "";
  const auto& s = Area(ActiveArea()).slot[order];
  return s ? s->name : "";
}

void SetIndexSortBudget(size_t bytes) { g_sortBudget = bytes; }
void SetIndexOrderBudget(size_t bytes) { g_orderBudget = bytes; }
void SetIndexInsertShortcuts(bool on) {
  for (auto& a : g_areas)
    for (auto& slot : a.slot)
      if (slot) {
        Guarded([&] { FlushNodes(*slot); });
        DropOrder(*slot);
        slot->orderRefused = false;
      }
  g_insertShortcuts = on;
}
size_t IndexSortBudget() { return g_sortBudget; }

// ---- what the work-area layer calls ----

bool HasPrimaryIndex(int area) { return Primary(area) != nullptr; }

int32_t IndexFirstRecord(int area) {
  int32_t rec = 0;
  Guarded([&] {
    IndexFile* ix = Primary(area);
    if (!ix) Fail(221, "Indexdatei nicht geöffnet. [GoTop/FindFirstRec]");
    if (PositionFirst(*ix)) rec = ix->cur.rec;
  });
  return rec;
}

int32_t IndexLastRecord(int area) {
  int32_t rec = 0;
  Guarded([&] {
    IndexFile* ix = Primary(area);
    if (!ix) Fail(221, "Indexdatei nicht geöffnet. [GoBottom/FindLastRec]");
    if (PositionLast(*ix)) rec = ix->cur.rec;
  });
  return rec;
}

int32_t IndexNextRecord(int area) {
  int32_t rec = 0;
  Guarded([&] {
    IndexFile* ix = Primary(area);
    if (!ix || ix->cur.own == 0) return;
    if (ix->eof) return;  // behind the last key: stays there
    ix->bof = false;
    if (NextKey(*ix)) rec = ix->cur.rec;
  });
  return rec;
}

int32_t IndexPrevRecord(int area) {
  int32_t rec = 0;
  Guarded([&] {
    IndexFile* ix = Primary(area);
    if (!ix || ix->cur.own == 0) return;
    if (ix->eof) {
      // Behind the last key: the step back reaches the last key itself.
      ix->eof = false;
      rec = ix->cur.rec;
      return;
    }
    if (PrevKey(*ix)) rec = ix->cur.rec;
  });
  return rec;
}

void IndexSyncWithRecord(int area) {
  Guarded([&] { SyncPrimary(area); });
}

void IndexSaveKeys(int area) {
  Guarded([&] { SaveKeysOf(area); });
}

void IndexPrepareWrite(int area, bool append) {
  Guarded([&] {
    AreaIndexes& a = Area(area);
    for (auto& slot : a.slot)
      if (slot) slot->keyPending = false;
    for (int k = 1; k <= kIndexSlots; ++k) {
      IndexFile* ix = a.slot[k].get();
      if (!ix || ix->stale) continue;
      std::string key = CheckedKey(*ix, append ? "[REPLACE/APPEND]" : "[REPLACE]");
      if (!append) {
        if (key == ix->savedKey) continue;  // not touched at all
        // An appended record lies beyond the count the file was committed with; a replaced
        // one does not, so the mark must be on disk before the record is.
        MarkUnfinished(*ix);
      }
      ix->pendingKey = std::move(key);
      ix->keyPending = true;
    }
  });
}

namespace {

// Runs the upkeep of every index with a pending key. An index whose upkeep fails, and every
// one whose turn has not come, no longer agrees with the table just written: each turns stale.
template <class Upkeep>
void KeepUpPendingKeys(int area, Upkeep&& upkeep) {
  AreaIndexes& a = Area(area);
  const int32_t rec = RecordNumber(area);
  try {
    for (int k = 1; k <= kIndexSlots; ++k) {
      IndexFile* ix = a.slot[k].get();
      if (!ix || !ix->keyPending) continue;
      upkeep(*ix, rec);
      ix->keyPending = false;
    }
  } catch (...) {
    for (auto& slot : a.slot)
      if (slot && slot->keyPending) {
        slot->keyPending = false;
        slot->stale = true;
        DropOrder(*slot);
      }
    throw;
  }
}

}  // namespace

void IndexInsertKeys(int area) {
  Guarded([&] {
    KeepUpPendingKeys(area, [](IndexFile& ix, int32_t rec) {
      ix.setCount(ix.count() + 1);
      InsertKey(ix, rec, ix.pendingKey);
    });
  });
}

void IndexReplaceKeys(int area) {
  Guarded([&] {
    KeepUpPendingKeys(area, [](IndexFile& ix, int32_t rec) {
      bool keyMissing = false;
      if (static_cast<int>(ix.savedKey.size()) != ix.keyLength || !LocateRecord(ix, ix.savedKey, rec, &keyMissing))
        Fail(254, "Gespeicherter Schlüssel " + KeyForMessage(ix.savedKey) + " nicht gefunden. " + ix.name +
                      " [REPLACE]");
      DeleteNode(ix, ix.cur.own);
      InsertKey(ix, rec, ix.pendingKey);
      ix.savedKey = ix.pendingKey;
      // one edited record: its nodes reach the file now, and a write error shows at once
      FlushNodes(ix);
    });
  });
}

std::vector<std::string> StaleIndexFiles(int area) {
  std::vector<std::string> names;
  for (const auto& slot : Area(area).slot)
    if (slot && slot->stale) names.push_back(slot->name);
  return names;
}

void CloseAreaIndexes(int area) { CloseAllIndexesOf(area); }

bool CommitAreaIndexes(int area) {
  bool ok = true;
  AreaIndexes& a = Area(area);
  for (int k = 1; k <= kIndexSlots; ++k)
    if (a.slot[k]) ok = Guarded([&] { CommitIndexFile(*a.slot[k]); }) && ok;
  return ok;
}

bool IndexFileInUse(const std::string& fullName) {
  for (int area = 1; area <= kWorkAreasForIndex; ++area)
    for (int k = 1; k <= kIndexSlots; ++k)
      if (g_areas[area].slot[k] && os::SameFileName(g_areas[area].slot[k]->name, fullName)) return true;
  return false;
}

void InstallIndexTableHooks(IndexTableHooks hooks) { g_hooks = std::move(hooks); }

namespace Index4 {
void FlushFile(os::File& file) {
  int rc = file.Sync();
  if (rc != os::kOk) ReportDbError(rc, "Ausschreibung(flush) unmöglich für die Datei  [Index4.FlushFile]");
}
}  // namespace Index4

void ResetIndexState() {
  for (int area = 0; area <= kWorkAreasForIndex; ++area) CloseAllIndexesOf(area);
  g_found = false;
  g_exactSeek = false;
  g_sortBudget = kDefaultSortBudget;
  g_orderBudget = kDefaultOrderBudget;
  g_insertShortcuts = true;
}

}  // namespace engine
