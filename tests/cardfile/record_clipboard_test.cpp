/*
 * Exercises the record clipboard against real files in a temporary directory: create() makes a
 * card table and a folder table with its index in the current directory and leaves both open in
 * work areas of their own. The tests then look at the files and, through the engine, at those
 * areas. After close() the files stay but the areas are free, and create() can be called again on
 * the same object.
 */
#include "cardfile/core/record_clipboard.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "cardfile/core/schema.h"
#include "engine/index_file.h"
#include "engine/work_area.h"
#include "engine_test.h"

namespace {

using cardfile::RecordClipboard;

class RecordClipboardTest : public EngineTest {};

TEST_F(RecordClipboardTest, CreatedEmptyInTheCurrentDirectoryAndOpen) {
  // Neither planted file has usable content, so create() has to replace them instead of opening
  // them.
  WriteFileBytes(dir_.file("ZA1.AZF"), "old clipboard, not a table");
  WriteFileBytes(dir_.file("ZB1.orx"), "old index");
  engine::Select(5);
  RecordClipboard clipboard;
  ASSERT_TRUE(clipboard.create());
  EXPECT_EQ(engine::CurrentArea(), 5);  // kept
  EXPECT_EQ(clipboard.cardTable(), dir_.file("ZA1.AZF"));
  // The index takes the case of the tables' extension; the old file of the other case is gone.
  for (const char* name : {"ZA1.AZF", "ZA1.AZT", "ZB1.AZF", "ZB1.AZT", "ZB1.ORX"})
    EXPECT_TRUE(std::filesystem::exists(dir_.file(name))) << name;
  EXPECT_FALSE(std::filesystem::exists(dir_.file("ZB1.orx")));

  engine::Select(clipboard.cardArea());
  ASSERT_NE(engine::CurrentWorkArea(), nullptr);
  EXPECT_EQ(engine::RecCount(), 0);
  EXPECT_EQ(engine::FieldCount(), 33);
  EXPECT_TRUE(cardfile::HasCardSignature(engine::CurrentWorkArea()->table));
  engine::Select(clipboard.folderArea());
  EXPECT_EQ(engine::FieldCount(), 4);
  EXPECT_EQ(engine::CurrentOrder(), 1);
  EXPECT_EQ(engine::IndexFileName(1), dir_.file("ZB1.ORX"));
}

TEST_F(RecordClipboardTest, StartDirectoryWithBlanksInItsName) {
  const std::string dir = dir_.file("Meine Adressen");
  std::filesystem::create_directory(dir);
  std::filesystem::current_path(dir);
  RecordClipboard clipboard;
  EXPECT_TRUE(clipboard.create());
  EXPECT_EQ(clipboard.cardTable(), dir + "/ZA1.AZF");
  clipboard.close();
  // The working directory belongs to the whole process, so it is set back before the test ends.
  std::filesystem::current_path(dir_.path());
  EXPECT_TRUE(std::filesystem::exists(dir + "/ZB1.ORX"));
}

TEST_F(RecordClipboardTest, ClosingKeepsTheFilesAndFreesTheAreas) {
  RecordClipboard clipboard;
  ASSERT_TRUE(clipboard.create());
  // Read before close(), because the areas are looked up by number afterwards.
  int card = clipboard.cardArea(), folder = clipboard.folderArea();
  clipboard.close();
  EXPECT_FALSE(clipboard.isOpen());
  EXPECT_EQ(engine::GetWorkArea(card), nullptr);
  EXPECT_EQ(engine::GetWorkArea(folder), nullptr);
  EXPECT_TRUE(std::filesystem::exists(dir_.file("ZA1.AZF")));
  // A second start recreates them empty.
  ASSERT_TRUE(clipboard.create());
  EXPECT_TRUE(clipboard.isOpen());
}

}  // namespace
