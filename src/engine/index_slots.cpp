// The index slots of every work area (see index_slots.h).
#include "engine/index_slots.h"

#include "engine/errors.h"
#include "engine/index_tree.h"

namespace engine::index_detail {

// Holds the open index files of each work area in numbered slots and keeps one of them, the
// primary, in step with the table's current record. Table facts and record moves go through
// g_hooks, while positions inside an index come from the tree functions. Setting an index closes
// the slot's old file, checks the new file's header against the table and, for the leading order,
// moves the table to the first visible key. Changing the order moves the node cache first and then
// looks up the current record in the new primary. Closing writes pending nodes before the header.
IndexTableHooks g_hooks;
// Never destroyed, like the work areas: an index still open when the process ends is closed by
// the engine's exit procedure, not torn down after the file layer it writes through.
AreaIndexTable& g_areas = *new AreaIndexTable;

AreaIndexes& Area(int area) {
  if (area < 0 || area > kWorkAreasForIndex) area = 0;  // slot 0 is never used by callers
  return g_areas[area];
}

// Null when the primary order has no open index; the slot still belongs to the table, so the
// pointer lasts only until that slot is closed.
IndexFile* Primary(int area) {
  AreaIndexes& a = Area(area);
  return a.slot[a.primary].get();
}

// Until hooks are installed the wrappers describe an empty table: no records, record number 0,
// nothing filtered out.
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

void SyncPrimary(int area) {
  IndexFile* ix = Primary(area);
  if (!ix) return;
  int32_t rec = RecordNumber(area);
  // With 10 records, record number 11 puts the index at its end; an empty table ends up here for
  // every number.
  if (rec < 1 || rec > RecordCount(area)) {
    PositionEnd(*ix);
    return;
  }
  std::string key = CheckedKey(*ix, "[GO]");
  bool keyMissing = false;
  // The record number is needed besides the key because several records may share one key.
  // keyMissing tells an absent key from a key that exists only for other records.
  if (!LocateRecord(*ix, key, rec, &keyMissing)) {
    if (keyMissing)
      Fail(212, "Schlüssel: \"" + KeyForMessage(key) + "\" nicht in Indexdatei: " + ix->name + ". [GO]");
    Fail(212, "Datensatz mit Schlüssel: \"" + KeyForMessage(key) + "\" nicht in Indexdatei: " + ix->name + ". [GO]");
  }
  ix->bof = ix->eof = false;
  // The lookup itself may have stepped through equal keys, so the step count starts afresh for the
  // caller's walk.
  ResetWalk(*ix);
}

// ---- opening and closing ----

void SetupCache(IndexFile& ix) {
  if (!ix.cache.empty()) Fail(254, "Interner Fehler: Cache bereits zugewiesen  (L1275).");
  if (ix.nocache) return;
  try {
    ix.cache.assign(size_t(kCacheNodes) * ix.nodeSize, 0);
  } catch (const std::bad_alloc&) {
    // An empty cache is a valid state, which DescribeSlot reports as nocache for the primary
    // index.
    ix.cache.clear();  // short of memory: run without cache
  }
}

// Swapping with a temporary gives the memory back; clear() would keep the capacity.
void ReleaseCache(IndexFile& ix) { std::vector<uint8_t>().swap(ix.cache); }

// Moves the cache to the new primary but leaves both index and table positions alone, so a caller
// changing the order of an open table has to call SyncPrimary afterwards.
void MakePrimary(int area, int order) {
  AreaIndexes& a = Area(area);
  if (a.primary == order) {
    // The order can already be primary while its index was only just opened, and so has no cache
    // yet.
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
  if (rc != base::os::kOk) FailIo(rc, "Fehler beim Schreiben der Indexdatei: " + ix.name);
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
  std::unique_ptr<base::os::File> file = std::move(ix->file);
  int rc = file->Close();
  if (rc != base::os::kOk) FailIo(rc, "Fehler beim Schließen der Indexdatei: " + ix->name);
}

void CloseSlot(int area, int order) {
  AreaIndexes& a = Area(area);
  // The slot is emptied before anything is written, so it is free even if the close throws. An
  // empty slot passes through without effect.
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
      if (s && base::os::SameFileName(s->name, name))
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
  // An area that only reads opens its indexes for reading too.
  const auto mode = AreaReadOnly(area) ? base::os::OpenMode::kReadOnly : base::os::OpenMode::kReadWrite;
  int rc = base::os::CurrentEnv()->Open(name, mode, &ix->file);
  if (rc != base::os::kOk) ioThenDamaged(rc, "Unfähig die Indexdatei: " + name + " zu öffnen");
  size_t got = 0;
  rc = ix->file->ReadAt(0, ix->header, kHeaderSize, &got);
  if (rc != base::os::kOk) ioThenDamaged(rc, "Fehler beim Lesen der Indexdatei: " + name);
  if (got != size_t(kHeaderSize)) Fail(222, badSize);
  ix->keyLength = ix->header[10];
  if (ix->keyLength > kMaxKeyLength) Fail(222, badSize);
  ix->nodeSize = ix->keyLength + kNodeFixed;
  uint64_t size = 0;
  rc = ix->file->Size(&size);
  if (rc != base::os::kOk) FailIo(rc, "Fehler beim Lesen der Indexdatei: " + name);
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

const IndexTableHooks& Hooks() { return g_hooks; }

int ActiveArea() { return g_hooks.currentArea ? g_hooks.currentArea() : 1; }

bool AreaHasTable(int area) { return g_hooks.tableOpen ? g_hooks.tableOpen(area) : false; }

bool AreaReadOnly(int area) { return g_hooks.tableReadOnly && g_hooks.tableReadOnly(area); }

std::string AreaTableName(int area) { return g_hooks.tableName ? g_hooks.tableName(area) : std::string(); }

// Each slot is closed in its own Guarded call. Resetting primary to 1 lets the next index opened
// as order 1 lead.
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
  // Closing first lets the same file be reopened in its own slot without tripping the duplicate
  // check. If the opening then fails, the slot stays empty.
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
  // Must follow MakePrimary, since it positions whichever index is primary at that moment. If the
  // record is not found, the new order nevertheless remains primary.
  SyncPrimary(area);
  SaveKeysOf(area);
}

void MakePrimaryOrder(int area, int order) { MakePrimary(area, order); }

int PrimaryOrder(int area) { return Area(area).primary; }

// On false, nm and key are left untouched.
bool DescribeSlot(int area, int order, IndexName* nm, KeyFunction* key) {
  if (order < 1 || order > kIndexSlots) return false;
  const IndexFile* ix = Area(area).slot[order].get();
  if (!ix) return false;
  nm->path = ix->name;
  // Also true for a primary whose cache could not be allocated, so the result tells the actual
  // state and not just the option given at opening.
  nm->nocache = ix->nocache || (order == Area(area).primary && ix->cache.empty());
  nm->soundex = ix->soundex;
  nm->descending = ix->descending;
  *key = ix->key;
  return true;
}

}  // namespace engine::index_detail

namespace engine {

void InstallIndexTableHooks(IndexTableHooks hooks) { index_detail::g_hooks = std::move(hooks); }

}  // namespace engine
