#include "base/os.h"
#include "base/charset.h"
#include "base/storable_text.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "engine_test.h"

using namespace base::os;

// Adds nothing to EngineTest; it only gives these tests their own group name. The PathHelpers
// tests do without it because they work on strings and create no files.
class OsTest : public EngineTest {};

TEST_F(OsTest, ExistingPathsResolveWithoutRegardToCase) {
  WriteFileBytes(dir_.file("adressen.dbf"), "x");
  EXPECT_TRUE(CurrentEnv()->Exists(dir_.file("ADRESSEN.DBF")));
  EXPECT_EQ(ResolveCase(dir_.file("Adressen.DBF")), dir_.file("adressen.dbf"));
  // A new companion keeps its suffix as written.
  EXPECT_EQ(ResolveCase(dir_.file("adressen.DBT")), dir_.file("adressen.DBT"));
  // No directory "a" was created, so "a/.." is removed from the name as text before the
  // comparison, which also ignores case.
  EXPECT_TRUE(SameFileName(dir_.file("a/../adressen.dbf"), dir_.file("ADRESSEN.DBF")));
}

TEST_F(OsTest, ErrnoMapsToDosCodes) {
  std::unique_ptr<File> f;
  EXPECT_EQ(CurrentEnv()->Open(dir_.file("missing.dbf"), OpenMode::kReadWrite, &f), kFileNotFound);
  // A missing directory gives the same code as a missing file.
  EXPECT_EQ(CurrentEnv()->Open(dir_.file("nodir/x.dbf"), OpenMode::kReadWrite, &f), kFileNotFound);
  EXPECT_EQ(DosCodeFromErrno(ENOSPC), kDiskWrite);
  EXPECT_EQ(DosCodeFromErrno(EACCES), kAccessDenied);
}

TEST_F(OsTest, SameProcessMayOpenTwiceAnotherProcessGetsCode5) {
  std::unique_ptr<File> a, b;
  ASSERT_EQ(CurrentEnv()->Open(dir_.file("t.dbf"), OpenMode::kCreate, &a), kOk);
  // Opens the same file under another letter case; the lock taken by the first handle does not
  // shut out its own process.
  ASSERT_EQ(CurrentEnv()->Open(dir_.file("T.DBF"), OpenMode::kReadWrite, &b), kOk);
  ASSERT_EQ(a->WriteAt(0, "data", 4), kOk);

  pid_t pid = fork();
  if (pid == 0) {
    // A child is another process: its own registry, the parent's flock in force.
    std::unique_ptr<File> c;
    int rc = CurrentEnv()->Open(dir_.file("t.dbf"), OpenMode::kCreate, &c);
    // _exit ends the child at once, without running the parent's test code or exit handlers a
    // second time. The DOS code travels back as the exit status.
    _exit(rc);
  }
  int status = 0;
  // Waiting also makes sure the child's inherited copies of the descriptors are gone, since a
  // flock can live on through them.
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kAccessDenied);
  // The refused create did not truncate the file.
  uint64_t size = 0;
  EXPECT_EQ(b->Size(&size), kOk);
  EXPECT_EQ(size, 4u);

  // Once both handles are closed, the file is free again.
  a->Close();
  b->Close();
  // Forked after both closes, this child inherits no open handle of the file.
  pid = fork();
  if (pid == 0) {
    std::unique_ptr<File> c;
    _exit(CurrentEnv()->Open(dir_.file("t.dbf"), OpenMode::kReadWrite, &c));
  }
  waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), kOk);
}

// A file opened to be read only: it reads, refuses writes as write-protected without touching
// the file, and keeps the sharing rule both ways (another process is kept out while we read it,
// and we are kept out while another process holds it).
TEST_F(OsTest, AReadOnlyOpenReadsRefusesWritesAndKeepsTheSharingRule) {
  WriteFileBytes(dir_.file("r.dbf"), "daten");
  std::unique_ptr<File> r;
  ASSERT_EQ(CurrentEnv()->Open(dir_.file("R.DBF"), OpenMode::kReadOnly, &r), kOk);
  char buf[8] = {};
  size_t got = 0;
  ASSERT_EQ(r->ReadAt(0, buf, sizeof buf, &got), kOk);
  EXPECT_EQ(std::string(buf, got), "daten");
  EXPECT_EQ(r->WriteAt(0, "X", 1), kWriteProtected);
  EXPECT_EQ(r->Truncate(0), kWriteProtected);
  EXPECT_EQ(r->Sync(), kOk);
  EXPECT_EQ(ReadFileBytes(dir_.file("r.dbf")), "daten");
  auto openInChild = [&](OpenMode mode) {
    pid_t pid = fork();
    if (pid == 0) {
      std::unique_ptr<File> c;
      _exit(CurrentEnv()->Open(dir_.file("r.dbf"), mode, &c));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(openInChild(OpenMode::kReadOnly), kAccessDenied);
  EXPECT_EQ(openInChild(OpenMode::kReadWrite), kAccessDenied);
  r->Close();
  EXPECT_EQ(openInChild(OpenMode::kReadOnly), kOk);
}

TEST_F(OsTest, FaultEnvFailsTheNthWrite) {
  FaultEnv fault(PosixEnv());
  SetEnv(&fault);
  std::unique_ptr<File> f;
  ASSERT_EQ(CurrentEnv()->Open(dir_.file("f.dat"), OpenMode::kCreate, &f), kOk);  // write 1
  // The first write after this call succeeds, the second fails, and so do later ones; only "a"
  // reaches the disk.
  fault.FailWriteAfter(2);
  EXPECT_EQ(f->WriteAt(0, "a", 1), kOk);
  EXPECT_EQ(f->WriteAt(1, "b", 1), kDiskWrite);
  EXPECT_EQ(f->WriteAt(2, "c", 1), kDiskWrite);
  f->Close();
  EXPECT_EQ(ReadFileBytes(dir_.file("f.dat")), "a");
}

TEST(PathHelpers, NamesExtensionsAndWildcards) {
  EXPECT_EQ(Extension("/a/b.c/adressen.dbf"), "dbf");
  // The dot in the directory "b.c" must not be taken for the start of an extension.
  EXPECT_EQ(Extension("/a/b.c/adressen"), "");
  EXPECT_EQ(WithExtension("/a/b.c/adressen", "DBF"), "/a/b.c/adressen.DBF");
  EXPECT_EQ(WithExtension("/a/x.dbf", "DBT"), "/a/x.DBT");
  EXPECT_EQ(FullPath("/a/./b/../c"), "/a/c");
  EXPECT_TRUE(MatchWildcard("*.$$$", "843~~567.$$$"));
  EXPECT_TRUE(MatchWildcard("ZA?.azf", "ZA1.AZF"));
  // A '?' stands for exactly one character, so "12" is one too many.
  EXPECT_FALSE(MatchWildcard("ZA?.azf", "ZA12.AZF"));
}

// An unquoted name ends at the first blank after it, and the rest keeps its leading blank. Inside
// quotes a doubled quote stands for one, and a missing closing quote lets the name run to the end.
TEST(PathHelpers, FileNamesInCommandsAndCompanionCase) {
  struct Case {
    std::string command, name, rest;
  } cases[] = {
      {"  /a/x.dbf EXCLUSIVE", "/a/x.dbf", " EXCLUSIVE"},
      {"/a/x.dbf", "/a/x.dbf", ""},
      {"\"/a b/x y.dbf\" ALIAS K", "/a b/x y.dbf", " ALIAS K"},
      {"\"/a/say \"\"hi\"\"\"", "/a/say \"hi\"", ""},
      {"\"/a/unclosed", "/a/unclosed", ""},
  };
  for (const auto& c : cases) {
    std::string name, rest;
    SplitFileCommand(c.command, &name, &rest);
    EXPECT_EQ(name, c.name) << c.command;
    EXPECT_EQ(rest, c.rest) << c.command;
  }
  // Quoting and splitting must be exact opposites, even for names with quotes, double blanks,
  // control bytes or a keyword in them.
  for (std::string path : {std::string("/a b/c\"d\"  e.dbf"), std::string("/x/\t\x01\xFF \"\" ALIAS y")}) {
    std::string name, rest;
    SplitFileCommand(QuotedFileName(path) + " EXCLUSIVE", &name, &rest);
    EXPECT_EQ(name, path);
    EXPECT_EQ(rest, " EXCLUSIVE");
  }
  EXPECT_EQ(SuffixInCaseOf("/d/adressen.dbf", ".DBT"), ".dbt");
  // The lower-case directory "/d" has no say; only the letters of the file name count.
  EXPECT_EQ(SuffixInCaseOf("/d/ADRESSEN.DBF", ".idl"), ".IDL");
  EXPECT_EQ(SuffixInCaseOf("/D/adressen.Dbf", ".ORD"), ".ord");  // a lower-case letter decides
  EXPECT_EQ(SuffixInCaseOf("/D.X/adressen", ".ORD"), ".ord");
}

TEST_F(OsTest, SameFileSeesLinksAndLetterCase) {
  std::filesystem::create_directory("echt");
  WriteFileBytes("echt/a.dbf", "x");
  WriteFileBytes("b.dbf", "x");
  std::filesystem::create_directory_symlink("echt", "link");
  // A hard link is a second name for one file, which no comparison of names could reveal.
  std::filesystem::create_hard_link("echt/a.dbf", "hart.dbf");
  EXPECT_TRUE(SameFile("echt/a.dbf", "link/a.dbf"));
  EXPECT_TRUE(SameFile("echt/a.dbf", "LINK/A.DBF"));
  EXPECT_TRUE(SameFile("echt/a.dbf", "hart.dbf"));
  EXPECT_FALSE(SameFile("echt/a.dbf", "b.dbf"));  // equal bytes, another file
  EXPECT_TRUE(SameFile("fehlt.dbf", "FEHLT.DBF"));  // names compared when a file is missing
  EXPECT_FALSE(SameFile("fehlt.dbf", "b.dbf"));
}

TEST_F(OsTest, CachedReadsSeeEveryWriteOfEveryHandle) {
  // Two handles of one file share what they cache; writes, growth and truncation show at once.
  std::unique_ptr<File> a, b;
  ASSERT_EQ(CurrentEnv()->Open(dir_.file("c.dat"), OpenMode::kCreate, &a), kOk);
  std::string big(40000, 'x');
  ASSERT_EQ(a->WriteAt(0, big.data(), big.size()), kOk);
  ASSERT_EQ(CurrentEnv()->Open(dir_.file("c.dat"), OpenMode::kReadWrite, &b), kOk);
  char buf[8] = {};
  size_t got = 0;
  // Pages are 16384 bytes long, so bytes 16380 to 16387 lie on two of them.
  ASSERT_EQ(b->ReadAt(16380, buf, 8, &got), kOk);  // across a page boundary, now cached
  EXPECT_EQ(std::string(buf, got), "xxxxxxxx");
  // Changes two bytes on each side of the boundary, so both cached pages must show the write.
  ASSERT_EQ(a->WriteAt(16382, "ABCD", 4), kOk);
  ASSERT_EQ(b->ReadAt(16380, buf, 8, &got), kOk);
  EXPECT_EQ(std::string(buf, got), "xxABCDxx");
  ASSERT_EQ(a->WriteAt(40000, "END", 3), kOk);  // growth inside a cached last page
  ASSERT_EQ(b->ReadAt(39998, buf, 8, &got), kOk);
  EXPECT_EQ(std::string(buf, got), "xxEND");
  // Cuts exactly at the page boundary: of "ABCD" only "AB" at 16382 and 16383 is left, and the
  // read of 8 bytes gets 4.
  ASSERT_EQ(a->Truncate(16384), kOk);
  uint64_t size = 0;
  EXPECT_EQ(b->Size(&size), kOk);
  EXPECT_EQ(size, 16384u);
  ASSERT_EQ(b->ReadAt(16380, buf, 8, &got), kOk);
  EXPECT_EQ(std::string(buf, got), "xxAB");
  // A write beyond a gap the cache never held reads back from the file, zeros included.
  ASSERT_EQ(a->WriteAt(20000, "Z", 1), kOk);
  // The gap from 16384 to 19999 is 3616 bytes, plus the "Z". The '?' filling proves that the zeros
  // come from the read.
  std::string tail(3617, '?');
  ASSERT_EQ(b->ReadAt(16384, tail.data(), tail.size(), &got), kOk);
  EXPECT_EQ(got, 3617u);
  EXPECT_EQ(tail, std::string(3616, '\0') + "Z");
  a->Close();
  b->Close();
  EXPECT_EQ(ReadFileBytes(dir_.file("c.dat")).size(), 20001u);
}

// A bulk append's writes gather in memory: in order, seen at once by every handle of the file
// (whatever of them a read reaches goes to the file first), on disk after Sync.
TEST_F(OsTest, HeldWritesAreSeenByEveryHandleAndReachTheFileInOrder) {
  std::unique_ptr<File> a, b;
  ASSERT_EQ(CurrentEnv()->Open(dir_.file("h.dat"), OpenMode::kCreate, &a), kOk);
  ASSERT_EQ(a->WriteAt(0, "HEAD....", 8), kOk);
  ASSERT_EQ(a->HoldWrites(true), kOk);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(a->WriteAt(8 + uint64_t(i) * 4, "rec;", 4), kOk);
  ASSERT_EQ(a->WriteAt(4, "1000", 4), kOk);   // the count, a range of its own
  ASSERT_EQ(a->WriteAt(8, "REC", 3), kOk);    // back into the first range
  EXPECT_EQ(ReadFileBytes(dir_.file("h.dat")), "HEAD....");  // not yet handed over
  ASSERT_EQ(CurrentEnv()->Open(dir_.file("h.dat"), OpenMode::kReadWrite, &b), kOk);
  uint64_t size = 0;
  EXPECT_EQ(b->Size(&size), kOk);
  EXPECT_EQ(size, 4008u);
  char buf[12] = {};
  size_t got = 0;
  ASSERT_EQ(b->ReadAt(0, buf, 12, &got), kOk);
  EXPECT_EQ(std::string(buf, got), "HEAD1000REC;");
  // Reading reached them: they are in the file now, and later ones gather again.
  EXPECT_EQ(ReadFileBytes(dir_.file("h.dat")).size(), 4008u);
  ASSERT_EQ(a->WriteAt(4008, "tail", 4), kOk);
  EXPECT_EQ(ReadFileBytes(dir_.file("h.dat")).size(), 4008u);
  ASSERT_EQ(a->Sync(), kOk);
  const std::string bytes = ReadFileBytes(dir_.file("h.dat"));
  EXPECT_EQ(bytes.size(), 4012u);
  EXPECT_EQ(bytes.substr(0, 16), "HEAD1000REC;rec;");
  EXPECT_EQ(bytes.substr(4004), "rec;tail");
  // Without the hold every write goes to the file at once.
  ASSERT_EQ(a->HoldWrites(false), kOk);
  ASSERT_EQ(a->WriteAt(0, "head", 4), kOk);
  EXPECT_EQ(ReadFileBytes(dir_.file("h.dat")).substr(0, 4), "head");
  // Two handles hold; the one left after the other closed still hands the writes over.
  ASSERT_EQ(a->HoldWrites(true), kOk);
  ASSERT_EQ(b->HoldWrites(true), kOk);
  ASSERT_EQ(a->WriteAt(4012, "more", 4), kOk);
  a->Close();
  ASSERT_EQ(b->WriteAt(4016, "end!", 4), kOk);
  EXPECT_EQ(b->Close(), kOk);
  EXPECT_EQ(ReadFileBytes(dir_.file("h.dat")).substr(4008), "tailmoreend!");
}

// Held writes that fail to reach the file when another handle asks for them (a full disk) fail
// the hold's own sync too, so a bulk append never counts with bytes lost.
TEST_F(OsTest, AHeldWriteThatFailedFailsTheHoldsSync) {
  std::unique_ptr<File> a, b;
  if (CurrentEnv()->Open("/dev/full", OpenMode::kReadWrite, &a) != kOk ||
      CurrentEnv()->Open("/dev/full", OpenMode::kReadWrite, &b) != kOk)
    GTEST_SKIP() << "/dev/full cannot be opened here";
  ASSERT_EQ(a->HoldWrites(true), kOk);
  ASSERT_EQ(a->WriteAt(0, "rec;", 4), kOk);  // held
  EXPECT_NE(b->Close(), kOk);                // b hands the held bytes over: the disk is full
  EXPECT_NE(a->WriteAt(4, "rec;", 4), kOk);
  EXPECT_NE(a->Sync(), kOk);
  a->HoldWrites(false);
  a->Close();
}

TEST(Charset, Utf8ToCp1252ExactlySaysWhetherTheTextCameOverWhole) {
  struct Case {
    std::string utf8;
    bool exact;
    std::string cp1252;
  } cases[] = {
      {"M\xC3\xBCller \xE2\x82\xAC", true, "M\xFCller \x80"},
      {"\xC5\x81\xC3\xB3" "d\xC5\xBA", false, "?\xF3" "d?"},  // Łódź
      {"\xF0\x9F\x98\x80", false, "?"},                   // an emoji
      {"\xC1\x81", false, "A"},                             // "A" in two bytes: no well-formed UTF-8
      {"\xC2\x81", true, "\x81"},                            // a byte Windows-1252 leaves unassigned
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(base::Utf8ToCp1252Exactly(c.utf8, &out), c.exact) << c.utf8;
    EXPECT_EQ(out, c.cp1252) << c.utf8;
    EXPECT_EQ(out, base::Utf8ToCp1252(c.utf8)) << c.utf8;
    EXPECT_EQ(base::FitsCp1252(c.utf8), c.exact) << c.utf8;
  }
}

TEST_F(OsTest, TinyCacheBudgetStillReadsRight) {
  SetCacheBudget(16 * 1024);  // one page: every other read evicts
  std::unique_ptr<File> f;
  ASSERT_EQ(CurrentEnv()->Open(dir_.file("t.dat"), OpenMode::kCreate, &f), kOk);
  std::string data;
  for (int i = 0; i < 50000; ++i) data += static_cast<char>('a' + i % 26);
  ASSERT_EQ(f->WriteAt(0, data.data(), data.size()), kOk);
  // The offsets jump between pages 0, 1, 0 and 3; the last read starts on the final byte of page 0
  // and needs two pages although the budget holds one.
  for (uint64_t off : {0ull, 30000ull, 100ull, 49990ull, 16383ull}) {
    char buf[10];
    size_t got = 0;
    ASSERT_EQ(f->ReadAt(off, buf, 10, &got), kOk);
    EXPECT_EQ(std::string(buf, got), data.substr(off, 10)) << off;
  }
  // The budget belongs to no single file and outlasts the test, so it is raised again for the
  // tests that follow.
  SetCacheBudget(64u * 1024 * 1024);
}
