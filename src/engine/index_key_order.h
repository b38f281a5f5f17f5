// The key order of an open index: its node numbers in key order, kept beside the tree so that
// an insertion finds its leaf without descending from the root. Internal to the index layer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace engine::index_detail {

struct IndexFile;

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
extern size_t g_orderBudget;
extern size_t g_orderUsed;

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

void DropOrder(IndexFile& ix);
// The order of an index for an insertion, built from the file when missing; null when it
// cannot be had (see BuildOrder).
KeyOrder* OrderFor(IndexFile& ix);

}  // namespace engine::index_detail
