// Building the index files of a card file with its key routines.
#pragma once

#include <string>
#include <vector>

namespace cardfile {

// Builds (or rebuilds from scratch) the given order slots of the card table (1 = .idl,
// n + 1 = .in) and, when withFolder is set and the folder table exists, its .ode and .orx.
// Each table is opened in a free work area, read once for all its indexes and closed again;
// the current area is kept.
// Errors go through the engine's error path; the result tells whether it reported one.
bool BuildCardFileIndexes(const std::string& cardTablePath, const std::vector<int>& cardSlots, bool withFolder);

// The order slots whose index files exist beside the card table.
std::vector<int> ExistingCardIndexSlots(const std::string& cardTablePath);

}  // namespace cardfile
