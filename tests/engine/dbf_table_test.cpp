/*
 * Checks tables at two levels: the fields of DbfTable and the bytes on disk after each step. Most
 * tests build a small table with MakeTable, sometimes damage it with Patch or a hand-made header,
 * then open, read, append, flush or close it. Errors travel through the global DbErrorCode and
 * DbErrorText, so a test sets the code back to 0 before a call whose own result it wants to see.
 * Appended records reach the file at once, but the header count follows on FlushDbf or CloseDbf,
 * and much of the file rests on that order. The fault tests put a FaultEnv in front of the file
 * system to make a chosen read or write fail.
 */
#include "engine/dbf_table.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include "base/charset.h"
#include "engine/errors.h"
#include "base/os.h"
#include "raw_fields.h"
#include "engine_test.h"

using namespace engine;
using namespace std::string_literals;

namespace {

// The engine keeps its messages in code page 850; converting them lets the tests compare with
// UTF-8 literals that contain umlauts.
std::string Utf8Error() { return base::Cp850ToUtf8(DbErrorText); }

// Gives a nested braced list a type that auto can deduce. CreateDbf changes the names in the
// caller's vector, so the tests keep the result in a variable.
std::vector<FieldDesc> Fields(std::initializer_list<FieldDesc> f) { return f; }

// Today's date as the header stores it: year-1900, month, day.
std::string TodayBytes() {
  // tm_year already counts from 1900, while tm_mon starts at 0 and needs the + 1. 29 February 2000
  // gives the bytes 100, 2, 29.
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return std::string{static_cast<char>(tm.tm_year), static_cast<char>(tm.tm_mon + 1), static_cast<char>(tm.tm_mday)};
}

// Lowest byte first, as the header stores its record count: 999999 is 0xF423F and becomes 3F 42 0F
// 00.
std::string LE32(uint32_t v) {
  return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
}

// A small table "t.dbf" with NAME C10 and NR N5, holding the given names.
void MakeTable(const std::string& name, const std::vector<std::string>& names) {
  // CreateDbf leaves the table closed, so it has to be named and opened before records can be
  // appended.
  DbfTable t;
  auto fields = Fields({{"name", 'C', 10}, {"nr", 'N', 5}});
  CreateDbf(t, name, 2, fields);
  ASSERT_EQ(DbErrorCode, 0) << Utf8Error();
  t.fileName = name;
  OpenDbf(t);
  ASSERT_EQ(DbErrorCode, 0) << Utf8Error();
  for (size_t i = 0; i < names.size(); ++i) {
    // Filling with blanks clears the previous row and also sets the deletion flag in byte 0 to
    // live. NR then holds the record's own number, starting at 1.
    t.record.assign(t.recordLength, ' ');
    SetField(t, 0, names[i]);
    SetField(t, 1, std::to_string(i + 1));
    AppendDbfRecord(t);
  }
  CloseDbf(t);
  ASSERT_EQ(DbErrorCode, 0) << Utf8Error();
}

// Overwrites bytes in place by rewriting the whole file. The length stays the same as long as the
// patch ends inside the file.
void Patch(const std::string& path, size_t at, const std::string& bytes) {
  std::string data = ReadFileBytes(path);
  data.replace(at, bytes.size(), bytes);
  WriteFileBytes(path, data);
}

class DbfTableTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The tests provoke errors on purpose and read DbErrorCode afterwards, so a failing call has
    // to return to them.
    AbortOff();
  }
};

// The 66 bytes are 32 of header, 32 for the one descriptor, the 0x0D that ends the descriptors and
// the 0x1A that ends the file.
TEST_F(DbfTableTest, OneCharacterFieldMakesThe66ByteFile) {
  DbfTable t;
  auto fields = Fields({{"kunde", 'c', 10}});
  CreateDbf(t, "t.dbf", 1, fields);
  ASSERT_EQ(DbErrorCode, 0) << Utf8Error();
  EXPECT_EQ(fields[0].name, "KUNDE");  // upper-cased in the caller's array too
  EXPECT_EQ(t.state, DbfState::Closed);
  EXPECT_FALSE(t.file);

  std::string want;
  want += '\x03';
  want += TodayBytes();
  want += LE32(0);
  // Header length 32 + 32 + 1 = 65 and record length 1 + 10 = 11, each as two bytes with the low
  // one first. The 1 is the deletion flag.
  want += std::string{65, 0, 11, 0};
  want += std::string(20, '\0');
  // The name is filled with zeros to 11 bytes, followed by the type and four zero bytes, so the
  // length lands at offset 16 of the descriptor.
  want += std::string("KUNDE") + std::string(6, '\0') + "C" + std::string(4, '\0');
  want += std::string{10, 0} + std::string(14, '\0');
  want += "\x0D\x1A";
  EXPECT_EQ(ReadFileBytes("t.dbf"), want);
  EXPECT_FALSE(std::filesystem::exists("t.dbT"));
}

// The definition gives lengths and decimals that do not suit the types, such as a date of 3 or a
// memo with 4 decimals. CreateDbf replaces them instead of refusing the table.
TEST_F(DbfTableTest, MemoFieldMakesVersion83AndTheNewMemoFile) {
  DbfTable t;
  auto fields = Fields({{"NAME", 'C', 20}, {"GEB", 'D', 3}, {"OK", 'L', 9}, {"BETRAG", 'N', 8, 2},
                        {"NOTIZ", 'M', 0, 4}, {"X", 'C', 1, 5}});
  CreateDbf(t, "adressen.DBF", 6, fields);
  ASSERT_EQ(DbErrorCode, 0) << Utf8Error();
  std::string bytes = ReadFileBytes("adressen.DBF");
  ASSERT_EQ(bytes.size(), 32u * 7 + 2);
  EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 0x83);
  // Lengths fixed by type, decimals only for N and F.
  const int lengths[] = {20, 8, 1, 8, 10, 1}, decimals[] = {0, 0, 0, 2, 0, 0};
  // Descriptor i starts at 32 * (i + 1), after the 32 header bytes; its length is at offset 16 and
  // its decimals at 17.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(static_cast<uint8_t>(bytes[32 * (i + 1) + 16]), lengths[i]) << i;
    EXPECT_EQ(static_cast<uint8_t>(bytes[32 * (i + 1) + 17]), decimals[i]) << i;
  }
  // The record length is 49, so its low byte alone is enough here.
  EXPECT_EQ(static_cast<uint8_t>(bytes[10]), 1 + 20 + 8 + 1 + 8 + 10 + 1);

  std::string memo = ReadFileBytes("adressen.DBT");
  // A new memo file is one 512-byte header block and an end mark. The 1 at its start is the next
  // free block, so the first memo goes to block 1.
  std::string want(513, '\0');
  want[0] = 1;
  want[512] = 0x1A;
  EXPECT_EQ(memo, want);

  t.fileName = "adressen.DBF";
  OpenDbf(t);
  ASSERT_EQ(DbErrorCode, 0) << Utf8Error();
  EXPECT_TRUE(t.hasMemo);
  EXPECT_EQ(t.recordCount, 0);
  // An empty table has no current record: the number is 0, and eof and bof are both set.
  EXPECT_EQ(t.currentRecord, 0);
  EXPECT_TRUE(t.eof && t.bof);
  EXPECT_EQ(t.fields[4].offset, 1 + 20 + 8 + 1 + 8);
  CloseDbf(t);
}

// Every bad definition gets the same code and message, and the check comes before the file is
// created. The last two cases are about the count: 2 fields claimed with one given, and 129 fields
// where 128 is the limit.
TEST_F(DbfTableTest, InvalidDefinitionsCreateNoFile) {
  struct Case {
    const char* what;
    std::vector<FieldDesc> fields;
    int count;
  } cases[] = {
      {"C of length 0", {{"A", 'C', 0}}, 1},
      {"N of length 0", {{"A", 'N', 0}}, 1},
      {"type X", {{"A", 'C', 5}, {"B", 'X', 5}}, 2},
      {"name of 11 characters", {{"ABCDEFGHIJK", 'C', 5}}, 1},
      {"no fields", {}, 0},
      {"more fields than given", {{"A", 'C', 5}}, 2},
      {"129 fields", std::vector<FieldDesc>(129, FieldDesc{"A", 'C', 1}), 129},
  };
  for (auto& c : cases) {
    DbErrorCode = 0;
    DbfTable t;
    CreateDbf(t, "bad.dbf", c.count, c.fields);
    EXPECT_EQ(DbErrorCode, 211) << c.what;
    EXPECT_EQ(Utf8Error(), "dBASE Felddefinition ungültig [CreateDBF]") << c.what;
    EXPECT_FALSE(std::filesystem::exists("bad.dbf")) << c.what;
  }
}

// hasMemo follows the version byte alone: the table has no M field and no memo file, yet it opens
// with 0x83 or 0x8B and reports a memo.
TEST_F(DbfTableTest, VersionByteDecidesMemoOrRejection) {
  struct Case {
    uint8_t version;
    int code;
    bool hasMemo;
  } cases[] = {{0x03, 0, false}, {0x83, 0, true}, {0x8B, 0, true}, {0x30, 210, false}, {0x04, 210, false},
               {0xF5, 210, false}};
  MakeTable("v.dbf", {"eins"});
  for (const auto& c : cases) {
    // The same file is patched in each round; with byte 0 replaced every time, no case depends on
    // the one before.
    Patch("v.dbf", 0, std::string(1, static_cast<char>(c.version)));
    DbErrorCode = 0;
    DbfTable t;
    t.fileName = "v.dbf";
    OpenDbf(t);
    EXPECT_EQ(DbErrorCode, c.code) << int(c.version);
    if (c.code == 0) {
      EXPECT_EQ(t.hasMemo, c.hasMemo) << int(c.version);
      EXPECT_EQ(t.state, DbfState::Clean);
      CloseDbf(t);
    } else {
      EXPECT_EQ(Utf8Error(), "v.dbf ist keine dBASE Datei.");
      EXPECT_FALSE(t.file);
      EXPECT_EQ(t.state, DbfState::Closed);
    }
  }
}

TEST_F(DbfTableTest, DamagedHeadersAreRefusedWithTheirCode) {
  MakeTable("good.dbf", {"eins", "zwei"});
  // The intact file has 97 + 2 * 16 + 1 = 130 bytes, and each case below changes one thing in it.
  const std::string good = ReadFileBytes("good.dbf");
  // Header: 32 + 2 descriptors + 0x0D = 97 bytes; NAME at 32, NR at 64, 0x0D at 96.
  struct Case {
    const char* what;
    // Spliced bytes that contain zeros carry the s suffix. A plain literal would stop at its first
    // zero, so "\x05\x00" would add one byte and shift the rest of the header.
    std::string bytes;
    int code;
    const char* message;
  } cases[] = {
      {"65 bytes", good.substr(0, 65), 213, "Fehler beim Lesen von bad.dbf"},
      {"empty file", "", 213, "Fehler beim Lesen von bad.dbf"},
      {"header length beyond the bytes read", good.substr(0, 8) + "\xFF\x0F"s + good.substr(10), 210,
       "bad.dbf ist keine dBASE Datei."},
      {"no end mark in the bytes read", good.substr(0, 96) + good.substr(64, 32) + good.substr(64, 8), 210,
       "bad.dbf ist keine dBASE Datei."},
      {"fields longer than the record", good.substr(0, 10) + "\x05\x00"s + good.substr(12), 210,
       "bad.dbf ist keine dBASE Datei."},
      {"header length inside the descriptors", good.substr(0, 8) + "\x41\x00"s + good.substr(10), 210,
       "bad.dbf ist keine dBASE Datei."},
      {"record length 0", good.substr(0, 10) + std::string(2, '\0') + good.substr(12), 210,
       "bad.dbf ist keine dBASE Datei."},
      {"count beyond 32 bits signed", good.substr(0, 4) + "\x00\x00\x00\x80"s + good.substr(8), 210,
       "bad.dbf ist keine dBASE Datei."},
      {"type X", good.substr(0, 32 + 11) + "X" + good.substr(32 + 12), 211,
       "Field: NAME [X] in bad.dbf is not a valid field type."},
      {"type lower-case n", good.substr(0, 64 + 11) + "n" + good.substr(64 + 12), 211,
       "Field: NR [n] in bad.dbf is not a valid field type."},
  };
  // The numbers behind the refusals: header length 0x0FFF is 4095, far beyond 130 bytes; 0x41 is
  // 65, which would start the records inside the NR descriptor; record length 5 is less than 1 +
  // 10 + 5 = 16; the count 0x80000000 is negative as a signed number. A file of 65 bytes is one
  // short of the smallest table and gets the read error 213 instead of 210.
  for (const auto& c : cases) {
    WriteFileBytes("bad.dbf", c.bytes);
    DbErrorCode = 0;
    DbfTable t;
    t.fileName = "bad.dbf";
    OpenDbf(t);
    EXPECT_EQ(DbErrorCode, c.code) << c.what;
    EXPECT_EQ(Utf8Error(), c.message) << c.what;
    EXPECT_FALSE(t.file) << c.what;
    EXPECT_EQ(t.state, DbfState::Closed) << c.what;
    EXPECT_TRUE(t.record.empty() && t.fields.empty()) << c.what;
    EXPECT_EQ(ReadFileBytes("bad.dbf"), c.bytes) << c.what;  // nothing written
  }
}

// A hand-built header of n one-byte character fields; the file holds no records.
std::string HeaderWithFields(int n) {
  std::string h(32, '\0');
  h[0] = 0x03;
  // For 128 fields the header length is 32 * 129 + 1 = 4129, or 0x1021, stored as 21 10. The
  // record length is 129, one byte per field plus the deletion flag.
  uint16_t hl = static_cast<uint16_t>(32 * (n + 1) + 1), rl = static_cast<uint16_t>(n + 1);
  h[8] = static_cast<char>(hl), h[9] = static_cast<char>(hl >> 8);
  h[10] = static_cast<char>(rl), h[11] = static_cast<char>(rl >> 8);
  for (int i = 0; i < n; ++i) {
    std::string d(32, '\0');
    std::string name = "F" + std::to_string(i);
    d.replace(0, name.size(), name);
    d[11] = 'C';
    d[16] = 1;
    h += d;
  }
  return h + "\x0D\x1A";
}

TEST_F(DbfTableTest, OneHundredTwentyEightFieldsOpenOneMoreIsRefused) {
  WriteFileBytes("f128.dbf", HeaderWithFields(128));
  DbfTable t;
  t.fileName = "f128.dbf";
  OpenDbf(t);
  ASSERT_EQ(DbErrorCode, 0) << Utf8Error();
  EXPECT_EQ(t.headerLength, 4129);
  EXPECT_EQ(t.fieldCount, 128);
  EXPECT_EQ(t.fields[127].name, "F127");
  // With one-byte fields and the flag in byte 0, the field with index i sits at offset i + 1.
  EXPECT_EQ(t.fields[127].offset, 128);
  CloseDbf(t);

  // 128 fields through CreateDbf give the same header length.
  std::vector<FieldDesc> fields;
  for (int i = 0; i < 128; ++i) fields.push_back({"F" + std::to_string(i), 'C', 1});
  DbfTable c;
  CreateDbf(c, "c128.dbf", 128, fields);
  ASSERT_EQ(DbErrorCode, 0) << Utf8Error();
  EXPECT_EQ(ReadFileBytes("c128.dbf").size(), 4130u);

  WriteFileBytes("f129.dbf", HeaderWithFields(129));
  DbfTable u;
  u.fileName = "f129.dbf";
  OpenDbf(u);
  EXPECT_EQ(DbErrorCode, 210);
  EXPECT_EQ(Utf8Error(), "f129.dbf ist keine dBASE Datei.");
  EXPECT_FALSE(u.file);
}

// Covers three names without extension. "adressen" is no file, so .DBF is added and matches the
// lower-case file on disk; "plain" exists and is opened as it stands; "fehlt" fails, and its
// message shows the name with the extension added.
TEST_F(DbfTableTest, NameWithoutExtensionMeansDbfUnlessSuchAFileExists) {
  MakeTable("adressen.dbf", {"eins"});
  DbfTable t;
  t.fileName = "adressen";
  OpenDbf(t);
  ASSERT_EQ(DbErrorCode, 0) << Utf8Error();
  EXPECT_EQ(t.fileName, "adressen.DBF");
  EXPECT_EQ(t.recordCount, 1);
  CloseDbf(t);

  std::filesystem::copy_file("adressen.dbf", "plain");
  DbfTable p;
  p.fileName = "plain";
  OpenDbf(p);
  ASSERT_EQ(DbErrorCode, 0) << Utf8Error();
  EXPECT_EQ(p.fileName, "plain");
  CloseDbf(p);

  DbfTable m;
  m.fileName = "fehlt";
  OpenDbf(m);
  EXPECT_EQ(DbErrorCode, base::os::kFileNotFound);
  EXPECT_EQ(Utf8Error(), "Fehler beim Öffnen von fehlt.DBF [OpenDbf]");
  EXPECT_FALSE(m.file);
}

TEST_F(DbfTableTest, RecordNumbersOutOfRangeChangeNothing) {
  MakeTable("t.dbf", {"eins", "zwei"});
  DbfTable t;
  t.fileName = "t.dbf";
  OpenDbf(t);
  ASSERT_EQ(DbErrorCode, 0);
  GetDbfRecord(t, 2);
  ASSERT_EQ(DbErrorCode, 0) << Utf8Error();
  EXPECT_EQ(GetField(t, 0), "zwei      ");
  // The snapshot shows that a refused number leaves the record buffer and the current record
  // alone. With two records, 3 is the first number too high.
  const auto before = t.record;
  for (int32_t n : {0, 3, -1, 1000000}) {
    DbErrorCode = 0;
    GetDbfRecord(t, n);
    EXPECT_EQ(DbErrorCode, 212) << n;
    EXPECT_EQ(Utf8Error(), "Ungültige Datensatznr. = " + std::to_string(n) + " (t.dbf)  [GetDbfRecord]");
    EXPECT_EQ(t.currentRecord, 2) << n;
    EXPECT_EQ(t.record, before) << n;
  }
  const std::string file = ReadFileBytes("t.dbf");
  DbErrorCode = 0;
  // For writing, 0 is refused too, but a number above the count means an append, as the next test
  // shows. The file must be identical after the close, so the refusal may not mark the table as
  // changed.
  PutDbfRecord(t, 0);
  EXPECT_EQ(DbErrorCode, 212);
  EXPECT_EQ(Utf8Error(), "Ungültige Datensatznr. = 0 (t.dbf)  [PutDbfRecord]");
  CloseDbf(t);
  EXPECT_EQ(ReadFileBytes("t.dbf"), file);
}

TEST_F(DbfTableTest, AppendsReachTheHeaderOnlyOnCommit) {
  MakeTable("t.dbf", {"eins", "zwei"});
  DbfTable t;
  t.fileName = "t.dbf";
  OpenDbf(t);
  ASSERT_EQ(DbErrorCode, 0);
  // With NAME and NR these are 97 and 16, so the file starts at 130 bytes, grows to 97 + 4 * 16 =
  // 161 with two appends and reaches 162 once the commit adds the end mark.
  const size_t hl = t.headerLength, rl = t.recordLength;
  EXPECT_EQ(t.currentRecord, 1);
  EXPECT_FALSE(t.eof || t.bof);

  // A number far above the count appends exactly one record, at count + 1.
  SetField(t, 0, "drei");
  PutDbfRecord(t, 1000);
  ASSERT_EQ(DbErrorCode, 0) << Utf8Error();
  EXPECT_EQ(t.recordCount, 3);
  EXPECT_EQ(t.currentRecord, 3);
  EXPECT_EQ(t.state, DbfState::Appended);
  SetField(t, 0, "vier");
  AppendDbfRecord(t);
  EXPECT_EQ(t.recordCount, 4);

  std::string bytes = ReadFileBytes("t.dbf");
  EXPECT_EQ(bytes.size(), hl + 4 * rl);  // the old end mark is overwritten, no new one yet
  EXPECT_EQ(bytes.substr(4, 4), LE32(2));

  FlushDbf(t);
  ASSERT_EQ(DbErrorCode, 0) << Utf8Error();
  EXPECT_EQ(t.state, DbfState::Clean);
  bytes = ReadFileBytes("t.dbf");
  EXPECT_EQ(bytes.substr(4, 4), LE32(4));
  EXPECT_EQ(bytes.substr(1, 3), TodayBytes());
  ASSERT_EQ(bytes.size(), hl + 4 * rl + 1);
  EXPECT_EQ(bytes.back(), '\x1A');
  // The third record starts at 97 + 2 * 16 = 129, where the old end mark stood. Its first byte is
  // the blank deletion flag.
  EXPECT_EQ(bytes.substr(hl + 2 * rl, 5), " drei");

  // A rewrite marks the table changed; closing stamps the header again.
  GetDbfRecord(t, 1);
  SetField(t, 0, "EINS");
  PutDbfRecord(t, 1);
  EXPECT_EQ(t.state, DbfState::Changed);
  EXPECT_EQ(t.recordCount, 4);
  SetField(t, 0, "fünf");
  AppendDbfRecord(t);
  // The fifth record is in the file, but the header still says 4 until the close.
  EXPECT_EQ(ReadFileBytes("t.dbf").substr(4, 4), LE32(4));
  CloseDbf(t);
  ASSERT_EQ(DbErrorCode, 0) << Utf8Error();
  bytes = ReadFileBytes("t.dbf");
  EXPECT_EQ(bytes.substr(4, 4), LE32(5));
  ASSERT_EQ(bytes.size(), hl + 5 * rl + 1);
  EXPECT_EQ(bytes.back(), '\x1A');
  EXPECT_EQ(bytes.substr(hl, 5), " EINS");
}

TEST_F(DbfTableTest, AppendBeyondTheRecordLimitIsRefused) {
  MakeTable("t.dbf", {"eins"});
  // The count at the limit, and a file that holds that many records (sparse: only the count
  // matters for the limit).
  Patch("t.dbf", 4, LE32(kMaxRecords));
  const std::string header = ReadFileBytes("t.dbf").substr(0, 12);
  // The casts keep a byte above 127 from turning negative. The shift binds tighter than the |, so
  // this is low byte plus high byte times 256, here 16.
  const uint64_t recordLength = uint8_t(header[10]) | uint8_t(header[11]) << 8;
  // OpenDbf refuses a count that claims more records than the file holds, so the file has to grow
  // before the limit can be tested.
  std::filesystem::resize_file("t.dbf", std::filesystem::file_size("t.dbf") + uint64_t(kMaxRecords) * recordLength);
  const std::string before = ReadFileBytes("t.dbf");
  DbfTable t;
  t.fileName = "t.dbf";
  OpenDbf(t);
  ASSERT_EQ(DbErrorCode, 0);
  AppendDbfRecord(t);
  EXPECT_EQ(DbErrorCode, 212);
  EXPECT_EQ(Utf8Error(), "Die Tabelle t.dbf ist voll: mehr als 999999 Datensätze sind nicht möglich. [PutDbfRecord]");
  EXPECT_EQ(t.recordCount, kMaxRecords);
  // The refusal comes before any write: the state stays Clean, and the close leaves the file as it
  // was.
  EXPECT_EQ(t.state, DbfState::Clean);
  CloseDbf(t);
  EXPECT_EQ(ReadFileBytes("t.dbf"), before);

  // One below the limit the append still goes through.
  Patch("t.dbf", 4, LE32(kMaxRecords - 1));
  t.fileName = "t.dbf";
  OpenDbf(t);
  DbErrorCode = 0;
  AppendDbfRecord(t);
  EXPECT_EQ(DbErrorCode, 0) << Utf8Error();
  EXPECT_EQ(t.recordCount, kMaxRecords);
  CloseDbf(t);
  EXPECT_EQ(ReadFileBytes("t.dbf").substr(4, 4), LE32(kMaxRecords));
}

// A dBase II table: NAME C8, NR N3, records "Anna    001" and "Bernd   002".
std::string DBase2Table() {
  // The header has a fixed size: 8 bytes, room for 32 descriptors of 16 bytes and one more byte
  // make 521, however many fields are used.
  std::string h(521, '\0');
  h[0] = 0x02;
  h[1] = 2;       // count
  h[3] = 12, h[4] = 24, h[5] = 85;  // 12/24/85
  h[6] = 12;      // record length
  // A descriptor holds 11 bytes of name, the type and the length. The byte after that, 1 here and
  // 9 for NR, matches the field's offset in the record.
  std::string d1 = "NAME\0\0\0\0\0\0\0C\x08\x01\x00\x00"s;
  std::string d2 = "NR\0\0\0\0\0\0\0\0\0N\x03\x09\x00\x00"s;
  h.replace(8, 16, d1);
  h.replace(24, 16, d2);
  // Two descriptors end at 8 + 2 * 16 = 40, where the end mark of the list goes.
  h[40] = 0x0D;
  return h + " Anna    001" + " Bernd   002" + "\x1A";
}

TEST_F(DbfTableTest, DBase2TableOpensAndItsCountIsRewritten) {
  WriteFileBytes("alt.dbf", DBase2Table());
  DbfTable t;
  t.fileName = "alt.dbf";
  OpenDbf(t);
  ASSERT_EQ(DbErrorCode, 0) << Utf8Error();
  EXPECT_TRUE(t.dBase2);
  EXPECT_FALSE(t.hasMemo);
  EXPECT_EQ(t.headerLength, 521);
  EXPECT_EQ(t.recordLength, 12);
  EXPECT_EQ(t.recordCount, 2);
  EXPECT_EQ(t.lastUpdate, "12/24/85");
  ASSERT_EQ(t.fieldCount, 2);
  EXPECT_EQ(t.fields[1].name, "NR");
  EXPECT_EQ(t.fields[1].type, 'N');
  EXPECT_EQ(t.fields[1].length, 3);
  EXPECT_EQ(t.fields[1].offset, 9);
  GetDbfRecord(t, 2);
  EXPECT_EQ(GetField(t, 0), "Bernd   ");

  SetField(t, 0, "Carla");
  SetField(t, 1, "003");
  AppendDbfRecord(t);
  CloseDbf(t);
  ASSERT_EQ(DbErrorCode, 0) << Utf8Error();
  std::string bytes = ReadFileBytes("alt.dbf");
  // The count takes two bytes at offset 1, and the date follows as month, day, year, so TodayBytes
  // has to be reordered.
  EXPECT_EQ(bytes[1], 3);
  EXPECT_EQ(bytes[2], 0);
  const std::string today = TodayBytes();  // year, month, day
  EXPECT_EQ(bytes.substr(3, 3), (std::string{today[1], today[2], today[0]}));
  EXPECT_EQ(bytes.substr(8, 33), DBase2Table().substr(8, 33));  // descriptors untouched
  ASSERT_EQ(bytes.size(), 521u + 3 * 12 + 1);
  // The new record starts at 521 + 24 = 545, over the old end mark, and a new mark follows it.
  EXPECT_EQ(bytes.substr(521 + 24), " Carla   003\x1A");

  // Shorter than its fixed header: not a table.
  WriteFileBytes("kurz.dbf", DBase2Table().substr(0, 200));
  // 200 bytes do not reach the fixed 521, which is code 210, not the 213 that a file of 65 bytes
  // gets.
  t.fileName = "kurz.dbf";
  OpenDbf(t);
  EXPECT_EQ(DbErrorCode, 210);
  EXPECT_EQ(Utf8Error(), "kurz.dbf ist keine dBASE Datei.");
}

TEST_F(DbfTableTest, FailedReadKeepsTheRecordAndFailedSyncHasItsMessage) {
  MakeTable("t.dbf", {"eins", "zwei"});
  // MakeTable runs before the fault environment is set, so its reads and writes do not count
  // towards the faults.
  base::os::FaultEnv fault(base::os::PosixEnv());
  base::os::SetEnv(&fault);
  DbfTable t;
  t.fileName = "t.dbf";
  OpenDbf(t);
  ASSERT_EQ(DbErrorCode, 0);
  GetDbfRecord(t, 1);
  const auto before = t.record;
  // The count starts anew with each call, so 1 means the next read. The 0 further down turns the
  // fault off.
  fault.FailReadAfter(1);
  GetDbfRecord(t, 2);
  EXPECT_EQ(DbErrorCode, base::os::kDiskRead);
  EXPECT_EQ(Utf8Error(), "Datei:  t.dbf  [GetDbfRecord]");
  EXPECT_EQ(t.record, before);
  EXPECT_EQ(t.currentRecord, 1);
  fault.FailReadAfter(0);

  // A record cut off at the end of the file is code 213, found when the table is opened: the
  // count claims more than the file holds.
  CloseDbf(t);
  std::string bytes = ReadFileBytes("t.dbf");
  // The file needs 97 + 2 * 16 = 129 bytes for its two records and has 125 left, so the second one
  // is cut.
  WriteFileBytes("t.dbf", bytes.substr(0, bytes.size() - 5));
  DbErrorCode = 0;
  OpenDbf(t);
  EXPECT_EQ(DbErrorCode, 213);
  EXPECT_EQ(t.state, DbfState::Closed);
  WriteFileBytes("t.dbf", bytes);
  DbErrorCode = 0;
  OpenDbf(t);
  ASSERT_EQ(DbErrorCode, 0);

  // Append (write 1), header (2), end mark (3), sync (4).
  fault.FailWriteAfter(4, false);
  DbErrorCode = 0;
  AppendDbfRecord(t);
  FlushDbf(t);
  EXPECT_EQ(DbErrorCode, base::os::kDiskWrite);
  EXPECT_EQ(Utf8Error(), "Ausschreibung(flush) unmöglich für die Datei [FlushFile]");
  CloseDbf(t);
}

TEST_F(DbfTableTest, FailedWritesLeaveTheCountAsTheFileHoldsIt) {
  MakeTable("t.dbf", {"eins"});
  base::os::FaultEnv fault(base::os::PosixEnv());
  base::os::SetEnv(&fault);
  DbfTable t;
  t.fileName = "t.dbf";
  OpenDbf(t);
  // The append itself fails, so neither the count nor the current record may move, and the table
  // stays Clean with nothing to commit.
  fault.FailWriteAfter(1, false);
  AppendDbfRecord(t);
  EXPECT_EQ(DbErrorCode, base::os::kDiskWrite);
  EXPECT_EQ(Utf8Error(), "Datei:  t.dbf [Replace/Append/PutDbfRecord]");
  EXPECT_EQ(t.recordCount, 1);
  EXPECT_EQ(t.currentRecord, 1);
  EXPECT_EQ(t.state, DbfState::Clean);

  // A failed commit keeps the table pending, so the close writes the header after all.
  DbErrorCode = 0;
  AppendDbfRecord(t);
  ASSERT_EQ(DbErrorCode, 0);
  // The append has already succeeded, so the next write is the header's.
  fault.FailWriteAfter(1, false);
  FlushDbf(t);
  EXPECT_EQ(DbErrorCode, base::os::kDiskWrite);
  EXPECT_EQ(Utf8Error(), "Datei:  t.dbf [FlushDbf]");
  EXPECT_EQ(t.state, DbfState::Appended);
  DbErrorCode = 0;
  CloseDbf(t);
  EXPECT_EQ(DbErrorCode, 0) << Utf8Error();
  EXPECT_EQ(ReadFileBytes("t.dbf").substr(4, 4), LE32(2));

  // A failed close reports with its own message and still closes.
  base::os::SetEnv(&fault);
  t.fileName = "t.dbf";
  OpenDbf(t);
  AppendDbfRecord(t);
  fault.FailWriteAfter(1);
  CloseDbf(t);
  EXPECT_EQ(DbErrorCode, base::os::kDiskWrite);
  EXPECT_EQ(Utf8Error(), "Datei:  t.dbf [CloseDbf(t.dbf)]");
  // The handle is released and the state is Closed even though the header could not be written, so
  // the table can be opened again.
  EXPECT_FALSE(t.file);
  EXPECT_EQ(t.state, DbfState::Closed);
}

TEST_F(DbfTableTest, CreateFailuresAreReported) {
  base::os::FaultEnv fault(base::os::PosixEnv());
  base::os::SetEnv(&fault);
  auto fields = Fields({{"A", 'C', 5}, {"N", 'M'}});
  // 1: create the table, 2: header, 3: date and count on close, 4: end mark, 5: create the memo.
  struct Case {
    // The message tells the steps apart: 3 carries the text of CloseDbf, because CreateDbf
    // finishes the table by closing it, while 5 and 6 name the memo file.
    int failAt;
    const char* message;
  } cases[] = {
      {1, "Fehler beim Schreiben von m.dbf. [CreateDbf]"},
      {2, "Fehler beim Schreiben von m.dbf. [CreateDbf]"},
      {3, "Datei:  m.dbf [CloseDbf(m.dbf)]"},
      {5, "Erstellung unmöglich für Memo-Datei m.dbt [CreateDbf]"},
      {6, "m.dbt [CreateDbf]"},
  };
  for (const auto& c : cases) {
    DbErrorCode = 0;
    fault.FailWriteAfter(c.failAt, false);
    DbfTable t;
    CreateDbf(t, "m.dbf", 2, fields);
    EXPECT_EQ(DbErrorCode, base::os::kDiskWrite) << c.failAt;
    EXPECT_EQ(Utf8Error(), c.message) << c.failAt;
    EXPECT_FALSE(t.file) << c.failAt;
  }
}

// Inputs the fuzzer found: each is refused with its code and left as it was.
TEST_F(DbfTableTest, FuzzFindingsAreRefusedAndLeftUnchanged) {
  struct Case {
    // Names a file in the dbf folder of the test data; a new finding needs its file there and a
    // row here.
    const char* file;
    int code;
  } cases[] = {
      {"header_length_zero.dbf", 210},  // records would have been written over the descriptors
  };
  for (const auto& c : cases) {
    const std::string bytes = ReadFileBytes(std::string(KORVEN_TEST_DATA) + "/dbf/" + c.file);
    // An empty input would be refused with 213 and would not exercise the case.
    ASSERT_FALSE(bytes.empty()) << c.file;
    // The engine works on a copy, so the stored input stays as it is and can be compared with the
    // result.
    WriteFileBytes("f.dbf", bytes);
    DbErrorCode = 0;
    DbfTable t;
    t.fileName = "f.dbf";
    OpenDbf(t);
    EXPECT_EQ(DbErrorCode, c.code) << c.file;
    EXPECT_FALSE(t.file) << c.file;
    EXPECT_EQ(ReadFileBytes("f.dbf"), bytes) << c.file;
  }
}

}  // namespace
