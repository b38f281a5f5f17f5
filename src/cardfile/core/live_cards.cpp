/*
 * Walks a card table through work area 1 and the shared CardImage, with deleted records hidden
 * meanwhile and that setting restored afterwards.
 */
#include "cardfile/core/live_cards.h"

#include "cardfile/core/schema.h"
#include "engine/errors.h"
#include "base/os.h"
#include "engine/work_area.h"

namespace cardfile {

bool ForEachLiveCard(const std::string& path,
                     const std::function<void(int32_t recNo, const engine::DbfTable& table)>& visit) {
  engine::EngineRun run;  // the walk's error stays for the caller
  engine::Select(1);
  engine::Use(engine::TableSpec::ForReading(path), &CardImage, sizeof CardImage);  // a walk only reads
  if (run.failed()) return false;
  // Saved after the early return, which therefore has nothing to restore.
  const bool hideWas = engine::HideDeletedOn();
  engine::SetHideDeleted(true);
  const engine::DbfTable& table = engine::CurrentWorkArea()->table;
  // The size test guards the index: with 18 display fields, entry 17 must exist and be a date.
  if (table.fields.size() < kDisplayFields || table.fields[kDisplayFields - 1].type != 'D') {
    engine::SetDbError(210, engine::DbErrorCodeTextUtf8(210));  // not a card table
  } else {
    // Failure is tested before each visit, so a failed move hands out no card.
    for (engine::GoTop(); !run.failed() && !engine::dEOF(); engine::SKIP(1)) visit(engine::RecNo(), table);
  }
  run.CleanUp([] { engine::Use("", nullptr, 0); });
  engine::SetHideDeleted(hideWas);
  return !run.failed();
}

}  // namespace cardfile
