// Damaged and half-written files: refused at open with a message that names the damage, and
// failed writes that leave nothing that looks whole.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/dbf_table.h"
#include "engine/errors.h"
#include "engine/index_file.h"
#include "base/os.h"
#include "engine/work_area.h"
#include "raw_fields.h"
#include "work_area_fixture.h"

namespace {

using namespace engine;

// Adds the index key function to the work area fixture, so that an index can be built and later
// reopened with the same key.
class Damage : public WorkAreaTest {
 protected:
  // Field 1 is stored as a length byte followed by its characters. The text is padded with blanks
  // to ten characters, giving every key the same width: "N919" becomes "N919" and six blanks.
  static std::string NameKey() {
    const uint8_t* p = FieldAddress(1);
    std::string s(reinterpret_cast<const char*>(p + 1), p[0]);
    s.resize(10, ' ');
    return s;
  }
};

TEST_F(Damage, AHeaderCountBeyondTheFileIsRefusedAtOnce) {
  Names("t.dbf", {"A", "B", "C", "D", "E"});
  Use("", nullptr, 0);
  std::string bytes = ReadFileBytes("t.dbf");
  // The table holds five records, so 6 is the smallest count that is too high, and 0x7FFFFFFF is
  // the largest a signed 32-bit number can hold.
  for (uint32_t count : {6u, 0x7FFFFFFFu}) {
    std::string damaged = bytes;
    // The record count sits in header bytes 4 to 7, lowest byte first, so 6 is written as 06 00 00
    // 00.
    for (int i = 0; i < 4; ++i) damaged[4 + i] = static_cast<char>(count >> (8 * i));
    WriteFileBytes("d.dbf", damaged);
    DbErrorCode = 0;
    Use("d.dbf", nullptr, 0);
    EXPECT_EQ(DbErrorCode, 213) << count;
    // The message has to give the number of records the file really holds, not the count its
    // header claims.
    EXPECT_NE(TakeDbErrorText().find(" nur 5."), std::string::npos) << count;
    EXPECT_EQ(CurrentWorkArea(), nullptr) << count;
  }
}

TEST_F(Damage, FieldsThatDoNotFillTheRecordAreRefusedBeforeAnythingWrites) {
  Create("m.dbf", {F("NAME", 'C', 10), F("NOTIZ", 'M')});
  std::string bytes = ReadFileBytes("m.dbf");
  const std::string memo = ReadFileBytes("m.dbT");
  // record length 1 + 10 + 10 = 21 in bytes 10-11; one more and one less do not match the fields
  for (int length : {22, 20}) {
    std::string damaged = bytes;
    // Changing byte 10 is enough, because 20 and 22 both fit in the low byte and byte 11 stays
    // zero.
    damaged[10] = static_cast<char>(length);
    WriteFileBytes("m.dbf", damaged);
    DbErrorCode = 0;
    Use("m.dbf", nullptr, 0);
    EXPECT_EQ(DbErrorCode, 210) << length;
    // After the refused open, packing must not touch the memo file, so its bytes are compared with
    // the copy taken before the damage.
    PackMemoFile();
    EXPECT_EQ(ReadFileBytes("m.dbT"), memo) << length;
  }
}

TEST_F(Damage, AnIndexBuildThatStopsHalfWayLeavesAFileThatFailsTheCountCheck) {
  std::vector<std::string> names;
  // 7919 shares no factor with 1000, so the 150 names are all different and arrive unsorted: N0,
  // N919, N838 and so on.
  for (int i = 0; i < 150; ++i) names.push_back("N" + std::to_string((i * 7919) % 1000));
  Names("t.dbf", names);
  base::os::FaultEnv faults(base::os::PosixEnv());
  int stopped = 0;
  // Each round lets a later write fail, until a build finishes with fewer than n writes and the
  // loop ends.
  for (int n = 1;; ++n) {
    faults.FailWriteAfter(n, false);
    base::os::SetEnv(&faults);
    DbErrorCode = 0;
    SetIndexSortBudget(4096);  // the sort spills, so the build writes often
    MakeIndex("t.ind", NameKey);
    const bool hit = faults.writeCalls() >= n;
    // The normal environment comes back before the index is opened, so an error seen there stems
    // from the file and not from an injected fault.
    base::os::SetEnv(nullptr);
    SetIndexSortBudget(size_t(256) << 20);
    if (!hit) break;
    ++stopped;
    DbErrorCode = 0;
    Set_Index_To(1, "t.ind", NameKey);
    EXPECT_NE(DbErrorCode, 0) << "write " << n << " failed, yet the index opens";
    Set_Index_To(1, "", nullptr);
  }
  // Guards against a loop that ends at once and so proves nothing.
  EXPECT_GT(stopped, 3);
  // and a whole build opens and lists every record
  DbErrorCode = 0;
  Index_On("t.ind", NameKey);
  ASSERT_EQ(DbErrorCode, 0);
  int walked = 0;
  for (GoTop(); !dEOF(); SKIP(1)) ++walked;
  EXPECT_EQ(walked, 150);
}

TEST_F(Damage, ACopyThatFailsOnTheWayLeavesNoPartialTarget) {
  Create("m.dbf", {F("NAME", 'C', 10), F("NOTIZ", 'M')});
  Use("m.dbf", nullptr, 0);
  for (int i = 0; i < 20; ++i) {
    ClearRecord();
    SetC(1, "Name" + std::to_string(i));
    SetI(2, WriteMemo("eine Notiz", 80));
    Append();
  }
  base::os::FaultEnv faults(base::os::PosixEnv());
  int failed = 0;
  // As in the index test, the failing write moves on by one each round. The last round meets no
  // fault, and the checks after the loop look at its result.
  for (int n = 1;; ++n) {
    faults.FailWriteAfter(n, true);
    base::os::SetEnv(&faults);
    DbErrorCode = 0;
    CopyTo("kopie.dbf");
    const bool hit = faults.writeCalls() >= n;
    base::os::SetEnv(nullptr);
    if (!hit) break;
    ++failed;
    EXPECT_NE(DbErrorCode, 0) << n;
    EXPECT_FALSE(std::filesystem::exists("kopie.dbf")) << n;
    // The memo file is a second target, so a failed copy has to remove it along with the table.
    EXPECT_FALSE(std::filesystem::exists("kopie.dbT")) << n;
  }
  EXPECT_GT(failed, 20);
  EXPECT_EQ(DbErrorCode, 0);
  EXPECT_TRUE(std::filesystem::exists("kopie.dbf"));
}

TEST_F(Damage, ACreateThatIsRefusedLeavesNoFile) {
  // A directory already bearing the table's name makes creating the table fail, and no memo file
  // may be left beside it.
  std::filesystem::create_directory("ordner.dbf");
  std::vector<FieldDesc> fields = {F("NAME", 'C', 10), F("NOTIZ", 'M')};
  DbfTable t;
  CreateDbf(t, "ordner.dbf", 2, fields);
  EXPECT_NE(DbErrorCode, 0);
  EXPECT_FALSE(std::filesystem::exists("ordner.dbT"));

  base::os::FaultEnv faults(base::os::PosixEnv());
  // the table's creation, header, count and end mark; the memo file's creation and content
  for (int n = 1; n <= 6; ++n) {
    faults.FailWriteAfter(n, false);
    base::os::SetEnv(&faults);
    DbErrorCode = 0;
    CreateDbf(t, "neu.dbf", 2, fields);
    base::os::SetEnv(nullptr);
    EXPECT_NE(DbErrorCode, 0) << n;
    EXPECT_FALSE(std::filesystem::exists("neu.dbf")) << n;
    EXPECT_FALSE(std::filesystem::exists("neu.dbT")) << n;
  }
}

}  // namespace
