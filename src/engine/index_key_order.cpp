// The key order of an open index, built from its file (see index_key_order.h).
#include "engine/index_key_order.h"

#include "engine/index_nodes.h"

namespace engine::index_detail {

size_t g_orderBudget = kDefaultOrderBudget;
size_t g_orderUsed = 0;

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
    if (ix.file->ReadAt(uint64_t(from) * ix.nodeSize, buf.data(), size_t(n) * ix.nodeSize, &got) != base::os::kOk)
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

}  // namespace engine::index_detail
