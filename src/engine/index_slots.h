// The index slots of every work area: opening and closing index files, the primary order,
// positioning it on the area's record, and committing. Internal to the index layer.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "engine/index_nodes.h"

namespace engine::index_detail {

struct AreaIndexes {
  std::unique_ptr<IndexFile> slot[kIndexSlots + 1];
  int primary = 1;  // the order whose index leads navigation
};

using AreaIndexTable = std::array<AreaIndexes, kWorkAreasForIndex + 1>;
extern AreaIndexTable& g_areas;

AreaIndexes& Area(int area);
IndexFile* Primary(int area);

// The table side, through the hooks the work-area layer installed.
bool GoRecord(int area, int32_t rec);
bool Visible(int area);
int32_t RecordCount(int area);
int32_t RecordNumber(int area);
void GotoEof(int area);

// Every index of the area takes the key of the current record as its saved key.
void SaveKeysOf(int area);
// Places the primary index on the area's current record (212 when its key is missing).
void SyncPrimary(int area);
void MakePrimary(int area, int order);
// Brings the file up to date: the pending nodes, then the header with its true count.
void CommitIndexFile(IndexFile& ix);
void CloseSlot(int area, int order);
// Moves the work area to the first visible record in key order of its primary index.
void GoFirstVisible(int area, IndexFile& ix);

}  // namespace engine::index_detail
