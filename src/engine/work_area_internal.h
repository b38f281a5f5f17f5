// Helpers shared by the files of the work-area layer (areas, locks, search, memo forms).
#pragma once

#include <string>

#include "engine/work_area.h"

namespace engine::detail {

// The current work area, or nullptr after reporting code 215 naming the operation.
WorkArea* RequireArea(const char* operation);
// Makes any slot 1-35 current (Select only takes 0-33).
void SetCurrentArea(int area);
// Reads record n of the area into its record buffer and image; false when the read failed.
bool ReadRecord(int area, int32_t n);
// A front-to-back pass without writes (index build): records served from large blocks.
bool ReadRecordInPass(int area, int32_t n);
void EndPass();
// Record count + 1, end-of-file set, image cleared.
void GotoEof(WorkArea& wa);
// The current record passes the deleted-record filter.
bool Visible(const WorkArea& wa);

}  // namespace engine::detail
