// The formats shipped beside the program, and the DRIVER directory a new start directory gets.
#include <gtest/gtest.h>

#include <filesystem>

#include "print/core/print_job.h"
#include "platform/driver_directory.h"
#include "temp_dir.h"

namespace print::ui {
namespace {

std::string ProgramDir() { return std::filesystem::path(KORVEN_PATH).parent_path().string(); }
// Read straight from beside the executable, so the first test checks the shipped files themselves,
// not copies made by PrepareDriverDirectory.
std::string Shipped() { return (std::filesystem::path(KORVEN_PATH).parent_path() / "DRIVER").string(); }

TEST(SampleFormats, AddressListIsOneLinePerCardAndLabelsTwentyFourAPage) {
  std::string message;
  PrintFormat list;
  ASSERT_TRUE(LoadFormatFile(Shipped(), "ADRESSEN.PDR", &list, &message)) << message;
  ASSERT_EQ(list.objects.size(), 6u);
  for (const PrintObject& o : list.objects) EXPECT_EQ(o.row, 1) << o.text;
  EXPECT_EQ(list.objects[0].dataField, 10);
  PrintJob listJob(list, 100, list.deviceHeight);
  EXPECT_EQ(listJob.RecordsPerPage(), 68);  // 3508 div 51

  PrintFormat labels;
  ASSERT_TRUE(LoadFormatFile(Shipped(), "ETIKETT.PDR", &labels, &message)) << message;
  // A 3 × 8 sheet of 70 × 37 mm: three across, eight down, the whole address on each label.
  PrintJob sheet(labels, 300, labels.deviceHeight);
  EXPECT_EQ(sheet.BlockHeight(), 437);  // 37 mm at 300 dpi
  EXPECT_EQ(sheet.Grid().across, 3);
  EXPECT_EQ(sheet.Grid().pitchX, 827);  // 70 mm
  EXPECT_EQ(sheet.RecordsPerPage(), 24);
  EXPECT_EQ(sheet.PageCount(), 13);
  ASSERT_EQ(labels.objects.size(), 1u);
  EXPECT_EQ(labels.objects[0].dataField, kAddressField);
}

TEST(SampleFormats, ANewStartDirectoryGetsThemAndAnOldOneKeepsItsOwn) {
  TempDir dir;
  std::string driver = platform::PrepareDriverDirectory(dir.path(), ProgramDir());
  EXPECT_EQ(ListFormatFiles(driver), (std::vector<std::string>{"ADRESSEN.PDR", "ETIKETT.PDR"}));
  std::filesystem::remove(driver + "/ETIKETT.PDR");
  // The second call finds the directory already there and must not refill it, or deleted formats
  // would come back.
  platform::PrepareDriverDirectory(dir.path(), ProgramDir());
  EXPECT_EQ(ListFormatFiles(driver), (std::vector<std::string>{"ADRESSEN.PDR"})) << "a deleted format stays deleted";
}

}  // namespace
}  // namespace print::ui
