#include "engine/os.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "temp_dir.h"

using namespace engine::os;

class OsTest : public EngineTest {};

TEST_F(OsTest, ExistingPathsResolveWithoutRegardToCase) {
  WriteFileBytes(dir_.file("adressen.dbf"), "x");
  EXPECT_TRUE(CurrentEnv()->Exists(dir_.file("ADRESSEN.DBF")));
  EXPECT_EQ(ResolveCase(dir_.file("Adressen.DBF")), dir_.file("adressen.dbf"));
  // A new companion keeps its suffix as written.
  EXPECT_EQ(ResolveCase(dir_.file("adressen.DBT")), dir_.file("adressen.DBT"));
  EXPECT_TRUE(SameFileName(dir_.file("a/../adressen.dbf"), dir_.file("ADRESSEN.DBF")));
}

TEST_F(OsTest, ErrnoMapsToDosCodes) {
  std::unique_ptr<File> f;
  EXPECT_EQ(CurrentEnv()->Open(dir_.file("missing.dbf"), OpenMode::kReadWrite, &f), kFileNotFound);
  EXPECT_EQ(CurrentEnv()->Open(dir_.file("nodir/x.dbf"), OpenMode::kReadWrite, &f), kFileNotFound);
  EXPECT_EQ(DosCodeFromErrno(ENOSPC), kDiskWrite);
  EXPECT_EQ(DosCodeFromErrno(EACCES), kAccessDenied);
}

TEST_F(OsTest, SameProcessMayOpenTwiceAnotherProcessGetsCode5) {
  std::unique_ptr<File> a, b;
  ASSERT_EQ(CurrentEnv()->Open(dir_.file("t.dbf"), OpenMode::kCreate, &a), kOk);
  ASSERT_EQ(CurrentEnv()->Open(dir_.file("T.DBF"), OpenMode::kReadWrite, &b), kOk);
  ASSERT_EQ(a->WriteAt(0, "data", 4), kOk);

  pid_t pid = fork();
  if (pid == 0) {
    // A child is another process: its own registry, the parent's flock in force.
    std::unique_ptr<File> c;
    int rc = CurrentEnv()->Open(dir_.file("t.dbf"), OpenMode::kCreate, &c);
    _exit(rc);
  }
  int status = 0;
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
  pid = fork();
  if (pid == 0) {
    std::unique_ptr<File> c;
    _exit(CurrentEnv()->Open(dir_.file("t.dbf"), OpenMode::kReadWrite, &c));
  }
  waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), kOk);
}

TEST_F(OsTest, FaultEnvFailsTheNthWrite) {
  FaultEnv fault(PosixEnv());
  SetEnv(&fault);
  std::unique_ptr<File> f;
  ASSERT_EQ(CurrentEnv()->Open(dir_.file("f.dat"), OpenMode::kCreate, &f), kOk);  // write 1
  fault.FailWriteAfter(2);
  EXPECT_EQ(f->WriteAt(0, "a", 1), kOk);
  EXPECT_EQ(f->WriteAt(1, "b", 1), kDiskWrite);
  EXPECT_EQ(f->WriteAt(2, "c", 1), kDiskWrite);
  f->Close();
  EXPECT_EQ(ReadFileBytes(dir_.file("f.dat")), "a");
}

TEST(PathHelpers, NamesExtensionsAndWildcards) {
  EXPECT_EQ(Extension("/a/b.c/adressen.dbf"), "dbf");
  EXPECT_EQ(Extension("/a/b.c/adressen"), "");
  EXPECT_EQ(WithExtension("/a/b.c/adressen", "DBF"), "/a/b.c/adressen.DBF");
  EXPECT_EQ(WithExtension("/a/x.dbf", "DBT"), "/a/x.DBT");
  EXPECT_EQ(FullPath("/a/./b/../c"), "/a/c");
  EXPECT_TRUE(MatchWildcard("*.$$$", "843~~567.$$$"));
  EXPECT_TRUE(MatchWildcard("ZA?.azf", "ZA1.AZF"));
  EXPECT_FALSE(MatchWildcard("ZA?.azf", "ZA12.AZF"));
}
