// Building index files from a whole table: every record's key is computed, the keys are
// sorted — in one array when they fit the memory budget, else in page storage that spills to
// a temporary file — and the sorted keys are written as a balanced tree.
#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/errors.h"
#include "engine/index_file.h"
#include "engine/index_internal.h"
#include "base/os.h"

namespace engine {

using namespace index_detail;

namespace {

constexpr const char* kBuildTail = " [Index_On/MakeIndex]";

// Sort storage. An item is
//   OFFSET SIZE MEANING
//   0      4    record number
//   4      1    key length
//   5      L    key bytes
//   5+L    2    zero
// Items are numbered 1..n and live in fixed-size pages. The pages in memory are limited by the
// sort budget; beyond it the least recently used page goes to the temporary file
// "843~~567.$$$" (128-byte records, page p at p * page size), written back only when changed.
class SortPages {
 public:
  SortPages(int keyLength, size_t budget, const std::string& indexName) : keyLength_(keyLength) {
    itemSize_ = keyLength + 7;
    int64_t usable = static_cast<int64_t>(budget) - 2 * itemSize_ - 2000;
    if (usable < 0) usable = 0;
    int64_t pageCount = std::max<int64_t>(usable / 65536 + 1, 3);
    int64_t units = usable / 128 / pageCount;
    if (units > 20) units -= units % 4;
    while (units * 128 > 65520) units -= 4;
    pageBytes_ = static_cast<size_t>(std::max<int64_t>(units, 0) * 128);
    itemsPerPage_ = pageBytes_ / itemSize_;
    if (itemsPerPage_ == 0)
      Fail(217, "Zu wenig Speicher zum Sortieren des Schlüssels: " + indexName + kBuildTail);
    frameLimit_ = static_cast<size_t>(pageCount);
  }

  ~SortPages() {
    if (temp_) {
      temp_->Close();
      temp_.reset();
      base::os::CurrentEnv()->Delete(tempPath_);
    }
  }

  bool spilled() const { return temp_ != nullptr; }
  // Whether n items fit the pages in memory, so that the sort never needs the temporary file.
  bool FitsInMemory(int64_t n) const { return n <= static_cast<int64_t>(frameLimit_ * itemsPerPage_); }
  int64_t count() const { return count_; }

  void Append(int32_t rec, const std::string& key) {
    ++count_;
    uint8_t* p = Item(count_, true);
    PutLe32(p, rec);
    p[4] = static_cast<uint8_t>(key.size());
    std::memcpy(p + 5, key.data(), key.size());
    p[5 + keyLength_] = p[6 + keyLength_] = 0;
  }

  // The item with sequence number seq; the pointer stays valid until the next call.
  uint8_t* Item(int64_t seq, bool write = false) {
    if (seq < 1) Fail(254, "Folgenummer kleiner als 0 [MakeIndex/IndexOn]");
    if (seq > count_) Fail(254, "Folgenummer größer als Maximum [MakeIndex/IndexOn]");
    size_t page = static_cast<size_t>((seq - 1) / static_cast<int64_t>(itemsPerPage_));
    size_t offset = static_cast<size_t>((seq - 1) % static_cast<int64_t>(itemsPerPage_)) * itemSize_;
    Frame& f = frames_[FrameFor(page)];
    f.lastUse = ++clock_;
    if (write) f.dirty = true;
    return f.bytes.data() + offset;
  }

  void Swap(int64_t a, int64_t b) {
    uint8_t tmp[kMaxKeyLength + 7];
    std::memcpy(tmp, Item(a), itemSize_);
    uint8_t* pb = Item(b, true);
    uint8_t other[kMaxKeyLength + 7];
    std::memcpy(other, pb, itemSize_);
    std::memcpy(pb, tmp, itemSize_);
    std::memcpy(Item(a, true), other, itemSize_);
  }

  int itemSize() const { return itemSize_; }

 private:
  struct Frame {
    std::vector<uint8_t> bytes;
    size_t page = 0;
    bool dirty = false;
    uint64_t lastUse = 0;
  };

  size_t FrameFor(size_t page) {
    if (page < pageFrame_.size() && pageFrame_[page] >= 0) return static_cast<size_t>(pageFrame_[page]);
    if (page >= pageFrame_.size()) {
      pageFrame_.resize(page + 1, -1);
      pageInFile_.resize(page + 1, false);
    }
    size_t fi;
    if (frames_.size() < frameLimit_) {
      frames_.push_back(Frame{std::vector<uint8_t>(pageBytes_, 0), page, false, 0});
      fi = frames_.size() - 1;
    } else {
      fi = 0;
      for (size_t i = 1; i < frames_.size(); ++i)
        if (frames_[i].lastUse < frames_[fi].lastUse) fi = i;
      Evict(fi);
      Frame& f = frames_[fi];
      f.page = page;
      if (pageInFile_[page]) {
        size_t got = 0;
        int rc = temp_->ReadAt(uint64_t(page) * pageBytes_, f.bytes.data(), pageBytes_, &got);
        if (rc == base::os::kOk && got != pageBytes_) rc = base::os::kDiskRead;
        if (rc != base::os::kOk) Fail(rc, std::string("Fehler beim Lesen der Sortier-Seite. ") + kBuildTail);
      } else {
        std::fill(f.bytes.begin(), f.bytes.end(), 0);
      }
    }
    pageFrame_[page] = static_cast<int64_t>(fi);
    return fi;
  }

  void Evict(size_t fi) {
    Frame& f = frames_[fi];
    if (f.dirty) {
      if (!temp_) {
        tempPath_ = base::os::FullPath(kSortTempName);
        int rc = base::os::CurrentEnv()->Open(tempPath_, base::os::OpenMode::kCreate, &temp_);
        if (rc != base::os::kOk) {
          temp_.reset();
          Fail(rc, std::string("Schlüssel-Sortierfehler. ") + kBuildTail);
        }
      }
      int rc = temp_->WriteAt(uint64_t(f.page) * pageBytes_, f.bytes.data(), pageBytes_);
      if (rc != base::os::kOk) Fail(rc, std::string("Schreibfehler - Speichermedium voll. ") + kBuildTail);
      pageInFile_[f.page] = true;
      f.dirty = false;
    }
    pageFrame_[f.page] = -1;
  }

  int keyLength_;
  int itemSize_;
  size_t pageBytes_ = 0, itemsPerPage_ = 0, frameLimit_ = 0;
  int64_t count_ = 0;
  uint64_t clock_ = 0;
  std::vector<Frame> frames_;
  std::vector<int64_t> pageFrame_;
  std::vector<bool> pageInFile_;
  std::unique_ptr<base::os::File> temp_;
  std::string tempPath_;
};

// Items in ascending key order; equal keys in record-number order.
int CompareItems(const uint8_t* a, const uint8_t* b, int keyLength) {
  int c = std::memcmp(a + 5, b + 5, keyLength);
  if (c != 0) return c;
  int32_t ra = GetLe32(a), rb = GetLe32(b);
  return ra < rb ? -1 : (ra > rb ? 1 : 0);
}

// Quicksort over the page storage with its pending ranges on an explicit stack; the smaller
// part is sorted first, so the stack stays short.
void SortItems(SortPages& pages, int keyLength) {
  const int size = pages.itemSize();
  std::vector<std::pair<int64_t, int64_t>> stack;
  stack.emplace_back(1, pages.count());
  uint8_t pivot[kMaxKeyLength + 7];
  uint8_t tmp[kMaxKeyLength + 7];
  auto less = [&](int64_t i, const uint8_t* v) { return CompareItems(pages.Item(i), v, keyLength) < 0; };
  auto greater = [&](int64_t i, const uint8_t* v) { return CompareItems(pages.Item(i), v, keyLength) > 0; };
  while (!stack.empty()) {
    auto [lo, hi] = stack.back();
    stack.pop_back();
    while (hi > lo) {
      if (hi - lo < 12) {  // short ranges: insertion sort
        for (int64_t i = lo + 1; i <= hi; ++i) {
          std::memcpy(tmp, pages.Item(i), size);
          int64_t j = i - 1;
          while (j >= lo && greater(j, tmp)) {
            std::memcpy(pivot, pages.Item(j), size);
            std::memcpy(pages.Item(j + 1, true), pivot, size);
            --j;
          }
          std::memcpy(pages.Item(j + 1, true), tmp, size);
        }
        break;
      }
      int64_t mid = lo + (hi - lo) / 2;
      // median of three into the middle
      std::memcpy(tmp, pages.Item(lo), size);
      if (less(mid, tmp)) pages.Swap(lo, mid);
      std::memcpy(tmp, pages.Item(mid), size);
      if (less(hi, tmp)) pages.Swap(mid, hi);
      std::memcpy(tmp, pages.Item(lo), size);
      if (less(mid, tmp)) pages.Swap(lo, mid);
      std::memcpy(pivot, pages.Item(mid), size);
      int64_t i = lo - 1, j = hi + 1;
      for (;;) {
        do ++i;
        while (less(i, pivot));
        do --j;
        while (greater(j, pivot));
        if (i >= j) break;
        pages.Swap(i, j);
      }
      // [lo, j] and [j + 1, hi]
      if (j - lo < hi - j) {
        stack.emplace_back(j + 1, hi);
        hi = j;
      } else {
        stack.emplace_back(lo, j);
        lo = j + 1;
      }
    }
  }
}

// The node records of the new file: kept in memory and written in large blocks when they fit
// the budget, else written one by one. The memory may be lent by the key store (its sort's
// spare room, free once the keys are sorted), so that it is not claimed from the system twice.
class NodeWriter {
 public:
  NodeWriter(base::os::File& file, int nodeSize, int64_t nodes, size_t budget, const std::string& name,
             base::os::LargeBuffer* lent)
      : file_(file), nodeSize_(nodeSize), name_(name) {
    uint64_t bytes = uint64_t(nodes) * nodeSize;
    if (bytes <= budget) {
      // every node 1..n is written exactly once, so the buffer needs no clearing
      if (!lent || lent->size() < bytes) {
        own_ = std::make_unique<base::os::LargeBuffer>(static_cast<size_t>(bytes));
        lent = own_.get();
      }
      buffer_ = static_cast<uint8_t*>(lent->data());
      size_ = static_cast<size_t>(bytes);
    }
  }
  void Write(int32_t number, const uint8_t* node) {
    if (buffer_) {
      std::memcpy(buffer_ + size_t(number - 1) * nodeSize_, node, nodeSize_);
      return;
    }
    Put(uint64_t(number) * nodeSize_, node, nodeSize_);
  }
  void Finish() {
    if (!buffer_) return;
    const size_t block = size_t(4) << 20;
    for (size_t off = 0; off < size_; off += block)
      Put(nodeSize_ + off, buffer_ + off, std::min(block, size_ - off));
  }

 private:
  void Put(uint64_t offset, const uint8_t* p, size_t n) {
    int rc = file_.WriteAt(offset, p, n);
    if (rc != base::os::kOk) Fail(rc, "Fehler beim Schreiben der Indexdatei: " + name_ + "." + kBuildTail);
  }
  base::os::File& file_;
  int nodeSize_;
  std::string name_;
  std::unique_ptr<base::os::LargeBuffer> own_;
  uint8_t* buffer_ = nullptr;  // node n at (n - 1) * node size; null: written one by one
  size_t size_ = 0;
};

// Writes the balanced tree over the n sorted items. itemAt(seq) gives the record number and
// the key bytes of item seq (1..n); checkItem(seq) checks the item's stored key length.
template <class ItemAt, class CheckItem>
void BuildTree(int64_t n, int keyLength, ItemAt itemAt, CheckItem checkItem, NodeWriter& out, int32_t* first,
               int32_t* last) {
  // runStart[i]: the first sequence number of the run of equal keys that holds item i, so
  // moving the middle before its equal keys costs nothing per node.
  std::vector<int32_t> runStart(static_cast<size_t>(n) + 1, 0);
  std::vector<uint8_t> prev(keyLength);
  for (int64_t i = 1; i <= n; ++i) {
    checkItem(i);
    const uint8_t* key = itemAt(i).second;
    runStart[i] = (i > 1 && std::memcmp(key, prev.data(), keyLength) == 0) ? runStart[i - 1] : static_cast<int32_t>(i);
    std::memcpy(prev.data(), key, keyLength);
  }
  struct Task {
    int64_t lo, hi;
    int32_t node, parent;
  };
  std::vector<Task> stack{{1, n, 1, 0}};
  int32_t counter = 1;
  uint8_t buf[kNodeFixed + kMaxKeyLength];
  while (!stack.empty()) {
    Task t = stack.back();
    stack.pop_back();
    if (t.hi < t.lo) continue;
    int64_t mid = (t.lo + t.hi) / 2;
    mid = std::max<int64_t>(t.lo, runStart[mid]);  // equal keys all lie to the right
    int32_t left = mid - 1 >= t.lo ? ++counter : 0;
    int32_t right = mid + 1 <= t.hi ? ++counter : 0;
    const std::pair<int32_t, const uint8_t*> item = itemAt(mid);
    PutLe32(buf, item.first);
    PutLe32(buf + 4, t.node);
    PutLe32(buf + 8, right);
    PutLe32(buf + 12, left);
    PutLe32(buf + 16, t.parent);
    buf[20] = static_cast<uint8_t>(keyLength);
    std::memcpy(buf + kNodeFixed, item.second, keyLength);
    out.Write(t.node, buf);
    if (mid == 1) *first = t.node;
    if (mid == n) *last = t.node;
    // left subtree first: its nodes take the next numbers
    stack.push_back({mid + 1, t.hi, right, t.node});
    stack.push_back({t.lo, mid - 1, left, t.node});
  }
  out.Finish();
}

inline uint64_t BigEndian64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}
inline void PutBigEndian64(uint8_t* p, uint64_t v) {
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  std::memcpy(p, &v, 8);
}

// The keys of one index as a pass collects them (records 1, 2, 3 … in turn), then sorted
// and handed to the tree writer.
class KeyStore {
 public:
  virtual ~KeyStore() = default;
  virtual void Add(int32_t rec, const std::string& key) = 0;
  virtual void Sort() = 0;
  virtual void WriteTree(int64_t n, NodeWriter& out, int32_t* first, int32_t* last) = 0;
  // Memory the tree writer may use for its nodes once the keys are sorted; null: none.
  virtual base::os::LargeBuffer* SpareAfterSort() { return nullptr; }
};

// The keys within the budget: one array of items, each the key followed by the record
// number (4 bytes, most significant first) and zero-padded to W bytes, held as W / 8 words
// most significant byte first, so that comparing the words compares key, then record number —
// the order the page sort gives; the pair is unique, so both give the same tree.
// They are sorted by their key bytes from the first on (see RadixSort).
template <size_t W>
class MemoryKeys : public KeyStore {
 public:
  MemoryKeys(int64_t n, int keyLength)
      : keyLength_(keyLength), buffer_(static_cast<size_t>(n) * sizeof(Item)), items_(static_cast<Item*>(buffer_.data())) {}

  void Add(int32_t rec, const std::string& key) override {
    uint8_t padded[W] = {};
    std::memcpy(padded, key.data(), static_cast<size_t>(keyLength_));
    const uint32_t r = static_cast<uint32_t>(rec);
    padded[keyLength_] = static_cast<uint8_t>(r >> 24);
    padded[keyLength_ + 1] = static_cast<uint8_t>(r >> 16);
    padded[keyLength_ + 2] = static_cast<uint8_t>(r >> 8);
    padded[keyLength_ + 3] = static_cast<uint8_t>(r);
    Item& it = items_[size_++];
    for (size_t w = 0; w < kWords; ++w) it.word[w] = BigEndian64(padded + w * 8);
  }

  void Sort() override {
    if (size_ < 2) return;
    // The sort's second buffer is big enough for the nodes of the tree as well when they are
    // kept in memory, and serves them once the keys are sorted: the keys and the nodes are
    // then all the build holds.
    const uint64_t nodes = uint64_t(size_) * uint64_t(keyLength_ + kNodeFixed);
    spare_ = std::make_unique<base::os::LargeBuffer>(
        std::max<size_t>(size_ * sizeof(Item), nodes <= IndexSortBudget() ? static_cast<size_t>(nodes) : 0));
    RadixSort(items_, static_cast<Item*>(spare_->data()), items_, size_, 0);
  }
  base::os::LargeBuffer* SpareAfterSort() override { return spare_.get(); }

  void WriteTree(int64_t n, NodeWriter& out, int32_t* first, int32_t* last) override {
    uint8_t bytes[W];
    BuildTree(
        n, keyLength_,
        [&](int64_t seq) {
          const Item& it = items_[size_t(seq - 1)];
          for (size_t w = 0; w < kWords; ++w) PutBigEndian64(bytes + w * 8, it.word[w]);
          const uint8_t* r = bytes + keyLength_;
          const int32_t rec = static_cast<int32_t>(uint32_t(r[0]) << 24 | uint32_t(r[1]) << 16 | uint32_t(r[2]) << 8 | r[3]);
          return std::pair<int32_t, const uint8_t*>(rec, bytes);
        },
        [](int64_t) {}, out, first, last);
  }

 private:
  static constexpr size_t kWords = W / 8;
  struct Item {
    uint64_t word[kWords];
  };
  static bool Less(const Item& a, const Item& b) {
    for (size_t w = 0; w < kWords; ++w)
      if (a.word[w] != b.word[w]) return a.word[w] < b.word[w];
    return false;
  }
  static bool InOrder(const Item* items, size_t n) {
    for (size_t i = 1; i < n; ++i)
      if (Less(items[i], items[i - 1])) return false;
    return true;
  }
  static uint8_t ByteAt(const Item& it, int d) {
    return static_cast<uint8_t>(it.word[d >> 3] >> (56 - 8 * (d & 7)));
  }

  // Sorts n items that agree on their first `depth` key bytes: dealt stably into 256 buckets
  // by the next byte, each bucket sorted the same way. The items lie at `from`, their sorted
  // places are at `home`, and each deal goes to the other buffer. Items come in record order
  // and every deal keeps it, so items whose keys are equal are in order already; a few items
  // are sorted by comparing them whole.
  void RadixSort(Item* from, Item* other, Item* home, size_t n, int depth) {
    // A run already in order needs no more deals; card keys end in the record number, so the
    // cards of one name come in order.
    if (n >= 32 && InOrder(from, n)) {
      if (from != home) std::copy(from, from + n, home);
      return;
    }
    for (;;) {
      if (n < 32 || depth >= keyLength_) {
        if (from != home) std::copy(from, from + n, home);
        for (size_t i = 1; n < 32 && i < n; ++i)
          for (size_t j = i; j > 0 && Less(home[j], home[j - 1]); --j) std::swap(home[j], home[j - 1]);
        return;
      }
      uint32_t start[257] = {};
      for (size_t i = 0; i < n; ++i) ++start[ByteAt(from[i], depth) + 1];
      if (start[ByteAt(from[0], depth) + 1] == n) {  // one byte for all: on to the next
        ++depth;
        continue;
      }
      for (int b = 0; b < 256; ++b) start[b + 1] += start[b];
      uint32_t next[256];
      std::copy(start, start + 256, next);
      for (size_t i = 0; i < n; ++i) other[next[ByteAt(from[i], depth)]++] = from[i];
      for (int b = 0; b < 256; ++b) {
        const size_t size = start[b + 1] - start[b];
        if (size == 0) continue;
        RadixSort(other + start[b], from + start[b], home + start[b], size, depth + 1);
      }
      return;
    }
  }

  int keyLength_;
  base::os::LargeBuffer buffer_;
  Item* items_;  // in buffer_, filled by Add
  size_t size_ = 0;
  std::unique_ptr<base::os::LargeBuffer> spare_;  // the sort's second buffer, then the tree's nodes
};

// The keys beyond the budget: the page storage with its temporary file.
class PagedKeys : public KeyStore {
 public:
  PagedKeys(int keyLength, const std::string& name) : keyLength_(keyLength), pages_(keyLength, IndexSortBudget(), name) {}
  void Add(int32_t rec, const std::string& key) override { pages_.Append(rec, key); }
  void Sort() override { SortItems(pages_, keyLength_); }
  void WriteTree(int64_t n, NodeWriter& out, int32_t* first, int32_t* last) override {
    BuildTree(
        n, keyLength_,
        [&](int64_t seq) {
          const uint8_t* item = pages_.Item(seq);
          return std::pair<int32_t, const uint8_t*>(GetLe32(item), item + 5);
        },
        [&](int64_t seq) {
          if (pages_.Item(seq)[4] != keyLength_)
            Fail(216, "Beim Sortiern entdeckte unzulässige Schlüssellänge " + std::string(kBuildTail));
        },
        out, first, last);
  }

 private:
  int keyLength_;
  SortPages pages_;
};

// Items of W bytes hold the key and the 4-byte record number.
std::unique_ptr<KeyStore> MemoryKeysFor(int64_t n, int keyLength) {
  switch ((keyLength + 4 + 7) / 8) {
    case 1: return std::make_unique<MemoryKeys<8>>(n, keyLength);
    case 2: return std::make_unique<MemoryKeys<16>>(n, keyLength);
    case 3: return std::make_unique<MemoryKeys<24>>(n, keyLength);
    case 4: return std::make_unique<MemoryKeys<32>>(n, keyLength);
    case 5: return std::make_unique<MemoryKeys<40>>(n, keyLength);
    case 6: return std::make_unique<MemoryKeys<48>>(n, keyLength);
    case 7: return std::make_unique<MemoryKeys<56>>(n, keyLength);
    case 8: return std::make_unique<MemoryKeys<64>>(n, keyLength);
    case 9: return std::make_unique<MemoryKeys<72>>(n, keyLength);
    case 10: return std::make_unique<MemoryKeys<80>>(n, keyLength);
    case 11: return std::make_unique<MemoryKeys<88>>(n, keyLength);
    case 12: return std::make_unique<MemoryKeys<96>>(n, keyLength);
    default: return std::make_unique<MemoryKeys<104>>(n, keyLength);  // up to the longest key, 100
  }
}

// The last step of a build, once every node is in the file: the header with the ends of the
// key order and the true record count, then the file is closed.
void FinishIndexFile(std::unique_ptr<base::os::File> file, std::vector<uint8_t>& header, int32_t firstNode,
                     int32_t lastNode, int32_t count, const std::string& name) {
  PutLe32(header.data() + 2, firstNode);
  PutLe32(header.data() + 6, lastNode);
  PutLe32(header.data() + kHeaderCountOffset, count);
  int rc = file->WriteAt(0, header.data(), kHeaderSize);
  if (rc != base::os::kOk) Fail(rc, "Fehler beim Schreiben der Indexdatei: " + name);
  rc = file->Close();
  if (rc != base::os::kOk) Fail(rc, "Fehler beim Schließen der Indexdatei: " + name);
}

// One index file of a build.
struct BuildJob {
  IndexName nm;
  KeyFunction key;
  int keyLength = 0;
  bool inMemory = true;             // its sort fits the budget; else it spills and builds alone
  std::unique_ptr<KeyStore> keys;   // filled by the pass
};

// Checks one index of a build and takes its key length from the current record's key.
BuildJob PrepareJob(int area, const IndexName& index, const KeyFunction& key) {
  BuildJob job;
  job.nm = FullIndexName(index);
  if (job.nm.path.empty()) Fail(220, "Kein Indexdatei_Name." + std::string(kBuildTail));
  const std::string& name = job.nm.path;
  if (!AreaHasTable(area)) Fail(215, "Datei nicht geöffnet beim Indexversuch von " + name + "." + kBuildTail);
  if (IndexFileInUse(name)) Fail(214, name + "  [MakeIndex/INDEX_ON]");
  if (!key) Fail(220, "Versuch die Indexdatei mit NIL-Zeiger zu öffnen." + std::string(kBuildTail));
  job.key = key;

  std::string first = StoredKey(CallKeyFunction(key, name), job.nm.soundex, job.nm.descending);
  job.keyLength = static_cast<int>(first.size());
  if (job.keyLength > kMaxKeyLength)
    Fail(216, "Benützer-definierte Schlüsselfunktion gibt unkorrekte Schlüssellänge." + std::string(kBuildTail) +
                  "\r\nHöchste Schlüssellänge= " + std::to_string(kMaxKeyLength) +
                  ", Schlüssellänge= " + std::to_string(job.keyLength));
  return job;
}

// Bytes an index of n keys of length L counts against the sort budget (its sort items).
uint64_t SortBytes(int64_t n, int keyLength) { return uint64_t(n) * uint64_t(keyLength + 7); }

// One pass over records 1 … count computing the keys of every job of the group; each record
// is read once, and only what the key functions read of it is put into the image.
void CollectKeys(int area, int32_t count, const std::vector<BuildJob*>& group) {
  const IndexTableHooks& hooks = Hooks();
  std::vector<int> reads;
  bool everything = false;
  for (const BuildJob* job : group) {
    if (job->key.reads().empty()) everything = true;
    reads.insert(reads.end(), job->key.reads().begin(), job->key.reads().end());
  }
  std::sort(reads.begin(), reads.end());
  reads.erase(std::unique(reads.begin(), reads.end()), reads.end());
  if (everything) reads.clear();
  struct PassEnd {
    const IndexTableHooks& hooks;
    int area;
    ~PassEnd() {
      if (hooks.endPass) hooks.endPass(area);
    }
  } passEnd{hooks, area};
  if (hooks.beginPass) hooks.beginPass(area, reads);
  for (int32_t rec = 1; rec <= count; ++rec) {
    if (hooks.goRecordInPass) {
      hooks.goRecordInPass(area, rec);
    } else if (hooks.goRecord) {
      hooks.goRecord(area, rec);
    }
    // Every record's key, transformed like the first; a length that differs stops the build.
    for (BuildJob* job : group) {
      std::string k = CallKeyFunction(job->key, job->nm.path);
      if (job->nm.soundex) {
        k = Soundex(k);
      } else if (job->nm.descending) {
        for (char& c : k) c = static_cast<char>(~static_cast<unsigned char>(c));
      }
      if (static_cast<int>(k.size()) != job->keyLength)
        Fail(216, "Benützer-definierte Schlüsselfunktion gibt unkorrekte Schlüssellänge." + std::string(kBuildTail) +
                      "\r\nErwartete Schlüssellänge= " + std::to_string(job->keyLength) +
                      ", Schlüssellänge= " + std::to_string(k.size()) + " (Datensatz " + std::to_string(rec) +
                      ", " + job->nm.path + ")");
      job->keys->Add(rec, k);
    }
  }
}

// Writes the index file: the header, the balanced tree over the sorted keys (keys == nullptr:
// the empty index) and the header again with the first and last node.
void WriteIndexFile(const std::string& name, int keyLength, int32_t count, KeyStore* keys) {
  const int nodeSize = keyLength + kNodeFixed;
  std::unique_ptr<base::os::File> file;
  int rc = base::os::CurrentEnv()->Open(name, base::os::OpenMode::kCreate, &file);
  if (rc != base::os::kOk) Fail(rc, "Fehler beim Erstellen der Indexdatei: " + name);

  // Record 0: the header, the rest of the record zero. The true count follows the tree
  // (FinishIndexFile), so a build that stops half-way leaves a file that fails the count check.
  std::vector<uint8_t> header(nodeSize, 0);
  header[0] = kVersionMark & 0xFF;
  header[1] = kVersionMark >> 8;
  header[10] = static_cast<uint8_t>(keyLength);
  PutLe32(header.data() + kHeaderCountOffset, kUnfinishedCount);
  rc = file->WriteAt(0, header.data(), header.size());
  if (rc != base::os::kOk) Fail(rc, "Fehler beim Schreiben der Indexdatei: " + name);
  int32_t firstNode = 0, lastNode = 0;

  if (count <= 0 || !keys) {
    // The empty index: node 1 without a record.
    std::vector<uint8_t> node(nodeSize, 0);
    PutLe32(node.data() + 4, 1);
    node[20] = static_cast<uint8_t>(keyLength);
    rc = file->WriteAt(nodeSize, node.data(), node.size());
    if (rc != base::os::kOk) Fail(rc, "Fehler beim Schreiben der Indexdatei: " + name);
  } else {
    try {
      NodeWriter out(*file, nodeSize, count, IndexSortBudget(), name, keys->SpareAfterSort());
      keys->WriteTree(count, out, &firstNode, &lastNode);
    } catch (const std::bad_alloc&) {
      Fail(254, "Versagen beim Schlüssel-Sortieren für " + name + "." + kBuildTail);
    }
  }
  FinishIndexFile(std::move(file), header, firstNode, lastNode, count, name);
}

// MakeIndex for several files. All are checked before the table is read. Indexes whose sort
// items fit the budget together share one pass; one that spills to the temporary file has a
// pass of its own (the file has one fixed name). After each pass every index of it is sorted
// and written, its keys freed before the next is written.
void MakeIndexesImpl(int area, const std::vector<IndexToBuild>& specs) {
  std::vector<BuildJob> jobs;
  for (const IndexToBuild& spec : specs) jobs.push_back(PrepareJob(area, spec.index, spec.key));
  const IndexTableHooks& hooks = Hooks();
  const int32_t count = hooks.recordCount ? hooks.recordCount(area) : 0;
  if (count <= 0) {
    for (BuildJob& job : jobs) WriteIndexFile(job.nm.path, job.keyLength, count, nullptr);
    return;
  }
  const size_t budget = IndexSortBudget();
  for (BuildJob& job : jobs) {
    try {
      job.inMemory = SortPages(job.keyLength, budget, job.nm.path).FitsInMemory(count);
    } catch (const std::bad_alloc&) {
      Fail(254, "Versagen beim Schlüssel-Sortieren für " + job.nm.path + "." + kBuildTail);
    }
  }
  size_t next = 0;
  while (next < jobs.size()) {
    std::vector<BuildJob*> group{&jobs[next++]};
    if (group[0]->inMemory) {
      uint64_t used = SortBytes(count, group[0]->keyLength);
      while (next < jobs.size() && jobs[next].inMemory && used + SortBytes(count, jobs[next].keyLength) <= budget) {
        used += SortBytes(count, jobs[next].keyLength);
        group.push_back(&jobs[next++]);
      }
    }
    try {
      for (BuildJob* job : group)
        job->keys = job->inMemory ? MemoryKeysFor(count, job->keyLength)
                                  : std::make_unique<PagedKeys>(job->keyLength, job->nm.path);
      CollectKeys(area, count, group);
    } catch (const std::bad_alloc&) {
      for (BuildJob* job : group) job->keys.reset();
      Fail(254, "Versagen beim Schlüssel-Sortieren für " + group[0]->nm.path + "." + kBuildTail);
    }
    for (BuildJob* job : group) {
      try {
        job->keys->Sort();
      } catch (const std::bad_alloc&) {
        Fail(254, "Versagen beim Schlüssel-Sortieren für " + job->nm.path + "." + kBuildTail);
      }
      WriteIndexFile(job->nm.path, job->keyLength, count, job->keys.get());
      job->keys.reset();
    }
  }
}

void MakeIndexImpl(int area, const IndexName& index, const KeyFunction& key) {
  MakeIndexesImpl(area, {IndexToBuild{index, key}});
}

void IndexOnImpl(const IndexName& index, KeyFunction key) {
  int area = ActiveArea();
  CloseAllIndexesOf(area);
  if (!IndexFileName(1).empty()) Fail(254, "Interner Fehler: IND-Zeiger bereits zugewiesen (L1705).");
  MakeIndexImpl(area, index, key);
  SetIndexToImpl(area, 1, FullIndexName(index), std::move(key));
}

}  // namespace

void MakeIndex(const std::string& nameWithOptions, KeyFunction key) {
  Guarded([&] { MakeIndexImpl(ActiveArea(), ParseIndexName(nameWithOptions), key); });
}

void Index_On(const std::string& nameWithOptions, KeyFunction key) {
  Guarded([&] { IndexOnImpl(ParseIndexName(nameWithOptions), std::move(key)); });
}

void Index_On(const IndexName& index, KeyFunction key) {
  Guarded([&] { IndexOnImpl(index, std::move(key)); });
}

void MakeIndexes(const std::vector<IndexToBuild>& indexes) {
  Guarded([&] { MakeIndexesImpl(ActiveArea(), indexes); });
}

void REINDEX(int order) {
  Guarded([&] {
    int area = ActiveArea();
    if (!AreaHasTable(area)) Fail(215, "Keine Datei im aktuellen Arbeitsbereich geöffnet [REINDEX]");
    IndexName nm;
    KeyFunction key;
    if (!DescribeSlot(area, order, &nm, &key))
      Fail(221, "Keine Indexdatei geöfnnet mit " + std::to_string(order) + " [REINDEX]");
    const int previous = PrimaryOrder(area);
    // The rebuilt index is not placed on the current record first: it may be the damaged one.
    MakePrimaryOrder(area, order);
    SetIndexToImpl(area, order, IndexName{}, nullptr);  // closes the slot
    MakeIndexImpl(area, nm, key);
    SetIndexToImpl(area, order, nm, key);
    if (previous != order) {
      IndexName other;
      KeyFunction otherKey;
      if (DescribeSlot(area, previous, &other, &otherKey)) SetOrderToImpl(area, previous);
    }
  });
}

void ReindexAll() {
  Guarded([&] {
    int area = ActiveArea();
    if (!AreaHasTable(area)) Fail(215, "Keine Datei im aktuellen Arbeitsbereich geöffnet [REINDEX]");
    struct Open {
      int order;
      IndexName nm;
      KeyFunction key;
    };
    std::vector<Open> open;
    for (int order = 1; order <= kIndexSlots; ++order) {
      Open o{order, {}, {}};
      if (DescribeSlot(area, order, &o.nm, &o.key)) open.push_back(std::move(o));
    }
    if (open.empty()) return;
    const int previous = PrimaryOrder(area);
    // Every index is closed before the build; none is placed on the current record first,
    // since any of them may be the damaged one.
    for (const Open& o : open) SetIndexToImpl(area, o.order, IndexName{}, nullptr);
    MakePrimaryOrder(area, 1);
    std::vector<IndexToBuild> specs;
    for (const Open& o : open) specs.push_back(IndexToBuild{o.nm, o.key});
    MakeIndexesImpl(area, specs);
    // Order 1 opens as primary; then the previous primary order takes over before its index
    // opens, so that it places the work area.
    bool previousOpen = false;
    for (const Open& o : open) previousOpen = previousOpen || o.order == previous;
    if (open.front().order == 1) SetIndexToImpl(area, 1, open.front().nm, open.front().key);
    if (previousOpen) MakePrimaryOrder(area, previous);
    for (const Open& o : open)
      if (o.order != 1) SetIndexToImpl(area, o.order, o.nm, o.key);
  });
}

}  // namespace engine
