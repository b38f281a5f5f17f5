/*
 * Checks the memo file format byte by byte as well as through its read and write functions. A test
 * starts from a newly created t.DBT, open in memo_; it stores texts with WriteMemoTo, fetches them
 * with the Read helper and compares the raw file through File(). The file is a row of 512-byte
 * blocks: block 0 is the header, with the next free block at offset 0 and a running count of
 * blocks read at offset 32, and texts start at block 1. Failures are reported through the shared
 * DbErrorCode and DbErrorText, so tests that provoke several reset the code in between.
 */
#include "engine/memo_file.h"

#include <gtest/gtest.h>

#include <random>

#include "base/charset.h"
#include "engine/errors.h"
#include "base/os.h"
#include "engine_test.h"

using namespace engine;
using namespace std::string_literals;

namespace {

std::string Utf8Error() { return base::Cp850ToUtf8(DbErrorText); }

// Works from the highest byte down, so the byte at `at` ends up lowest: 03 00 00 00 gives 3. The
// cast keeps bytes from 0x80 up from being sign-extended into the higher bits. The string must
// hold four bytes from `at` on.
uint32_t LE32At(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
  return v;
}

// Reads block into a buffer of the given size and returns the text up to the first zero byte
// (or the whole buffer when it is full).
std::string Read(MemoFile& memo, int32_t block, uint16_t size = 4096, uint16_t width = 0) {
  // Filled with 'x' rather than zeros, so a missing terminator shows up as trailing garbage in the
  // comparison.
  std::string buf(size, 'x');
  EXPECT_TRUE(ReadMemoFrom(memo, block, buf.data(), size, width, 1)) << Utf8Error();
  size_t end = buf.find('\0');
  return end == std::string::npos ? buf : buf.substr(0, end);
}

// Holds one open memo file per test. Aborting is off so that a failing call returns with
// DbErrorCode set. CloseMemo leaves the pointer null, so a test may close memo_, recreate the file
// and open it again.
class MemoFileTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    AbortOff();
    CreateMemoFile("t.DBT");
    ASSERT_EQ(DbErrorCode, 0) << Utf8Error();
    memo_ = OpenMemo("t.DBT");
    ASSERT_TRUE(memo_) << Utf8Error();
  }
  void TearDown() override {
    CloseMemo(memo_);
    EngineTest::TearDown();
  }
  std::string File() { return ReadFileBytes("t.DBT"); }
  std::unique_ptr<MemoFile> memo_;
};

TEST_F(MemoFileTest, NamesFollowTheTable) {
  struct Case {
    const char* table;
    const char* memo;
  } cases[] = {{"ADRESSEN.DBF", "ADRESSEN.DBT"}, {"dir/akten.ORD", "dir/akten.ORT"}, {"ZA1.AZF", "ZA1.AZT"},
               {"adressen.dbf", "adressen.dbt"}, {"kunden.Dbf", "kunden.Dbt"}, {"adressen", "adressen.DBT"},
               {"a.b/c", "a.b/c.DBT"}};
  for (const auto& c : cases) EXPECT_EQ(MemoFileName(c.table), c.memo) << c.table;
}

TEST_F(MemoFileTest, FirstAndSecondWrite) {
  std::string fresh = File();
  // 512 header bytes plus a lone end mark; the header already names block 1 as free.
  ASSERT_EQ(fresh.size(), 513u);
  EXPECT_EQ(fresh[0], 1);
  EXPECT_EQ(fresh[512], '\x1A');

  EXPECT_EQ(WriteMemoTo(*memo_, "abc", 80), 1);
  std::string bytes = File();
  // 512 + 3 characters + line end + end mark = 518. The new text overwrites the lone end mark at
  // 512.
  ASSERT_EQ(bytes.size(), 518u);
  EXPECT_EQ(LE32At(bytes, 0), 2u);
  EXPECT_EQ(bytes.substr(512), "abc\r\n\x1A");
  EXPECT_EQ(bytes.substr(4, 508), std::string(508, '\0'));

  EXPECT_EQ(WriteMemoTo(*memo_, "de", 80), 2);
  bytes = File();
  // Block 2 starts at 1024, so the rest of block 1, from 518 on, has to be filled with zeros; the
  // last block stays unpadded.
  ASSERT_EQ(bytes.size(), 1024u + 5);
  EXPECT_EQ(bytes.substr(518, 1024 - 518), std::string(1024 - 518, '\0'));
  EXPECT_EQ(bytes.substr(1024), "de\r\n\x1A");
  EXPECT_EQ(LE32At(bytes, 0), 3u);
  EXPECT_EQ(LE32At(bytes, 32), 0u);

  EXPECT_EQ(Read(*memo_, 1), "abc\r\n");
  EXPECT_EQ(Read(*memo_, 2), "de\r\n");
  // An empty text is no memo and writes nothing.
  EXPECT_EQ(WriteMemoTo(*memo_, "", 80), 0);
  EXPECT_EQ(File(), bytes);
}

// A soft line end is 8D 0A, a hard one 0D 0A. The cut falls before the last blank that still
// leaves a piece within the width, and that blank opens the next piece: with width 5, "aaa
// bbbbbbbb" becomes "aaa", " bbbb", "bbbb". A word with no blank is cut at the width itself.
TEST_F(MemoFileTest, LinesAreWrappedWithSoftLineEnds) {
  std::string words;  // "wort " twenty times: blanks at 4, 9, ..., 79, 84, ...
  for (int i = 0; i < 20; ++i) words += "wort ";
  words.pop_back();
  std::string blankAt80 = std::string(80, 'a');
  blankAt80[40] = ' ';
  blankAt80 += " " + std::string(19, 'b');
  const std::string word100(100, 'x');

  struct Case {
    const char* what;
    std::string text;
    uint8_t width;
    std::string stored;
  } cases[] = {
      {"words: cut before the blank nearest column 80", words, 80,
       words.substr(0, 79) + "\x8D\n" + words.substr(79) + "\r\n\x1A"},
      {"blank just after column 80", blankAt80, 80, blankAt80.substr(0, 80) + "\x8D\n" + blankAt80.substr(80) + "\r\n\x1A"},
      {"a word of 100 characters", word100, 80, std::string(80, 'x') + "\x8D\n" + std::string(20, 'x') + "\r\n\x1A"},
      {"exactly the width", std::string(80, 'y'), 80, std::string(80, 'y') + "\r\n\x1A"},
      {"hard line breaks", "eins\r\nzwei\r\n\r\ndrei", 80, "eins\r\nzwei\r\n\r\ndrei\r\n\x1A"},
      {"text ending in a line break", "eins\r\n", 80, "eins\r\n\x1A"},
      // After a hard line end the line feed counts towards the width.
      {"line feed counted", "ab\r\n" + std::string(10, 'c'), 5, "ab\r\ncccc\x8D\nccccc\x8D\nc\r\n\x1A"},
      {"a wrapped blank starts the next piece", "aaa " + std::string(8, 'b'), 5,
       "aaa\x8D\n bbbb\x8D\nbbbb\r\n\x1A"},
      {"width 0 never wraps", std::string(300, 'z'), 0, std::string(300, 'z') + "\r\n\x1A"},
  };
  for (const auto& c : cases) {
    // A new file for each case puts the text in block 1, so everything from byte 512 on is exactly
    // what this write stored.
    CloseMemo(memo_);
    CreateMemoFile("t.DBT");
    memo_ = OpenMemo("t.DBT");
    ASSERT_EQ(WriteMemoTo(*memo_, c.text.c_str(), c.width), 1) << c.what;
    EXPECT_EQ(File().substr(512), c.stored) << c.what;
    // Read without wrapping, the soft line ends vanish and the text comes back.
    std::string back = c.text;
    // Writing adds a line end only where the text does not already finish with one.
    if (back.size() < 2 || back.substr(back.size() - 2) != "\r\n") back += "\r\n";
    EXPECT_EQ(Read(*memo_, 1), back) << c.what;
  }
}

// Unlike wrapping on writing, wrapping on reading puts in hard line ends and drops the blank at
// the cut. The text is stored with width 0 so that no soft line ends are involved.
TEST_F(MemoFileTest, ReadWrapsAtTheWidth) {
  ASSERT_EQ(WriteMemoTo(*memo_, "aaa bbb ccc\r\nxxxxxxxx", 0), 1);
  EXPECT_EQ(Read(*memo_, 1, 100, 5), "aaa\r\nbbb\r\nccc\r\nxxxxx\r\nxxx\r\n");
  EXPECT_EQ(Read(*memo_, 1, 100, 3), "aaa\r\nbbb\r\nccc\r\nxxx\r\nxxx\r\nxx\r\n");
}

TEST_F(MemoFileTest, RandomTextsSurviveTheRoundTrip) {
  // The fixed seed makes a failing round repeatable. The alphabet has accented bytes but none with
  // a meaning in the format, such as 0x1A, 0x8D or zero.
  std::mt19937 rng(4711);
  const std::string alphabet = "abc \xE4\xF6\xFC\xDF";
  for (int round = 0; round < 40; ++round) {
    std::string text;
    size_t len = 1 + rng() % 2500;
    while (text.size() < len) {
      if (rng() % 40 == 0) text += "\r\n";
      else text += alphabet[rng() % alphabet.size()];
    }
    const uint8_t width = static_cast<uint8_t>(rng() % 3 == 0 ? 0 : 10 + rng() % 90);
    int32_t block = WriteMemoTo(*memo_, text.c_str(), width);
    ASSERT_GT(block, 0) << round;
    std::string back = text;
    if (back.substr(back.size() - std::min<size_t>(2, back.size())) != "\r\n") back += "\r\n";
    std::string got = Read(*memo_, block, 8000);
    ASSERT_EQ(got, back) << round << " width " << int(width);
    // The text just written is the last in the file, so the read covers its first block through
    // the file's last. The -1 matters when the file ends on a block boundary: 1024 bytes end in
    // block 1, not 2.
    EXPECT_EQ(LastMemoReadBlocks(), (File().size() - 1) / 512 - static_cast<size_t>(block) + 1) << round;
  }
}

// Block 0 stands for "no memo": the read succeeds with an all-zero buffer. Any block past the end
// fails, but still clears the buffer.
TEST_F(MemoFileTest, BlockZeroAndBlocksBeyondTheFile) {
  ASSERT_EQ(WriteMemoTo(*memo_, "abc", 80), 1);
  std::string buf(64, 'x');
  EXPECT_TRUE(ReadMemoFrom(*memo_, 0, buf.data(), 64, 0, 7));
  EXPECT_EQ(buf, std::string(64, '\0'));
  EXPECT_EQ(DbErrorCode, 0);

  // The file ends inside block 1, so 2 is the first bad block. 0x400000 * 512 is 2^31, just too
  // large for a signed 32-bit offset.
  for (int32_t block : {2, 3, 1000, 0x400000, -1}) {
    DbErrorCode = 0;
    buf.assign(64, 'x');
    EXPECT_FALSE(ReadMemoFrom(*memo_, block, buf.data(), 64, 0, 7)) << block;
    EXPECT_EQ(DbErrorCode, 1003) << block;
    EXPECT_EQ(Utf8Error(), "t.DBT Record # 7") << block;
    EXPECT_EQ(buf, std::string(64, '\0')) << block;
  }
}

// A full buffer gets no terminating zero. The soft line ends stored at width 80 are removed before
// the limit applies, so 512 characters of the text itself arrive.
TEST_F(MemoFileTest, SmallBufferGetsTheBeginning) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += static_cast<char>('a' + i % 26);
  ASSERT_EQ(WriteMemoTo(*memo_, text.c_str(), 80), 1);
  std::string buf(512, '\0');
  EXPECT_TRUE(ReadMemoFrom(*memo_, 1, buf.data(), 512, 0, 1));
  EXPECT_EQ(buf, text.substr(0, 512));
  // With room for the text but not for its line end, the line end is left out.
  std::string shortText(30, 'q');
  int32_t b = WriteMemoTo(*memo_, shortText.c_str(), 0);
  // 30 characters leave one byte: half a line end would fit, but a zero is stored instead.
  std::string small(31, 'x');
  EXPECT_TRUE(ReadMemoFrom(*memo_, b, small.data(), 31, 0, 1));
  EXPECT_EQ(small, shortText + '\0');
}

// Reading alone does not change the header; the next write adds the latest read's block count at
// offset 32. Here that gives 0 + 3 = 3, then 3 + 1 = 4, and after reading block 0 it adds nothing.
TEST_F(MemoFileTest, WritesAddTheBlocksOfTheLatestRead) {
  const std::string text(1200, 'm');  // 1200 + line end + end mark: three blocks
  ASSERT_EQ(WriteMemoTo(*memo_, text.c_str(), 0), 1);
  EXPECT_EQ(LE32At(File(), 32), 0u);
  Read(*memo_, 1);
  EXPECT_EQ(LastMemoReadBlocks(), 3u);
  ASSERT_EQ(WriteMemoTo(*memo_, "neu", 80), 4);
  EXPECT_EQ(LE32At(File(), 32), 3u);
  EXPECT_EQ(LE32At(File(), 0), 5u);
  Read(*memo_, 4);
  EXPECT_EQ(LastMemoReadBlocks(), 1u);
  WriteMemoTo(*memo_, "noch", 80);
  EXPECT_EQ(LE32At(File(), 32), 4u);
  Read(*memo_, 0);
  EXPECT_EQ(LastMemoReadBlocks(), 0u);
  WriteMemoTo(*memo_, "ohne", 80);
  EXPECT_EQ(LE32At(File(), 32), 4u);
}

TEST_F(MemoFileTest, ForeignTextsEndAtTheirMark) {
  // A text from another program: a bare return before the end mark, and a second text behind it.
  std::string bytes = File().substr(0, 512);
  bytes[0] = 3;
  // 6 + 506 bytes fill block 1 exactly, so "zwei" starts at block 2. The bare return is read back
  // as a full line end.
  bytes += "alt\r\x1A\x1A"s + std::string(506, '\0') + "zwei\r\n\x1A\x1A"s;
  WriteFileBytes("f.DBT", bytes);
  auto memo = OpenMemo("f.DBT");
  ASSERT_TRUE(memo);
  EXPECT_EQ(Read(*memo, 1), "alt\r\n");
  EXPECT_EQ(Read(*memo, 2), "zwei\r\n");
  // A text without an end mark runs to the end of the file. (The file is rewritten from
  // outside, so it is opened afresh: the file layer caches what it has read.)
  CloseMemo(memo);
  WriteFileBytes("f.DBT", bytes.substr(0, 512) + "offen");
  memo = OpenMemo("f.DBT");
  ASSERT_TRUE(memo);
  EXPECT_EQ(Read(*memo, 1), "offen");
  // A file cut short of its header block still takes texts in block 1 and up.
  CloseMemo(memo);
  // The s suffix keeps the zero byte, at which a plain literal would end.
  WriteFileBytes("f.DBT", "\x01\x00"s);
  memo = OpenMemo("f.DBT");
  ASSERT_TRUE(memo);
  EXPECT_EQ(WriteMemoTo(*memo, "neu", 80), 1);
  EXPECT_EQ(Read(*memo, 1), "neu\r\n");
  CloseMemo(memo);
  EXPECT_FALSE(memo);
}

TEST_F(MemoFileTest, ErrorsNameTheMemoFile) {
  base::os::FaultEnv fault(base::os::PosixEnv());
  base::os::SetEnv(&fault);
  const std::string before = File();
  // Three bytes are too few for the text, so the write is refused before the file changes.
  fault.FakeFreeSpace(3);
  EXPECT_EQ(WriteMemoTo(*memo_, "abc", 80), 0);
  EXPECT_EQ(DbErrorCode, 1004);
  EXPECT_EQ(Utf8Error(), "t.DBT");
  EXPECT_EQ(File(), before);
  fault.FakeFreeSpace(-1);

  DbErrorCode = 0;
  auto missing = OpenMemo("fehlt.DBT");
  EXPECT_FALSE(missing);
  EXPECT_EQ(DbErrorCode, base::os::kFileNotFound);
  EXPECT_EQ(Utf8Error(), "fehlt.DBT [USE or PACK]");

  fault.FailWriteAfter(1, false);
  CreateMemoFile("neu.DBT");
  EXPECT_EQ(DbErrorCode, base::os::kDiskWrite);
  EXPECT_EQ(Utf8Error(), "neu.DBT [CreateMemoFile]");
}

}  // namespace
