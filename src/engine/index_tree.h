// The tree of an open index: walks in key order, the descent of a search, insertion and
// deletion of nodes. Internal to the index layer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/index_nodes.h"

namespace engine::index_detail {

[[noreturn]] void FailCycle(const IndexFile& ix);

// A guard for one walk: more steps than nodes in the file means a circle.
struct StepGuard {
  const IndexFile& ix;
  int64_t steps = 0;
  void step() {
    if (++steps > ix.fileNodes) FailCycle(ix);
  }
};

void ResetWalk(IndexFile& ix);
// The current node moves to the next (previous) key that carries a record; false at the end.
bool NextKey(IndexFile& ix);
bool PrevKey(IndexFile& ix);
bool PositionFirst(IndexFile& ix);
bool PositionLast(IndexFile& ix);
void PositionEnd(IndexFile& ix);
int ComparePrefix(std::string_view text, std::string_view key);
bool Descend(IndexFile& ix, const std::string& text);
void BackToFirstMatch(IndexFile& ix, const std::string& text);
bool LocateRecord(IndexFile& ix, const std::string& key, int32_t rec, bool* keyMissing);
void InsertKey(IndexFile& ix, int32_t rec, const std::string& key);
void DeleteNode(IndexFile& ix, int32_t z);

}  // namespace engine::index_detail
