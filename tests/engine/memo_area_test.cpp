#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/charset.h"
#include "engine/memo_file.h"
#include "work_area_fixture.h"

using namespace engine;

namespace {
std::string Msg() { return base::Cp850ToUtf8(DbErrorText); }

std::string Memo(int32_t block) {
  std::string buf(4096, '\0');
  EXPECT_TRUE(ReadMemo(block, buf.data(), static_cast<uint16_t>(buf.size()), 0));
  return buf.c_str();
}

std::string Block(const std::string& text) {  // a text as written, padded to its block
  std::string s = text + "\r\n\x1A";
  return s + std::string(512 - s.size() % 512, '\0');
}
}  // namespace

class MemoAreaTest : public WorkAreaTest {
 protected:
  // Table NAME C(6), M1, M2 in "m.dbf"; each row names the memo texts ("" = none).
  void Table(const std::vector<std::pair<std::string, std::string>>& rows) {
    Create("m.dbf", {F("NAME", 'C', 6), F("M1", 'M'), F("M2", 'M')});
    Use("m", nullptr, 0);
    ASSERT_NE(CurrentWorkArea()->memo, nullptr);
    for (const auto& [m1, m2] : rows) {
      ClearRecord();
      SetI(2, m1.empty() ? 0 : WriteMemo(m1.c_str(), 80));
      SetI(3, m2.empty() ? 0 : WriteMemo(m2.c_str(), 80));
      Append();
    }
    ASSERT_EQ(DbErrorCode, 0) << Msg();
  }
};

TEST_F(MemoAreaTest, PackKeepsReferencedTextsInRecordOrder) {
  Table({{"eins", ""}, {"", "zwei"}, {"drei", ""}, {"", ""}});
  // Rewriting record 1's memo leaves its old text behind, unreferenced.
  GO(1);
  SetI(2, WriteMemo("eins neu", 80));
  Replace();
  GO(3);
  EXPECT_EQ(GetI(2), 3);

  PackMemoFile();
  ASSERT_EQ(DbErrorCode, 0) << Msg();
  EXPECT_EQ(Peek(2, 1), "         1");
  EXPECT_EQ(Peek(3, 2), "         2");
  EXPECT_EQ(Peek(2, 3), "         3");
  EXPECT_EQ(Peek(2, 4), "         0");
  EXPECT_EQ(GetI(2), 3);  // the current record's image follows the new numbering

  std::string header(512, '\0');
  header[0] = 4;  // 1544 bytes: 1544 / 512 + 1
  std::string expected = header + Block("eins neu") + Block("zwei") + "drei\r\n\x1A\x1A";
  EXPECT_EQ(ReadFileBytes(dir_.file("m.dbt")), expected);
  EXPECT_FALSE(FileExists("m.$$$"));
  EXPECT_EQ(Memo(1), "eins neu\r\n");
  EXPECT_EQ(Memo(3), "drei\r\n");

  // The memo file is open again for the area: a new text goes after the packed ones.
  EXPECT_EQ(WriteMemo("vier", 80), 4);
}

TEST_F(MemoAreaTest, PackStopsAtABadBlockAndLeavesEverythingAsItWas) {
  Table({{"eins", ""}, {"zwei", ""}});
  Poke("       999", 2, 2);  // a block beyond the memo file's end
  std::string table = ReadFileBytes(dir_.file("m.dbf"));
  std::string memo = ReadFileBytes(dir_.file("m.dbt"));
  PackMemoFile();
  EXPECT_EQ(DbErrorCode, 1003);
  EXPECT_EQ(Msg(), dir_.file("m.dbt") + " Record # 2");
  EXPECT_EQ(Peek(2, 1), "         1");
  EXPECT_EQ(ReadFileBytes(dir_.file("m.dbf")), table);
  EXPECT_EQ(ReadFileBytes(dir_.file("m.dbt")), memo);
  EXPECT_EQ(Memo(1), "eins\r\n");  // still open and readable
}

TEST_F(MemoAreaTest, CopyMemoFromAnotherArea) {
  std::string longText;
  for (int i = 0; i < 150; ++i) longText += "Wort" + std::to_string(i % 10) + " ";  // 900 characters
  Table({{"kurz", longText}});
  GO(1);
  int32_t longBlock = GetI(3);

  Create("z.dbf", {F("NOTIZ", 'M')});
  Select(2);
  Use("z", nullptr, 0);
  int32_t a = CopyMemoFrom(1, longBlock);
  int32_t b = CopyMemoFrom(1, 1);
  ASSERT_EQ(DbErrorCode, 0) << Msg();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 3);  // the long text fills blocks 1 and 2
  std::string copy = Memo(a), original;
  Select(1);
  original = Memo(longBlock);
  EXPECT_EQ(copy, original);
  Select(2);
  EXPECT_EQ(Memo(b), "kurz\r\n");

  CopyMemoFrom(1, 50);
  EXPECT_EQ(DbErrorCode, 1003);
  EXPECT_EQ(Msg(), dir_.file("m.dbt") + " [AppendFrom/CopyTo]");
}

TEST_F(MemoAreaTest, OperationsWithoutMemoFile) {
  Names("ohne.dbf", {"a"});
  EXPECT_EQ(CopyMemoFrom(1, 1), 0);
  EXPECT_EQ(DbErrorCode, 1019);
  EXPECT_EQ(Msg(), dir_.file("ohne.dbf") + " No Memo Field [CopyMemoFrom]");
  PackMemoFile();
  EXPECT_EQ(Msg(), dir_.file("ohne.dbf") + " No Memo Field [PackMemoFile]");
  Select(5);
  PackMemoFile();
  EXPECT_EQ(Msg(), " No Memo Field [PackMemoFile]");
}

TEST_F(MemoAreaTest, MemoFileIsOpenedWithTheTableAndClosedWithIt) {
  Table({{"eins", ""}});
  ASSERT_NE(CurrentWorkArea()->memo, nullptr);
  EXPECT_TRUE(base::os::SameFileName(CurrentWorkArea()->memo->name, dir_.file("m.dbt")));
  // Another process sees the memo file held while the area is open, and free once it closed.
  auto openElsewhere = [&] {
    pid_t pid = fork();
    if (pid == 0) {
      std::unique_ptr<base::os::File> f;
      _exit(base::os::CurrentEnv()->Open(dir_.file("m.dbt"), base::os::OpenMode::kReadWrite, &f));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(openElsewhere(), 5);
  Use("", nullptr, 0);
  EXPECT_EQ(openElsewhere(), 0);

  ASSERT_EQ(base::os::CurrentEnv()->Delete(dir_.file("m.dbt")), 0);
  Use("m", nullptr, 0);
  EXPECT_EQ(DbErrorCode, 2);  // a memo table without its memo file does not open
  EXPECT_EQ(CurrentWorkArea(), nullptr);
}
