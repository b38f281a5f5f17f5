// Building the card file's indexes in one pass over the table gives the same files as building
// each index alone, and leaves the current record whole in the image.
#include "cardfile/core/card_indexes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "cardfile/core/index_check.h"
#include "cardfile/core/keys.h"
#include "cardfile/core/sample_data.h"
#include "cardfile/core/schema.h"
#include "base/charset.h"
#include "engine/dates.h"
#include "engine/errors.h"
#include "engine/index_file.h"
#include "engine/work_area.h"
#include "engine_test.h"

using namespace cardfile;

namespace {

class CardIndexesTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::SetDateFormatCode(5);
    engine::AbortOff();
  }

  // Sample cards, every seventh deleted and every fifth without birthday, so that the
  // deletion index and the empty keys have runs of equal texts.
  void MakeCards(const std::string& path, int count) {
    ASSERT_TRUE(WriteSampleCardFile(path, count, 77));
    engine::Select(1);
    engine::Use(path, &CardImage, sizeof CardImage);
    for (int32_t rec = 1; rec <= count; ++rec) {
      if (rec % 7 != 0 && rec % 5 != 0) continue;
      engine::GO(rec);
      if (rec % 7 == 0) CardImage.deleted = true;
      if (rec % 5 == 0) CardImage.DATUM = "  .  .  ";
      engine::Replace();
    }
    engine::Use("", nullptr, 0);
    ASSERT_EQ(engine::DbErrorCode, 0) << base::Cp850ToUtf8(engine::DbErrorText);
  }

  std::map<int, std::string> IndexFiles(const std::string& path) {
    std::map<int, std::string> files;
    for (int slot = 1; slot <= kCardSlots; ++slot) files[slot] = ReadFileBytes(CardIndexPath(path, slot));
    return files;
  }
};

std::vector<int> AllSlots() {
  std::vector<int> slots;
  for (int slot = 1; slot <= kCardSlots; ++slot) slots.push_back(slot);
  return slots;
}

TEST_F(CardIndexesTest, OnePassWritesTheBytesOfEachIndexBuiltAlone) {
  const std::string path = "karten.dbf";
  MakeCards(path, 3000);

  // Alone: each index by itself, its key routine reading the whole image, sorted in pages
  // that spill to the temporary file (the small budget), so nothing is shared with the pass.
  engine::SetIndexSortBudget(40 * 1024);
  engine::Select(1);
  engine::Use(path, &CardImage, sizeof CardImage);
  for (int slot = 1; slot <= kCardSlots; ++slot) {
    const engine::KeyFunction routine = CardKeyRoutine(slot);
    engine::Index_On(CardIndexPath(path, slot), [routine] { return routine(); });
    ASSERT_EQ(engine::DbErrorCode, 0) << slot << base::Cp850ToUtf8(engine::DbErrorText);
  }
  engine::Use("", nullptr, 0);
  const std::map<int, std::string> alone = IndexFiles(path);
  ASSERT_GT(alone.at(11).size(), 3000u * 57);

  // One pass with the default budget; then with a budget that splits the indexes into
  // several passes and leaves some of them spilling.
  for (size_t budget : {size_t(256) << 20, size_t(300) << 10, size_t(120) << 10}) {
    engine::SetIndexSortBudget(budget);
    for (int slot = 1; slot <= kCardSlots; ++slot) std::remove(CardIndexPath(path, slot).c_str());
    ASSERT_TRUE(BuildCardFileIndexes(path, AllSlots(), false)) << base::Cp850ToUtf8(engine::DbErrorText);
    const std::map<int, std::string> together = IndexFiles(path);
    for (int slot = 1; slot <= kCardSlots; ++slot)
      EXPECT_TRUE(together.at(slot) == alone.at(slot)) << "slot " << slot << ", budget " << budget;
  }
  std::vector<std::string> checked;
  EXPECT_EQ(CheckCardFileIndexes(path, &checked), "");
  EXPECT_EQ(checked.size(), size_t(kCardSlots));
}

TEST_F(CardIndexesTest, AfterThePassTheImageHoldsTheWholeCurrentRecord) {
  const std::string path = "karten.dbf";
  MakeCards(path, 500);
  engine::Select(1);
  engine::Use(path, &CardImage, sizeof CardImage);
  std::vector<engine::IndexToBuild> indexes;
  for (int slot : {1, 11, 14}) indexes.push_back({CardIndexPath(path, slot), CardKeyRoutine(slot)});
  engine::MakeIndexes(indexes);
  ASSERT_EQ(engine::DbErrorCode, 0) << base::Cp850ToUtf8(engine::DbErrorText);
  // The pass put only three fields into the image for each record; the record it ended on
  // must now be there in full, as a plain GO reads it.
  const int32_t rec = engine::RecNo();
  EXPECT_EQ(rec, 500);
  CardRecord afterPass;
  std::memcpy(&afterPass, &CardImage, sizeof CardImage);
  engine::GO(rec);
  EXPECT_EQ(std::memcmp(&afterPass, &CardImage, sizeof CardImage), 0);
  EXPECT_EQ(afterPass.Feld1.str(), CardImage.Feld1.str());
  engine::Use("", nullptr, 0);
}

TEST_F(CardIndexesTest, ReindexAllRebuildsEveryAttachedIndexAndKeepsTheOrder) {
  const std::string path = "karten.dbf";
  MakeCards(path, 400);
  ASSERT_TRUE(BuildCardFileIndexes(path, {1, 2, 11}, false));
  const std::map<int, std::string> expected = IndexFiles(path);

  engine::Select(1);
  engine::Use(path, &CardImage, sizeof CardImage);
  for (int slot : {1, 2, 11}) engine::Set_Index_To(slot, CardIndexPath(path, slot), CardKeyRoutine(slot));
  engine::SET_ORDER_TO(11);
  ASSERT_EQ(engine::DbErrorCode, 0) << base::Cp850ToUtf8(engine::DbErrorText);
  // Each file damaged behind its open index: the rebuild reads only the table.
  for (int slot : {1, 2, 11}) {
    std::string bytes = expected.at(slot);
    bytes[bytes.size() - 1] ^= 0x55;
    WriteFileBytes(CardIndexPath(path, slot), bytes);
  }
  engine::ReindexAll();
  ASSERT_EQ(engine::DbErrorCode, 0) << base::Cp850ToUtf8(engine::DbErrorText);
  EXPECT_EQ(engine::CurrentOrder(), 11);
  for (int slot : {1, 2, 11}) EXPECT_EQ(engine::IndexFileName(slot), dir_.file(CardIndexPath(path, slot)));
  // The area walks in name order from the top.
  engine::GoTop();
  std::string previous = CardKeyOf(11, CardImage, engine::RecNo());
  int walked = 1;
  for (engine::SKIP(1); !engine::dEOF() && engine::DbErrorCode == 0; engine::SKIP(1), ++walked) {
    std::string key = CardKeyOf(11, CardImage, engine::RecNo());
    EXPECT_LE(previous, key);
    previous = key;
  }
  EXPECT_EQ(walked, 400);
  engine::Use("", nullptr, 0);
  const std::map<int, std::string> after = IndexFiles(path);
  for (int slot : {1, 2, 11}) EXPECT_TRUE(after.at(slot) == expected.at(slot)) << slot;
}

}  // namespace
