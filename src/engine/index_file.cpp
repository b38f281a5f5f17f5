// Index files: the public operations (opening, the primary order, FIND, what the work-area
// layer calls for navigation and key upkeep) over the open indexes of index_slots.h, and the
// names and keys shared with the build. The on-disk format is documented in index_file.h.
#include "engine/index_file.h"

#include <cstring>
#include <new>

#include "base/charset.h"
#include "engine/errors.h"
#include "engine/index_internal.h"
#include "engine/index_slots.h"
#include "engine/index_tree.h"
#include "base/os.h"

namespace engine {

using namespace index_detail;

namespace {

bool g_found = false;
bool g_exactSeek = false;
constexpr size_t kDefaultSortBudget = size_t(256) << 20;
size_t g_sortBudget = kDefaultSortBudget;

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
    base::os::SplitFileCommand(name, &quoted, &afterName);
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
  r.path = name;
  return FullIndexName(r);
}

IndexName FullIndexName(IndexName index) {
  if (index.path.empty()) return index;
  index.path = base::os::FullPath(index.path);
  if (!base::os::HasExtension(index.path)) index.path += ".IND";
  return index;
}

std::string StoredKey(const std::string& text, bool soundex, bool descending) {
  if (soundex) return Soundex(text);
  if (!descending) return text;
  std::string s = text;
  for (char& c : s) c = static_cast<char>(~static_cast<unsigned char>(c));
  return s;
}

std::string KeyForMessage(const std::string& key) { return base::Cp1252ToUtf8(key); }

}  // namespace index_detail

// ---- public operations ----

void Set_Index_To(int order, const std::string& nameWithOptions, KeyFunction key) {
  Guarded([&] { SetIndexToImpl(ActiveArea(), order, ParseIndexName(nameWithOptions), std::move(key)); });
}

void Set_Index_To(int order, const IndexName& index, KeyFunction key) {
  Guarded([&] { SetIndexToImpl(ActiveArea(), order, FullIndexName(index), std::move(key)); });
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
      if (g_areas[area].slot[k] && base::os::SameFileName(g_areas[area].slot[k]->name, fullName)) return true;
  return false;
}

namespace Index4 {
void FlushFile(base::os::File& file) {
  int rc = file.Sync();
  if (rc != base::os::kOk) ReportDbError(rc, "Ausschreibung(flush) unmöglich für die Datei  [Index4.FlushFile]");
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

