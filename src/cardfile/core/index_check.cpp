/*
 * Compares index files with the table they belong to and reports disagreements as German text.
 * CheckIndexFile reads one file whole into memory, checks its header, then walks the tree from
 * node 1 in key order and asks a callback which key a record should have. CheckCardFileIndexes
 * supplies that callback: it opens the card table, later the folder table, through CheckArea,
 * moves the engine to the record and builds the key from the shared image. The table must
 * therefore stay open while its indexes are checked. A file's check stops at its first
 * disagreement; the run then goes on to the next index unless the engine reported an error.
 */
#include "cardfile/core/index_check.h"

#include <memory>

#include "cardfile/core/keys.h"
#include "cardfile/core/schema.h"
#include "base/charset.h"
#include "engine/errors.h"
#include "base/os.h"
#include "engine/work_area.h"

namespace cardfile {

namespace {

// Little-endian and put together byte by byte, so p needs no alignment. The caller must make sure
// four bytes are there.
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Keys are Windows-1252 text; messages are UTF-8.
std::string Shown(const std::string& key) { return "\"" + base::Cp1252ToUtf8(key) + "\""; }

std::string N(long long v) { return std::to_string(v); }

// The record count an index carries while its nodes are being written.
constexpr uint32_t kUnfinishedMark = 0xFFFFFFFF;

}  // namespace

// The order of the checks matters: the header and size checks prove that nodes 1 to nodes lie
// inside the buffer, and only then are nodes read. recordCount must not be negative, as it sizes
// the table of seen records.
std::string CheckIndexFile(const std::string& indexPath, int keyLength, int32_t recordCount,
                           const std::function<std::string(int32_t record)>& keyOf) {
  const std::string name = base::os::BaseName(indexPath);
  auto fail = [&](const std::string& what) { return name + ": " + what; };

  std::unique_ptr<base::os::File> file;
  int rc = base::os::CurrentEnv()->Open(indexPath, base::os::OpenMode::kReadOnly, &file);
  if (rc != base::os::kOk) return fail("kann nicht geöffnet werden (" + engine::DbErrorCodeTextUtf8(rc) + ")");
  uint64_t size = 0;
  rc = file->Size(&size);
  std::vector<uint8_t> bytes;
  if (rc == base::os::kOk) {
    bytes.resize(size);
    size_t got = 0;
    rc = file->ReadAt(0, bytes.data(), bytes.size(), &got);
    // A file that yields fewer bytes than its reported size counts as a read error, so a partly
    // filled buffer is never checked.
    if (rc == base::os::kOk && got != size) rc = base::os::kDiskRead;
  }
  file->Close();
  if (rc != base::os::kOk) return fail("kann nicht gelesen werden (" + engine::DbErrorCodeTextUtf8(rc) + ")");

  if (bytes.size() < 21) return fail("kürzer als der Dateikopf");
  if (bytes[0] != 0x31 || bytes[1] != 0x54) return fail("falsche Versionskennung");
  const uint32_t headFirst = Get32(&bytes[2]);
  const uint32_t headLast = Get32(&bytes[6]);
  const int L = bytes[10];
  const uint32_t headCount = Get32(&bytes[13]);
  // A build or an update cut off (a crash, a full disk) leaves this mark in the count.
  if (headCount == kUnfinishedMark)
    return fail("unvollständig, wird beim nächsten Öffnen neu erstellt; oder korvendb reindex");
  if (L != keyLength) return fail("Schlüssellänge " + N(L) + ", erwartet " + N(keyLength));
  // Compared in 64 bits, so that a header count of 4294967294 cannot pass for -2.
  if (static_cast<int64_t>(headCount) != recordCount)
    return fail("Datensatzzahl im Kopf " + N(headCount) + ", die Tabelle hat " + N(recordCount));
  // The header takes up one whole node's space. With L = 7 a node has 28 bytes, so a file of 84
  // bytes holds the header and 2 nodes.
  const size_t nodeSize = static_cast<size_t>(L) + 21;
  if (bytes.size() % nodeSize != 0)
    return fail("Dateigröße " + N(bytes.size()) + " ist kein Vielfaches der Knotengröße " + N(nodeSize));
  // Cannot wrap below zero: the size is at least 21 and a multiple of nodeSize, so the quotient is
  // at least 1.
  const uint32_t nodes = static_cast<uint32_t>(bytes.size() / nodeSize) - 1;
  if (nodes < 1) return fail("enthält keinen Knoten");

  // No range check here: n must already be known to lie within 1 to nodes. enter tests child
  // numbers before they are followed.
  auto at = [&](uint32_t n) { return &bytes[n * nodeSize]; };
  auto rec = [&](uint32_t n) { return static_cast<int32_t>(Get32(at(n))); };
  auto own = [&](uint32_t n) { return Get32(at(n) + 4); };
  auto right = [&](uint32_t n) { return Get32(at(n) + 8); };
  auto left = [&](uint32_t n) { return Get32(at(n) + 12); };
  auto parent = [&](uint32_t n) { return Get32(at(n) + 16); };
  // Built with an explicit length, so zero bytes within a key are kept and compared.
  auto key = [&](uint32_t n) { return std::string(reinterpret_cast<const char*>(at(n) + 21), L); };
  auto nodeName = [&](uint32_t n) {
    int32_t r = rec(n);
    return "Knoten " + N(n) + (r ? " (Datensatz " + N(r) + ")" : std::string());
  };

  if (parent(1) != 0) return fail("Wurzelknoten 1 hat den Elternverweis " + N(parent(1)));

  std::vector<bool> visited(nodes + 1, false);
  // Holds the node number and not just a flag, so a duplicate can name both nodes. 0 means not met
  // yet, as nodes count from 1.
  std::vector<uint32_t> seen(static_cast<size_t>(recordCount) + 1, 0);  // node per record
  std::vector<uint32_t> stack;
  uint32_t cur = 1;
  uint32_t prev = 0;  // last node with a record in the walk
  uint32_t first = 0;
  std::string prevKey;

  // Iterative in-order walk: a tree grown from keys in ascending order is as deep as the
  // table is long.
  auto enter = [&](uint32_t n) -> std::string {
    // Also keeps a damaged tree from being walked forever. If left and right of a node name the
    // same child, both pass the parent test and the second arrival is caught here.
    if (visited[n]) return fail("Knoten " + N(n) + " wird im Baum zweimal erreicht");
    visited[n] = true;
    // The empty index's dummy node 1 carries no record and no own number.
    if (own(n) != n && !(rec(n) == 0 && own(n) == 0)) return fail("Knoten " + N(n) + " trägt die Nummer " + N(own(n)));
    if (at(n)[20] != L) return fail(nodeName(n) + " hat die Schlüssellänge " + N(at(n)[20]));
    for (uint32_t child : {left(n), right(n)}) {
      if (child == 0) continue;
      // Must come before the parent test, which reads the child's bytes.
      if (child > nodes) return fail(nodeName(n) + " verweist auf Knoten " + N(child) + ", die Datei hat " + N(nodes));
      if (parent(child) != n)
        return fail("Knoten " + N(child) + " hat den Elternverweis " + N(parent(child)) + ", erwartet " + N(n));
    }
    return std::string();
  };

  // cur is the subtree still to descend into; the stack holds nodes whose left side is being
  // walked. A node is checked against its neighbour once its left side is done, then its right
  // side follows.
  while (cur != 0 || !stack.empty()) {
    while (cur != 0) {
      std::string err = enter(cur);
      if (!err.empty()) return err;
      stack.push_back(cur);
      cur = left(cur);
    }
    uint32_t n = stack.back();
    stack.pop_back();
    int32_t r = rec(n);
    // A node without a record takes no part in the order or the record tests, but its right
    // subtree is still walked.
    if (r != 0) {
      if (r < 0 || r > recordCount)
        return fail(nodeName(n) + " verweist auf einen Datensatz, den die Tabelle nicht hat (" + N(recordCount) + " Datensätze)");
      if (seen[r]) return fail("Datensatz " + N(r) + " steht zweimal im Index (Knoten " + N(seen[r]) + " und " + N(n) + ")");
      seen[r] = n;
      std::string k = key(n);
      std::string expected = keyOf(r);
      if (k != expected) return fail(nodeName(n) + ": Schlüssel " + Shown(k) + ", erwartet " + Shown(expected));
      if (prev != 0) {
        // The node before this one in the walk lies in its left subtree when it has one:
        // there keys must be smaller; equal keys always go right.
        bool fromLeft = left(n) != 0;
        // With the keys A, B, B the second B passes when it has no left child, since it then hangs
        // to the right of the first. If it has one, the equal key before it came from the left and
        // is an error.
        if (k < prevKey || (fromLeft && k == prevKey))
          return fail("Reihenfolge falsch: " + nodeName(n) + " mit " + Shown(k) + " nach " + nodeName(prev) + " mit " + Shown(prevKey));
      }
      if (first == 0) first = n;
      prev = n;
      prevKey = k;
    }
    cur = right(n);
  }

  // Unreached nodes are tolerated as long as they carry no record.
  for (uint32_t n = 1; n <= nodes; ++n)
    if (!visited[n] && rec(n) != 0) return fail(nodeName(n) + " hängt nicht im Baum");
  for (int32_t r = 1; r <= recordCount; ++r)
    if (!seen[r]) return fail("Datensatz " + N(r) + " fehlt im Index");
  // When no node carries a record, first and prev are both still 0, and the header must say 0 for
  // both.
  if (headFirst != first) return fail("Kopf nennt als ersten Knoten " + N(headFirst) + ", erwartet " + N(first));
  if (headLast != prev) return fail("Kopf nennt als letzten Knoten " + N(headLast) + ", erwartet " + N(prev));
  return std::string();
}

namespace {

// Opens a table in a free work area for the check and closes it again.
class CheckArea {
 public:
  // Remembers the caller's area and opens the table in another. If no area could be selected,
  // area_ stays 0 and the destructor has nothing to close; if only the opening failed, the area is
  // still cleared.
  CheckArea(const std::string& path, void* image, uint16_t size) : saved_(engine::CurrentArea()) {
    if (!engine::RunChecked([] { engine::Select(0); })) return;
    area_ = engine::CurrentArea();
    // The check only reads.
    ok_ = engine::RunChecked([&] { engine::Use(engine::TableSpec::ForReading(path), image, size); });
  }
  ~CheckArea() {
    if (area_) {
      // Use acts on the current area, so the table's own area has to be selected first, whichever
      // one is current by then.
      engine::Select(area_);
      engine::Use("", nullptr, 0);
    }
    engine::Select(saved_);
  }
  bool ok() const { return ok_; }
  void Select() const { engine::Select(area_); }

 private:
  int saved_;
  int area_ = 0;
  bool ok_ = false;
};

std::string EngineMessage() { return base::Cp850ToUtf8(engine::TakeDbErrorText()); }

}  // namespace

std::string CheckCardFileIndexes(const std::string& cardTablePath, std::vector<std::string>* checked) {
  engine::QuietRun quiet;
  auto* env = base::os::CurrentEnv();
  // Every index that fails is named, one line each.
  std::string failures;
  auto note = [&failures](const std::string& err) {
    if (!failures.empty()) failures += "\n";
    failures += err;
  };
  {
    // The enclosing block ends this area before the folder table is opened.
    CheckArea area(cardTablePath, &CardImage, sizeof CardImage);
    if (!area.ok()) return EngineMessage();
    const int32_t count = engine::RecCount();
    for (int slot = 1; slot <= kCardSlots; ++slot) {
      std::string file = CardIndexPath(cardTablePath, slot);
      // An index file that does not exist is no failure; it is skipped and not listed in checked.
      if (!env->Exists(file)) continue;
      if (checked) checked->push_back(file);
      std::string err = CheckIndexFile(file, CardKeyLength(slot), count, [&](int32_t r) {
        area.Select();
        // GO has to come before the key is built, because CardKeyOf reads the record from
        // CardImage.
        engine::GO(r);
        return CardKeyOf(slot, CardImage, r);
      });
      if (!err.empty()) note(err);
      // The callback can only return a key, so an engine error while moving to a record shows up
      // here. The disagreement it may have caused is noted first, then the engine's own message,
      // and the run ends.
      if (engine::DbErrorCode != 0) {
        note(EngineMessage());
        return failures;
      }
    }
  }
  const std::string folderTable = CompanionPath(cardTablePath, kFolderTableSuffix);
  if (!env->Exists(folderTable)) return failures;
  CheckArea area(folderTable, &FolderImage, sizeof FolderImage);
  if (!area.ok()) {
    note(EngineMessage());
    return failures;
  }
  const int32_t count = engine::RecCount();
  for (int slot = 1; slot <= kFolderSlots; ++slot) {
    std::string file = FolderIndexPath(cardTablePath, slot);
    if (!env->Exists(file)) continue;
    if (checked) checked->push_back(file);
    // Same course as for the card table, but the keys come from FolderImage, which this area was
    // opened with.
    std::string err = CheckIndexFile(file, FolderKeyLength(slot), count, [&](int32_t r) {
      area.Select();
      engine::GO(r);
      return FolderKeyOf(slot, FolderImage, r);
    });
    if (!err.empty()) note(err);
    if (engine::DbErrorCode != 0) {
      note(EngineMessage());
      return failures;
    }
  }
  return failures;
}

}  // namespace cardfile
