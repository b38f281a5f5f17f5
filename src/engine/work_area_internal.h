// Helpers shared by the files of the work-area layer (areas, locks, search, memo forms).
#pragma once

#include <string>
#include <vector>

#include "engine/work_area.h"

namespace engine::detail {

// The current work area, or nullptr after reporting code 215 naming the operation.
WorkArea* RequireArea(const char* operation);
// Makes any slot 1-35 current (Select only takes 0-33).
void SetCurrentArea(int area);
// Reads record n of the area into its record buffer and image; false when the read failed.
bool ReadRecord(int area, int32_t n);
// A front-to-back pass without writes (index build): records served from large blocks, only
// the named parts of each put into the image (0 = the deletion flag, n = field n; empty: all).
void BeginPass(int area, const std::vector<int>& parts);
bool ReadRecordInPass(int area, int32_t n);
// Ends the pass; the current record is then whole in the record buffer and the image.
void EndPass();
// One field of a raw record into its place p in the image.
void ScatterField(const FieldDesc& field, const uint8_t* record, uint8_t* p);
// Record count + 1, end-of-file set, image cleared.
void GotoEof(WorkArea& wa);
// The current record passes the deleted-record filter.
bool Visible(const WorkArea& wa);

}  // namespace engine::detail
