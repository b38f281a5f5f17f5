#include <gtest/gtest.h>

#include "base/charset.h"
#include "work_area_fixture.h"

using namespace engine;

namespace {
std::string Msg() { return base::Cp850ToUtf8(DbErrorText); }
}  // namespace

class LocksTest : public WorkAreaTest {};

TEST_F(LocksTest, LockListBookkeeping) {
  Names("t.dbf", {"a", "b", "c", "d", "e", "f", "g"});
  WorkArea* wa = CurrentWorkArea();
  EXPECT_TRUE(ALock());
  GO(3);
  EXPECT_TRUE(RLock());
  EXPECT_TRUE(RLock());  // the same record once only
  EXPECT_EQ(wa->lockCount, 1);
  EXPECT_EQ(wa->lockState, 3);
  GO(7);
  EXPECT_TRUE(RLock());
  EXPECT_EQ(wa->lockList, (std::list<int32_t>{7, 3}));  // newest first

  EXPECT_TRUE(UnlockRec(-1));  // the oldest: 3
  EXPECT_EQ(wa->lockList, std::list<int32_t>{7});
  EXPECT_TRUE(UnlockRec(-2));  // the newest: 7
  EXPECT_EQ(wa->lockCount, 0);
  EXPECT_EQ(wa->lockState, 0);

  for (int r : {1, 2, 4}) {
    GO(r);
    RLock();
  }
  EXPECT_TRUE(UnlockRec(2));
  EXPECT_EQ(wa->lockList, (std::list<int32_t>{4, 1}));
  EXPECT_TRUE(UnlockRec(-3));
  EXPECT_EQ(wa->lockState, 0);
  GO(5);
  RLock();
  Unlock();
  EXPECT_TRUE(wa->lockList.empty());
  EXPECT_EQ(wa->lockCount, 0);
}

TEST_F(LocksTest, UnlockFailuresOnlySetTheErrorState) {
  Names("t.dbf", {"a"});
  AbortOn();  // with aborting on and no hook, a fatal path would end this test program
  EXPECT_FALSE(UnlockRec(5));
  EXPECT_EQ(DbErrorCode, 220);
  EXPECT_EQ(Msg(), "Record not locked. [UnlockRec(5)]");
  EXPECT_FALSE(UnlockRec(0));
  EXPECT_EQ(Msg(), "[UnlockRec(0)]");
  EXPECT_FALSE(UnlockRec(-4));
  EXPECT_EQ(Msg(), "[UnlockRec(-4)]");
  RLock();
  EXPECT_TRUE(UnlockRec(1));
  EXPECT_EQ(DbErrorCode, 0);
  AbortOff();
}

TEST_F(LocksTest, PeekAndPokeWorkOnTheFileOnly) {
  Names("t.dbf", {"Anton", "*Berta"});
  GO(1);
  EXPECT_EQ(Peek(0, 2), "*");
  EXPECT_EQ(Peek(0, 1), " ");
  EXPECT_EQ(Peek(1, 2), "Berta     ");
  DbErrorCode = 0;
  EXPECT_EQ(Peek(1, 3), "");  // beyond the record count: empty, no error
  EXPECT_EQ(Peek(2, 1), "");  // beyond the field count
  EXPECT_EQ(Peek(1, 0), "");
  EXPECT_EQ(DbErrorCode, 0);

  Poke("12", 1, 1);
  EXPECT_EQ(Peek(1, 1), "12ton     ");
  EXPECT_EQ(GetC(1), "Anton");  // the image keeps the old text until the record is read again
  SKIP(0);
  EXPECT_EQ(GetC(1), "12ton");
  Poke("ein viel zu langer Text", 1, 2);
  EXPECT_EQ(Peek(1, 2), "ein viel z");
  Poke(" x", 0, 2);  // one byte at the deletion flag
  EXPECT_EQ(Peek(0, 2), " ");
  EXPECT_EQ(Peek(1, 2), "ein viel z");
  Poke("x", 1, 9);  // outside: nothing happens
  EXPECT_EQ(DbErrorCode, 0);
  FlushDbf();
  std::string bytes = ReadFileBytes(dir_.file("t.dbf"));
  EXPECT_EQ(bytes.substr(bytes.size() - 23), " 12ton      ein viel z\x1A");
}

TEST_F(LocksTest, PokeReportsAFailedWrite) {
  Names("t.dbf", {"Anton"});
  base::os::FaultEnv fault(base::os::PosixEnv());
  base::os::SetEnv(&fault);
  Use("t", nullptr, 0);  // reopened through the failing file system
  fault.FailWriteAfter(1);
  Poke("Xy", 1, 1);
  EXPECT_EQ(DbErrorCode, 101);
  EXPECT_EQ(Msg(), "[Poke(Xy,1,1)]");
  Use("", nullptr, 0);
  base::os::SetEnv(nullptr);
}
