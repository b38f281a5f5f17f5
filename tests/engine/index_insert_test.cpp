// Key insertion finds its leaf through the key order of the open index instead of descending
// from the root; the files must come out exactly as the descent makes them.
#include <cstdio>
#include <random>

#include "base/charset.h"
#include "index_fixture.h"

using namespace engine;
using namespace index_test;

namespace {

class IndexInsertTest : public IndexFixture {
 protected:
  // "1" and the record number right-aligned in 6: every append goes to the far right.
  static KeyFunction RecordKey() {
    return [] {
      char buf[16];
      std::snprintf(buf, sizeof buf, "1%6d", static_cast<int>(RecNo()));
      return std::string(buf);
    };
  }
  // The name and the record number: unique keys, and each new empty name goes to the end of
  // the run of blank keys.
  KeyFunction NameRecordKey() {
    return [this] {
      char buf[16];
      std::snprintf(buf, sizeof buf, "%6d", static_cast<int>(RecNo()));
      return std::string(img_.name, 10) + buf;
    };
  }

  struct Run {
    bool shortcuts;
    size_t orderBudget;
  };

  void OpenAll(const std::string& p) {
    Set_Index_To(1, p + "name.ind", NameKey());
    Set_Index_To(2, p + "desc.ind DESCENDING", NameKey());
    Set_Index_To(3, p + "rec.ind", RecordKey());
    Set_Index_To(4, p + "namerec.ind", NameRecordKey());
    ASSERT_EQ(DbErrorCode, 0) << DbErrorText;
  }

  // Builds four indexes over `initial` random records, then appends and replaces at random;
  // returns the bytes of the four index files.
  std::vector<std::string> Script(const std::string& p, uint32_t seed, int initial, const Run& run) {
    ResetEngine();
    AbortOff();
    SetIndexInsertShortcuts(run.shortcuts);
    SetIndexOrderBudget(run.orderBudget);
    std::mt19937 rng(seed);
    int ascending = 0;
    auto randomName = [&]() -> std::string {
      int r = static_cast<int>(rng() % 10);
      if (r < 3) return "";  // empty fields pile up at the end of their run
      if (r < 5) {           // an ascending run
        char buf[16];
        std::snprintf(buf, sizeof buf, "r%05d", ++ascending);
        return buf;
      }
      std::string s;
      int len = 1 + static_cast<int>(rng() % 2);
      for (int i = 0; i < len; ++i) s += static_cast<char>('a' + rng() % 4);  // many equal keys
      return s;
    };
    std::vector<std::string> names;
    for (int i = 0; i < initial; ++i) names.push_back(randomName());
    MakeTable(names, p + "t.dbf");
    for (const char* n : {"name.ind", "desc.ind DESCENDING"}) MakeIndex(p + n, NameKey());
    MakeIndex(p + "rec.ind", RecordKey());
    MakeIndex(p + "namerec.ind", NameRecordKey());
    EXPECT_EQ(DbErrorCode, 0) << DbErrorText;
    OpenAll(p);
    for (int op = 0; op < 600; ++op) {
      if (op == 250) {  // the orders go with the closed files and are built again
        CloseIndexes();
        OpenAll(p);
      }
      if (op == 400) SET_ORDER_TO(3);
      if (RecCount() == 0 || rng() % 100 < 55) {
        AppendName(randomName());
      } else {
        GO(1 + static_cast<int32_t>(rng() % RecCount()));
        SetName(rng() % 8 == 0 ? Name() : randomName());
        Replace();
      }
      EXPECT_EQ(DbErrorCode, 0) << base::Cp850ToUtf8(DbErrorText) << " at " << op;
      if (DbErrorCode != 0) break;
    }
    Use("", nullptr, 0);
    std::vector<std::string> files;
    for (const char* n : {"name.ind", "desc.ind", "rec.ind", "namerec.ind"}) files.push_back(ReadFileBytes(dir_.file(p + n)));
    return files;
  }
};

// The same appends and replaces give the same bytes with the plain descent, every node written
// at once, as with the key order and collected writes (also under a budget that fits only some
// orders, and only for a while, and under none).
TEST_F(IndexInsertTest, KeyOrderGivesTheBytesOfTheDescent) {
  const Run descent{false, 0};
  const Run runs[] = {{true, size_t(256) << 20}, {true, 60000}, {true, 0}};
  int k = 0;
  for (int initial : {0, 1, 300}) {
    for (uint32_t seed : {1u, 2u}) {
      std::string base = "d" + std::to_string(k++) + "_";
      std::vector<std::string> expected = Script(base, seed, initial, descent);
      for (const std::string& f : expected) ASSERT_GT(f.size(), 0u);
      TreeCheck t = CheckTree(dir_.file(base + "name.ind"));
      EXPECT_EQ(t.problem, "");
      for (const Run& run : runs) {
        std::string p = "s" + std::to_string(k++) + "_";
        std::vector<std::string> got = Script(p, seed, initial, run);
        for (size_t i = 0; i < got.size(); ++i)
          EXPECT_TRUE(got[i] == expected[i]) << "file " << i << ", " << initial << " records, seed " << seed
                                             << ", budget " << run.orderBudget;
      }
    }
  }
}

// The key order is really used: appending behind a long chain reads a node or two instead of
// walking the chain from the root.
TEST_F(IndexInsertTest, AppendBehindAChainReadsFewNodes) {
  for (bool shortcuts : {true, false}) {
    ResetEngine();
    AbortOff();
    SetIndexInsertShortcuts(shortcuts);
    std::string file = shortcuts ? "a.dbf" : "b.dbf";
    std::string index = shortcuts ? "a.ind NOCACHE" : "b.ind NOCACHE";
    MakeTable({}, file);
    Index_On(index, RecordKey());
    for (int i = 0; i < 600; ++i) AppendName("x");
    CountingEnv env;
    base::os::SetEnv(&env);
    // files already open keep their handles: count through a reopened index
    Set_Index_To(1, index, RecordKey());
    ASSERT_EQ(DbErrorCode, 0) << DbErrorText;
    AppendName("x");  // builds the order (large reads) or walks the chain
    int before = env.bySuffix["ind"].reads;
    AppendName("x");
    int reads = env.bySuffix["ind"].reads - before;
    base::os::SetEnv(nullptr);
    if (shortcuts)
      EXPECT_LE(reads, 2);
    else
      EXPECT_GE(reads, 500) << "the descent walks the chain";
    Use("", nullptr, 0);
  }
  EXPECT_EQ(ReadFileBytes(dir_.file("a.ind")), ReadFileBytes(dir_.file("b.ind")));
}

// Appended keys reach the file when the index is closed. When that write fails, the error is
// reported and the old header stays, so the next opening sees the count mismatch and the
// index is rebuilt instead of being trusted half written.
TEST_F(IndexInsertTest, FailedWriteAtCloseLeavesTheIndexMarkedStale) {
  MakeTable({"B", "A"});
  Index_On("t.ind", NameKey());
  CloseIndexes();
  base::os::FaultEnv faults(base::os::PosixEnv());
  base::os::SetEnv(&faults);
  Set_Index_To(1, "t.ind", NameKey());  // the index file goes through the faulty Env
  ASSERT_EQ(DbErrorCode, 0) << DbErrorText;
  for (const char* n : {"C", "D", "E"}) AppendName(n);
  EXPECT_EQ(faults.writeCalls(), 0) << "appended keys wait for the close";
  faults.FailWriteAfter(1);
  CloseIndexes();
  EXPECT_EQ(DbErrorCode, base::os::kDiskWrite);
  EXPECT_EQ(base::Cp850ToUtf8(TakeDbErrorText()), "Fehler beim Schreiben der Indexdatei: " + dir_.file("t.ind"));
  base::os::SetEnv(nullptr);

  Set_Index_To(1, "t.ind", NameKey());
  EXPECT_EQ(DbErrorCode, 222);
  DbErrorCode = 0;
  Index_On("t.ind", NameKey());
  ASSERT_EQ(DbErrorCode, 0) << DbErrorText;
  EXPECT_EQ(Walk(), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
}

// A replace writes the mark on the index whose key changes, then the table record, then the
// nodes; the true count comes with the next commit. Whichever of these writes fails, what the
// engine later takes agrees with the table: before the record, the record stays as it was;
// after it, the record stays written and the index stale, marked on disk through the commit
// and the close, so the next opening refuses it and it is built anew.
TEST_F(IndexInsertTest, AReplaceWhoseIndexCannotFollowKeepsTheRecordAndLeavesTheIndexStale) {
  struct Case {
    int failingWrite;
    WriteOutcome outcome;
  };
  const Case cases[] = {
      {1, WriteOutcome::kNotWritten},  // the mark
      {2, WriteOutcome::kNotWritten},  // the table record
      {3, WriteOutcome::kIndexStale},  // the nodes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failingWrite);
    ResetEngine();
    AbortOff();
    std::filesystem::remove(dir_.file("t.dbf"));
    MakeTable({"Berg", "Adler"});
    Index_On("t.ind", NameKey());
    Use("", nullptr, 0);
    base::os::FaultEnv faults(base::os::PosixEnv());
    base::os::SetEnv(&faults);
    UseTable("t.dbf");
    Set_Index_To(1, "t.ind", NameKey());
    ASSERT_EQ(DbErrorCode, 0) << DbErrorText;
    GO(1);
    SetName("Aal");
    faults.FailWriteAfter(c.failingWrite, false);  // that write alone
    Replace();
    EXPECT_EQ(DbErrorCode, base::os::kDiskWrite);
    EXPECT_EQ(LastWriteOutcome(), c.outcome);
    const bool stale = c.outcome == WriteOutcome::kIndexStale;
    EXPECT_EQ(StaleIndexFiles(), stale ? std::vector<std::string>{dir_.file("t.ind")} : std::vector<std::string>{});
    EXPECT_EQ(Name(), "Aal") << "the image keeps what the caller gave";
    DbErrorCode = 0;
    CommitArea();
    EXPECT_EQ(DbErrorCode, 0) << DbErrorText;
    Use("", nullptr, 0);
    base::os::SetEnv(nullptr);
    EXPECT_EQ(Le32(ReadFileBytes(dir_.file("t.ind")), 13), stale ? -1 : 2);

    UseTable("t.dbf");
    EXPECT_EQ(Peek(1, 1), stale ? "Aal       " : "Berg      ");
    Set_Index_To(1, "t.ind", NameKey());
    if (stale) {
      EXPECT_EQ(DbErrorCode, 222);
      DbErrorCode = 0;
      Index_On("t.ind", NameKey());
      ASSERT_EQ(DbErrorCode, 0) << DbErrorText;
      EXPECT_EQ(Walk(), (std::vector<std::string>{"Aal", "Adler"}));
    } else {
      ASSERT_EQ(DbErrorCode, 0) << DbErrorText;
      EXPECT_EQ(Walk(), (std::vector<std::string>{"Adler", "Berg"}));
    }
    Use("", nullptr, 0);
  }
}

}  // namespace
