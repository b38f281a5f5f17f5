// The plain walk the command-line scans use: every live card of a card table in the table's
// own order, read into CardImage. (The card-file object's walk takes its place once it offers
// one without an order.)
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/dbf_table.h"

namespace cardfile {

// Opens the card table at path in work area 1, calls visit for each card not marked deleted
// with CardImage filled and the table's raw record at hand, and closes it again. false after
// an engine error (code and text are the engine's), also when the table lacks the card
// table's birthday field.
bool ForEachLiveCard(const std::string& path,
                     const std::function<void(int32_t recNo, const engine::DbfTable& table)>& visit);

}  // namespace cardfile
