/*
 * Turns order slots into pairs of index path and key routine and builds them table by table, the
 * card table first and then the folder table. Both tables go through one helper, which works in a
 * work area of its own and hands the engine all indexes of a table in a single call.
 */
#include "cardfile/core/card_indexes.h"

#include "cardfile/core/keys.h"
#include "cardfile/core/schema.h"
#include "engine/errors.h"
#include "engine/index_file.h"
#include "base/os.h"
#include "engine/work_area.h"

namespace cardfile {

namespace {

// files and keys run in parallel: keys[i] builds files[i], so keys must be at least as long as
// files.
bool BuildInFreeArea(const std::string& table, void* image, uint16_t size, const std::vector<std::string>& files,
                     const std::vector<engine::KeyFunction>& keys) {
  const int saved = engine::CurrentArea();
  engine::EngineRun run;
  engine::Select(0);
  if (run.failed()) return false;
  const int area = engine::CurrentArea();
  engine::Use(engine::TableSpec(table), image, size);
  if (!run.failed()) {
    // One pass over the table for all of them.
    std::vector<engine::IndexToBuild> indexes;
    for (size_t i = 0; i < files.size(); ++i) indexes.push_back({engine::IndexName{files[i]}, keys[i]});
    engine::MakeIndexes(indexes);
  }
  // Use with an empty name acts on the current area, so the build's own area is selected first;
  // otherwise another area's table could be closed.
  run.CleanUp([&] {
    engine::Select(area);
    engine::Use("", nullptr, 0);  // also closes the indexes
  });
  engine::Select(saved);
  return !run.failed();
}

}  // namespace

bool BuildCardFileIndexes(const std::string& cardTablePath, const std::vector<int>& cardSlots, bool withFolder) {
  std::vector<std::string> files;
  std::vector<engine::KeyFunction> keys;
  for (int slot : cardSlots) {
    files.push_back(CardIndexPath(cardTablePath, slot));
    keys.push_back(CardKeyRoutine(slot));
  }
  // An empty slot list skips the card table, so the folder indexes can be built alone; a failure
  // here leaves them untouched.
  if (!files.empty() && !BuildInFreeArea(cardTablePath, &CardImage, sizeof CardImage, files, keys)) return false;
  const std::string folder = CompanionPath(cardTablePath, kFolderTableSuffix);
  // A missing folder table counts as success, not as an error.
  if (!withFolder || !base::os::CurrentEnv()->Exists(folder)) return true;
  return BuildInFreeArea(folder, &FolderImage, sizeof FolderImage,
                         {FolderIndexPath(cardTablePath, 1), FolderIndexPath(cardTablePath, 2)},
                         {FolderKeyRoutine(1), FolderKeyRoutine(2)});
}

// Slots come in ascending order, e.g. {1, 3} when only those two files exist, and fit
// BuildCardFileIndexes as cardSlots.
std::vector<int> ExistingCardIndexSlots(const std::string& cardTablePath) {
  std::vector<int> slots;
  for (int slot = 1; slot <= kCardSlots; ++slot)
    if (base::os::CurrentEnv()->Exists(CardIndexPath(cardTablePath, slot))) slots.push_back(slot);
  return slots;
}

}  // namespace cardfile
