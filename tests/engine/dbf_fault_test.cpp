// An I/O error at any write of a session leaves a table and memo file that reopen and read.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "base/charset.h"
#include "engine/dbf_table.h"
#include "engine/errors.h"
#include "engine/memo_file.h"
#include "base/os.h"
#include "raw_fields.h"
#include "engine_test.h"

using namespace engine;

namespace {

std::string MemoText(int i) {
  // Long enough to span blocks and wrap; the i-th text differs in length.
  std::string t = "Notiz " + std::to_string(i) + ":";
  for (int w = 0; w < 40 + 60 * i; ++w) t += " wort" + std::to_string(w);
  return t + "\r\nEnde";
}

std::string NumberField(int32_t n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%10d", n);
  return buf;
}

// The session: appends with memos, a rewrite with a new memo, a commit, more appends, close.
// Errors are ignored here as a caller with aborting off would; the check comes afterwards.
void Session() {
  DbfTable t;
  t.fileName = "k.dbf";
  OpenDbf(t);
  if (DbErrorCode != 0) return;
  auto memo = OpenMemo(MemoFileName(t.fileName));
  if (!memo) {
    CloseDbf(t);
    return;
  }
  auto add = [&](int i) {
    DbErrorCode = 0;
    int32_t block = WriteMemoTo(*memo, MemoText(i).c_str(), 80);
    t.record.assign(t.recordLength, ' ');
    SetField(t, 0, "Name" + std::to_string(i));
    SetField(t, 1, NumberField(block));
    AppendDbfRecord(t);
  };
  for (int i = 1; i <= 3; ++i) add(i);
  DbErrorCode = 0;
  GetDbfRecord(t, 2);
  if (DbErrorCode == 0) {
    int32_t block = WriteMemoTo(*memo, MemoText(7).c_str(), 80);
    SetField(t, 0, "Name7");
    SetField(t, 1, NumberField(block));
    PutDbfRecord(t, 2);
  }
  FlushDbf(t);
  for (int i = 4; i <= 5; ++i) add(i);
  CloseDbf(t);
  CloseMemo(memo);
}

class DbfFaultTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    AbortOff();
    std::vector<FieldDesc> fields = {{"NAME", 'C', 10}, {"NOTIZ", 'M'}};
    DbfTable t;
    CreateDbf(t, "k.dbf", 2, fields);
    ASSERT_EQ(DbErrorCode, 0);
    std::filesystem::copy_file("k.dbf", "k.dbf.orig");
    std::filesystem::copy_file("k.dbt", "k.dbt.orig");
  }
  void Restore() {
    std::filesystem::copy_file("k.dbf.orig", "k.dbf", std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file("k.dbt.orig", "k.dbt", std::filesystem::copy_options::overwrite_existing);
  }

  // Reopens both files without faults; every record reads, every memo it names reads in full.
  // Returns the record count.
  int Check(const std::string& what) {
    base::os::SetEnv(nullptr);
    DbErrorCode = 0;
    DbfTable t;
    t.fileName = "k.dbf";
    OpenDbf(t);
    EXPECT_EQ(DbErrorCode, 0) << what << ": " << base::Cp850ToUtf8(DbErrorText);
    if (DbErrorCode != 0) return -1;
    auto memo = OpenMemo("k.dbt");
    EXPECT_TRUE(memo) << what;
    if (!memo) return -1;
    for (int32_t n = 1; n <= t.recordCount; ++n) {
      GetDbfRecord(t, n);
      EXPECT_EQ(DbErrorCode, 0) << what << " record " << n;
      std::string name = GetField(t, 0);
      EXPECT_EQ(name.rfind("Name", 0), 0u) << what << " record " << n;
      int i = std::atoi(name.c_str() + 4);
      int32_t block = std::atoi(GetField(t, 1).c_str());
      if (block == 0) continue;  // its memo write failed
      std::string buf(8000, '\0');
      EXPECT_TRUE(ReadMemoFrom(*memo, block, buf.data(), 8000, 0, n)) << what << " record " << n;
      EXPECT_EQ(buf.substr(0, buf.find('\0')), MemoText(i) + "\r\n") << what << " record " << n;
    }
    // The files take new work after the fault.
    EXPECT_GT(WriteMemoTo(*memo, "danach", 80), 0) << what;
    AppendDbfRecord(t);
    EXPECT_EQ(DbErrorCode, 0) << what;
    int count = t.recordCount - 1;
    CloseDbf(t);
    CloseMemo(memo);
    EXPECT_EQ(DbErrorCode, 0) << what;
    return count;
  }
};

TEST_F(DbfFaultTest, AnyFailedWriteLeavesReadableFiles) {
  base::os::FaultEnv fault(base::os::PosixEnv());
  base::os::SetEnv(&fault);
  fault.FailWriteAfter(0);
  Session();
  ASSERT_EQ(DbErrorCode, 0) << base::Cp850ToUtf8(DbErrorText);
  const int total = fault.writeCalls();
  ASSERT_GT(total, 20);
  EXPECT_EQ(Check("no fault"), 5);

  for (bool failAll : {true, false}) {
    for (int n = 1; n <= total; ++n) {
      Restore();
      base::os::SetEnv(&fault);
      fault.FailWriteAfter(n, failAll);
      DbErrorCode = 0;
      Session();
      Check(std::string(failAll ? "all writes fail from " : "only write ") + std::to_string(n));
    }
  }
}

}  // namespace
