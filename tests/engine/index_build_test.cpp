/*
 * Builds index files over small one-field tables and compares the result with expected bytes, key
 * order and error codes. Most tests fill a table with MakeTable, build through Index_On or
 * MakeIndex, then look at the file in two ways: Walk goes through the engine's current order,
 * while CheckTree reads the raw nodes without the engine. Index_On also leaves the index open as
 * an order of the table; MakeIndex only writes the file. Errors are recorded in DbErrorCode, so a
 * test that goes on after an expected failure sets the code back to 0 before its next success
 * check.
 */
#include <algorithm>
#include <filesystem>
#include <random>

#include "base/charset.h"
#include "index_fixture.h"

using namespace engine;
using namespace index_test;

namespace {

class IndexBuildTest : public IndexFixture {};

TEST_F(IndexBuildTest, FiveKeysGiveTheBalancedTreeByteForByte) {
  MakeTable({"A", "B", "C", "D", "E"});
  Index_On("t.ind", NameKey());
  ASSERT_EQ(DbErrorCode, 0) << DbErrorText;
  // Five sorted keys have their middle at 3, so C is the root; the halves 1..2 and 4..5 take their
  // lower middle, A and D, which leaves B and E as right children. Nodes are numbered level by
  // level: C 1, A 2, D 3, B 4, E 5. The header's first and last are node numbers, not record
  // numbers: 2 for A and 5 for E.
  std::string expected = HeaderBytes(10, 2, 5, 5) + NodeBytes(10, 3, 1, 3, 2, 0, "C") +
                         NodeBytes(10, 1, 2, 4, 0, 1, "A") + NodeBytes(10, 4, 3, 5, 0, 1, "D") +
                         NodeBytes(10, 2, 4, 0, 0, 2, "B") + NodeBytes(10, 5, 5, 0, 0, 3, "E");
  EXPECT_EQ(ReadFileBytes(dir_.file("t.IND")).size(), 0u) << "the extension is added as written";
  EXPECT_EQ(ReadFileBytes(dir_.file("t.ind")), expected);
  EXPECT_EQ(Walk(), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
  EXPECT_EQ(CurrentOrder(), 1);
}

TEST_F(IndexBuildTest, NameWithoutExtensionGetsInd) {
  MakeTable({"X"});
  Index_On("named", NameKey());
  ASSERT_EQ(DbErrorCode, 0) << DbErrorText;
  // A name without an extension gets the upper-case one, while "t.ind" in the other tests keeps
  // its own spelling.
  EXPECT_TRUE(std::filesystem::exists(dir_.file("named.IND")));
  EXPECT_EQ(IndexFileName(1), dir_.file("named.IND"));
}

TEST_F(IndexBuildTest, EmptyTableGivesHeaderAndDummyNode) {
  MakeTable({});
  Index_On("t.ind", NameKey());
  ASSERT_EQ(DbErrorCode, 0) << DbErrorText;
  // With no records the header still carries the key length 10, but first, last and count are 0.
  // Node 1 exists with record 0 and a key of zero bytes, so the file is two slots of 31 bytes, 62
  // in all.
  EXPECT_EQ(ReadFileBytes(dir_.file("t.ind")),
            HeaderBytes(10, 0, 0, 0) + NodeBytes(10, 0, 1, 0, 0, 0, std::string(10, '\0')));
  EXPECT_TRUE(dEOF());
  EXPECT_TRUE(dBOF());
}

TEST_F(IndexBuildTest, EqualKeysLieRightOfTheirFirst) {
  MakeTable({"B", "B", "B"});
  Index_On("t.ind", NameKey());
  ASSERT_EQ(DbErrorCode, 0) << DbErrorText;
  // The middle of 1..3 is 2, but an equal key may not lie to the left, so the choice moves back to
  // 1. The same happens with the rest, and the tree becomes a chain of right children, 1 to 2 to
  // 3.
  EXPECT_EQ(ReadFileBytes(dir_.file("t.ind")),
            HeaderBytes(10, 1, 3, 3) + NodeBytes(10, 1, 1, 2, 0, 0, "B") + NodeBytes(10, 2, 2, 3, 0, 1, "B") +
                NodeBytes(10, 3, 3, 0, 0, 2, "B"));
}

TEST_F(IndexBuildTest, RunsOfEqualKeysStayRightOfTheMiddle) {
  // 7 records, keys A B B B B B C: the middle (4) moves back to the first B (2).
  MakeTable({"B", "A", "B", "C", "B", "B", "B"});
  Index_On("t.ind", NameKey());
  ASSERT_EQ(DbErrorCode, 0) << DbErrorText;
  TreeCheck t = CheckTree(dir_.file("t.ind"));
  ASSERT_EQ(t.problem, "");
  // Sorted order is A (record 2), the five Bs in record order 1, 3, 5, 6, 7, then C (record 4).
  EXPECT_EQ(t.records, (std::vector<int32_t>{2, 1, 3, 5, 6, 7, 4}));
  std::string b = ReadFileBytes(dir_.file("t.ind"));
  // Slots are 10 + 21 = 31 bytes and the header fills the first, so offset 31 is the record number
  // of node 1, the root.
  EXPECT_EQ(Le32(b, 31), 1) << "root holds the first B";
}

TEST_F(IndexBuildTest, RunsThatLookSortedUntilTheirLastKeyAreSortedWhole) {
  // Long runs of keys in record order, each broken only at its very end or start; the
  // sorted walk must still list every key in order and the tree must hold together.
  struct Case {
    const char* what;
    std::vector<std::string> names;
  };
  auto rising = [](const std::string& prefix, int n) {
    std::vector<std::string> v;
    // Two letters count upwards in base 26: with prefix B, i = 0 gives "BAa", 25 gives "BAz" and
    // 26 gives "BBa". The keys are therefore distinct and already in order.
    for (int i = 0; i < n; ++i) v.push_back(prefix + static_cast<char>('A' + i / 26) + static_cast<char>('a' + i % 26));
    return v;
  };
  std::vector<Case> cases;
  {
    auto v = rising("B", 40);
    v.push_back("A");
    cases.push_back({"last key lowest", v});
  }
  {
    auto v = rising("M", 60);
    std::swap(v[58], v[59]);
    cases.push_back({"last two swapped in one run", v});
  }
  {
    auto v = rising("M", 50);
    // "Mz" sorts after every "MAa" to "MBx", since the lower-case z is higher than A or B in the
    // second place.
    v.insert(v.begin(), "Mz");
    cases.push_back({"first key highest", v});
  }
  for (const Case& c : cases) {
    MakeTable(c.names);
    Index_On("t.ind", NameKey());
    ASSERT_EQ(DbErrorCode, 0) << DbErrorText;
    std::vector<std::string> sorted = c.names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(Walk(), sorted) << c.what;
    EXPECT_EQ(CheckTree(dir_.file("t.ind")).problem, "") << c.what;
    Use("", nullptr, 0);
  }
}

TEST_F(IndexBuildTest, ShortKeyStopsTheBuildWith216) {
  MakeTable({"A", "B", "C"});
  // Record 2 yields a key of one byte where records 1 and 3 yield ten. All keys of one index must
  // have the same length, which is why NameKey returns the name with its blanks.
  Index_On("t.ind", [this] { return Name() == "B" ? std::string("B") : std::string(img_.name, 10); });
  EXPECT_EQ(DbErrorCode, 216);
  EXPECT_NE(DbErrorText.find("[Index_On/MakeIndex]"), std::string::npos);
  EXPECT_EQ(IndexFileName(1), "") << "a failed build is not opened";
}

TEST_F(IndexBuildTest, BuildChecksNameTableAndUse) {
  MakeTable({"A"});
  MakeIndex("   ", NameKey());
  EXPECT_EQ(DbErrorCode, 220);
  EXPECT_EQ(TakeDbErrorText(), "Kein Indexdatei_Name. [Index_On/MakeIndex]");

  DbErrorCode = 0;
  Index_On("t.ind", NameKey());
  ASSERT_EQ(DbErrorCode, 0);
  Select(2);
  UseTable("t.dbf", 2);
  DbErrorCode = 0;
  // Area 1 still holds t.ind open. The name differs only in case and the request comes from area
  // 2, yet both count as the same file in use.
  MakeIndex("T.IND", NameKey());
  EXPECT_EQ(DbErrorCode, 214) << "an index file in use is not overwritten";
  EXPECT_EQ(base::Cp850ToUtf8(TakeDbErrorText()), dir_.file("T.IND") + "  [MakeIndex/INDEX_ON]");

  Select(3);
  // Area 3 has no table open, so there are no records to index. The code still stands at 214 from
  // the step before; 215 shows that the later error replaces it.
  MakeIndex("u.ind", NameKey());
  EXPECT_EQ(DbErrorCode, 215);
  EXPECT_EQ(base::Cp850ToUtf8(TakeDbErrorText()),
            "Datei nicht geöffnet beim Indexversuch von " + dir_.file("u.ind") + ". [Index_On/MakeIndex]");
}

TEST_F(IndexBuildTest, ReindexOfDescendingIndexIsAcceptedAgain) {
  MakeTable({"Berg", "Adler", "Cramer"});
  Index_On("t.ind DESCENDING", NameKey());
  ASSERT_EQ(DbErrorCode, 0) << DbErrorText;
  EXPECT_EQ(Walk(), (std::vector<std::string>{"Cramer", "Berg", "Adler"}));
  std::string before = ReadFileBytes(dir_.file("t.ind"));
  AppendName("Dorn");
  REINDEX(1);
  ASSERT_EQ(DbErrorCode, 0) << DbErrorText;
  // The rebuild keeps the descending direction without being told it again: "Dorn", appended last,
  // comes first.
  EXPECT_EQ(Walk(), (std::vector<std::string>{"Dorn", "Cramer", "Berg", "Adler"}));
  CloseIndexes();
  Set_Index_To(1, "t.ind DESCENDING", NameKey());
  ASSERT_EQ(DbErrorCode, 0) << DbErrorText;
  EXPECT_EQ(Name(), "Dorn");
  // CheckTree expects rising keys, and a descending index passes too because its stored key bytes
  // are complemented.
  EXPECT_EQ(CheckTree(dir_.file("t.ind")).problem, "");
}

TEST_F(IndexBuildTest, ReindexRestoresThePrimaryOrderAndRepairsACount) {
  MakeTable({"b", "a", "c"});
  Index_On("one.ind", NameKey());
  Set_Index_To(2, "two.ind", [] { return std::string("k"); });  // fails: no such file
  EXPECT_EQ(DbErrorCode, 2);
  DbErrorCode = 0;
  // MakeIndex writes the file without opening it, so it takes the Set_Index_To that follows to
  // make it order 2.
  MakeIndex("two.ind DESCENDING", NameKey());
  Set_Index_To(2, "two.ind DESCENDING", NameKey());
  ASSERT_EQ(DbErrorCode, 0) << DbErrorText;
  SET_ORDER_TO(2);
  EXPECT_EQ(Walk(), (std::vector<std::string>{"c", "b", "a"}));
  REINDEX(1);
  ASSERT_EQ(DbErrorCode, 0) << DbErrorText;
  // REINDEX(1) is called while order 2 is current, and the current order must be 2 again
  // afterwards, not the one just rebuilt.
  EXPECT_EQ(CurrentOrder(), 2);
  EXPECT_EQ(Walk(), (std::vector<std::string>{"c", "b", "a"}));
  SET_ORDER_TO(1);
  EXPECT_EQ(Walk(), (std::vector<std::string>{"a", "b", "c"}));

  REINDEX(5);
  EXPECT_EQ(DbErrorCode, 221);
  EXPECT_EQ(base::Cp850ToUtf8(TakeDbErrorText()), "Keine Indexdatei geöfnnet mit 5 [REINDEX]");
}

// With a small budget the sort keeps three pages in memory and spills the rest to
// "843~~567.$$$"; the result is the same tree as with the default budget.
TEST_F(IndexBuildTest, SmallBudgetSpillsToTheTemporaryFile) {
  CountingEnv env;
  // A fixed seed gives the same names on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::vector<std::string> names;
  for (int i = 0; i < 3000; ++i) {
    std::string s;
    for (int k = 0; k < 6; ++k) s += static_cast<char>('A' + rng() % 26);
    if (i % 10 == 0 && !names.empty()) s = names[rng() % names.size()];  // some equal keys
    names.push_back(s);
  }
  MakeTable(names);
  base::os::SetEnv(&env);

  Index_On("big.ind", NameKey());
  ASSERT_EQ(DbErrorCode, 0) << DbErrorText;
  EXPECT_EQ(env.bySuffix["$$$"].writes, 0) << "the default budget sorts in memory";
  std::string inMemory = ReadFileBytes(dir_.file("big.ind"));
  // The second build writes the same file name, and an index that is still open would be refused
  // with 214.
  CloseIndexes();

  // Three pages take 16896 bytes; a fourth would need 22528 and no longer fit. They hold 990
  // items, far fewer than the 3000 keys, so the sort has to spill.
  SetIndexSortBudget(20000);  // 3 pages of 5632 bytes: 330 items of 17 bytes each
  Index_On("big.ind", NameKey());
  ASSERT_EQ(DbErrorCode, 0) << DbErrorText;
  EXPECT_GT(env.bySuffix["$$$"].writes, 0);
  EXPECT_GT(env.bySuffix["$$$"].reads, 0);
  EXPECT_NE(std::find(env.opened.begin(), env.opened.end(), dir_.file("843~~567.$$$")), env.opened.end());
  EXPECT_FALSE(std::filesystem::exists(dir_.file("843~~567.$$$"))) << "deleted when the build ends";
  EXPECT_EQ(ReadFileBytes(dir_.file("big.ind")), inMemory);

  TreeCheck t = CheckTree(dir_.file("big.ind"));
  ASSERT_EQ(t.problem, "");
  ASSERT_EQ(t.records.size(), names.size());
  std::vector<std::pair<std::string, int32_t>> ref;
  for (size_t i = 0; i < names.size(); ++i) ref.emplace_back(names[i], static_cast<int32_t>(i + 1));
  // Pairs with equal names sort by record number, so this reference also demands that equal keys
  // stand in record order in the tree.
  std::sort(ref.begin(), ref.end());
  for (size_t i = 0; i < ref.size(); ++i) ASSERT_EQ(t.records[i], ref[i].second) << i;
  // env is a local object, so the engine's pointer to it is taken back before it goes out of
  // scope.
  base::os::SetEnv(nullptr);
}

TEST_F(IndexBuildTest, FullDiskWhileSpillingIsReportedAndCleanedUp) {
  // 2000 keys exceed the 990 that three pages hold, so the temporary file is needed and the
  // failing write is reached.
  MakeTable(std::vector<std::string>(2000, "Z"));
  base::os::FaultEnv faults(base::os::PosixEnv());
  base::os::SetEnv(&faults);
  SetIndexSortBudget(20000);
  faults.FailWriteAfter(4);  // index create, header, temporary file create, first page write
  Index_On("f.ind", NameKey());
  EXPECT_EQ(DbErrorCode, base::os::kDiskWrite);
  EXPECT_EQ(TakeDbErrorText(), "Schreibfehler - Speichermedium voll.  [Index_On/MakeIndex]");
  EXPECT_EQ(IndexFileName(1), "");
  base::os::SetEnv(nullptr);
  // The temporary file must be gone after a failed build as well as after a good one.
  EXPECT_FALSE(std::filesystem::exists(dir_.file("843~~567.$$$")));
}

TEST_F(IndexBuildTest, TinyBudgetIsTooLittleMemory) {
  MakeTable({"A"});
  // 100 bytes are less than one page of 5632, and the build is refused even though the table has a
  // single record.
  SetIndexSortBudget(100);
  Index_On("t.ind", NameKey());
  EXPECT_EQ(DbErrorCode, 217);
}

}  // namespace

namespace {

// The sort in memory and the page sort that spills give the same file for keys of every
// width, with the differences at their end and with high bytes (DESCENDING complements them).
TEST_F(IndexBuildTest, SortInMemoryAndSpilledAgreeForEveryKeyWidth) {
  std::mt19937 rng(11);
  std::vector<std::string> names;
  for (int i = 0; i < 3000; ++i) {  // more than three pages hold at any width
    std::string s;
    // One to three letters out of a, b and c make only 39 different names for 3000 records, so
    // there are many ties and both sorts must settle them alike.
    for (int k = 0, len = 1 + static_cast<int>(rng() % 3); k < len; ++k) s += static_cast<char>('a' + rng() % 3);
    names.push_back(s);
  }
  MakeTable(names);
  CountingEnv env;
  base::os::SetEnv(&env);
  for (int width : {1, 4, 8, 9, 16, 23, 41, 100}) {
    KeyFunction key = [this, width] {
      std::string k(static_cast<size_t>(width), 'k');
      std::string name(img_.name, 10);
      size_t n = std::min<size_t>(k.size(), name.size());
      // The name goes to the end of the key. Width 23 gives 13 times k and then the 10 name bytes;
      // width 4 gives just the first 4 bytes of the name; width 1 leaves three different keys.
      k.replace(k.size() - n, n, name.substr(0, n));
      return k;
    };
    for (const char* options : {"", " DESCENDING"}) {
      // 256 MiB is ample for 3000 keys, so m.ind is the file sorted in memory.
      SetIndexSortBudget(size_t(256) << 20);
      MakeIndex(std::string("m.ind") + options, key);
      ASSERT_EQ(DbErrorCode, 0) << DbErrorText;
      SetIndexSortBudget(20000);
      // The count runs on over all passes, so only its growth during the next build tells whether
      // that build spilled.
      int spilled = env.bySuffix["$$$"].writes;
      MakeIndex(std::string("s.ind") + options, key);
      ASSERT_EQ(DbErrorCode, 0) << DbErrorText;
      EXPECT_GT(env.bySuffix["$$$"].writes, spilled) << width << options;
      std::string inMemory = ReadFileBytes(dir_.file("m.ind"));
      EXPECT_EQ(inMemory, ReadFileBytes(dir_.file("s.ind"))) << width << options;
      EXPECT_EQ(CheckTree(dir_.file("m.ind")).problem, "") << width << options;
      // One slot for the header and one for each record, all of the same size: width 100 gives
      // 3001 * 121 = 363121 bytes.
      EXPECT_EQ(inMemory.size(), (names.size() + 1) * size_t(width + 21));
    }
  }
  base::os::SetEnv(nullptr);
}

}  // namespace
