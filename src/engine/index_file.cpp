#include "engine/index_file.h"

#include "engine/errors.h"

namespace engine {

// First cut: the slot table and the calls of the work-area layer, correct for areas
// without indexes. The tree itself follows.

namespace {
IndexTableHooks g_hooks;
bool g_found = false;
bool g_exactSeek = false;
size_t g_sortBudget = size_t(256) << 20;
int g_currentOrder[kWorkAreasForIndex + 1] = {};
}  // namespace

void Set_Index_To(int, const std::string&, KeyFunction) {}
void CloseIndexes() {}
void SET_ORDER_TO(int) {}
int CurrentOrder() { return 0; }
void FIND(const std::string&) { g_found = false; }
void SeekNear(const std::string&) { g_found = false; }
bool Found() { return g_found; }
void SetExactSeek(bool on) { g_exactSeek = on; }
bool ExactSeekOn() { return g_exactSeek; }
void Index_On(const std::string&, KeyFunction) {}
void MakeIndex(const std::string&, KeyFunction) {}
void REINDEX(int) {}
std::string Soundex(const std::string&) { return "0000"; }
std::string IndexFileName(int) { return ""; }
void SetIndexSortBudget(size_t bytes) { g_sortBudget = bytes; }
size_t IndexSortBudget() { return g_sortBudget; }

bool HasPrimaryIndex(int) { return false; }
int32_t IndexFirstRecord(int) { return 0; }
int32_t IndexLastRecord(int) { return 0; }
int32_t IndexNextRecord(int) { return 0; }
int32_t IndexPrevRecord(int) { return 0; }
void IndexSyncWithRecord(int) {}
void IndexSaveKeys(int) {}
void IndexInsertKeys(int) {}
void IndexReplaceKeys(int) {}
void CloseAreaIndexes(int area) {
  if (area >= 0 && area <= kWorkAreasForIndex) g_currentOrder[area] = 0;
}
bool IndexFileInUse(const std::string&) { return false; }
void InstallIndexTableHooks(IndexTableHooks hooks) { g_hooks = std::move(hooks); }

void ResetIndexState() {
  g_found = false;
  g_exactSeek = false;
  g_sortBudget = size_t(256) << 20;
  for (int& o : g_currentOrder) o = 0;
}

}  // namespace engine
