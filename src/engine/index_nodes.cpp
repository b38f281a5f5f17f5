// Node I/O of an open index: nodes are read through the cache and the pending writes, written
// in runs, and the header on disk is marked unfinished before the first of them.
#include "engine/index_nodes.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "engine/index_slots.h"

namespace engine::index_detail {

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

constexpr size_t kDirtyLimit = size_t(4) << 20;
constexpr size_t kFlushGap = 4096;  // clean bytes between dirty nodes rewritten rather than split

bool g_insertShortcuts = true;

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
  if (rc != base::os::kOk) FailIo(rc, "Fehler beim Lesen der Indexdatei: " + ix.name);
  if (got != size_t(ix.nodeSize))
    Fail(222, DamagedText(ix, "Knoten " + std::to_string(n) + " außerhalb der Datei"));
  Node node;
  DecodeNode(ix, buf, node);
  if (node.own != n || buf[20] != ix.keyLength)
    Fail(222, DamagedText(ix, "Knoten " + std::to_string(n) + " ungültig"));
  // A walk that reached such a node would end there as if the keys had run out.
  if (node.rec < 0 || node.rec > RecordCount(ix.area))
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
  if (rc != base::os::kOk) FailIo(rc, "Fehler beim Schreiben der Indexdatei: " + ix.name);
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
    if (rc != base::os::kOk) FailIo(rc, "Fehler beim Schreiben der Indexdatei: " + ix.name);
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
      if (rc != base::os::kOk) FailIo(rc, "Fehler beim Lesen der Indexdatei: " + ix.name);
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
    if (rc != base::os::kOk) FailIo(rc, "Fehler beim Schreiben der Indexdatei: " + ix.name);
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

}  // namespace engine::index_detail
