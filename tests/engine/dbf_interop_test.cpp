// Tables and memo files against an independent dBase reader (python3-dbfread) and against
// a table built byte by byte the way other dBase III programs write them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

#include "base/charset.h"
#include "engine/dbf_table.h"
#include "engine/errors.h"
#include "engine/memo_file.h"
#include "base/os.h"
#include "engine_test.h"

using namespace engine;

namespace {

const char* kPython = "/usr/bin/python3";

// Python exits with 0 when dbfread loads and with a non-zero status when the import raises, so the
// exit status alone is the answer.
bool HaveDbfread() {
  std::string cmd = std::string(kPython) + " -c 'import dbfread' 2>/dev/null";
  return std::system(cmd.c_str()) == 0;
}

// Runs a Python script in the current directory and returns its standard output.
std::string RunPython(const std::string& script, int* status) {
  // Each call overwrites script.py. Standard error goes into the same pipe, so a traceback becomes
  // part of the returned text, which the callers print when the status is not 0.
  WriteFileBytes("script.py", script);
  std::string cmd = std::string(kPython) + " script.py 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  *status = pclose(p);
  return out;
}

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  // The loop variable has to be unsigned: as a signed char, 0xE4 would be negative and c >> 4
  // would index before the array. Here it gives digits[14] and digits[4], hence "e4".
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string Unhex(const std::string& hex) {
  std::string out;
  // The bound i + 1 < size() drops an odd last digit and turns empty input into an empty result.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// dbfread's view of a table: "record field" -> value text; strings as hex of their cp1252 bytes.
const char* kDumpScript = R"(
import sys
from dbfread import DBF
t = DBF(sys.argv[1] if len(sys.argv) > 1 else 'TABLE', encoding='cp1252',
        char_decode_errors='surrogateescape', load=True)
def show(v):
    if isinstance(v, str):
        return 's:' + v.encode('cp1252', 'surrogateescape').hex()
    if v is None:
        return 'None'
    if hasattr(v, 'isoformat'):
        return 'd:' + v.isoformat()
    return type(v).__name__ + ':' + repr(v)
for kind, recs in (('live', t.records), ('deleted', t.deleted)):
    for i, r in enumerate(recs):
        for k, v in r.items():
            print(kind, i, k, show(v))
)";

// Puts the table name into kDumpScript in place of 'TABLE', seven characters with its quotes.
// RunPython passes no argument, so the script falls back to this name.
std::map<std::string, std::string> Dump(const std::string& table) {
  std::string script = kDumpScript;
  script.replace(script.find("'TABLE'"), 7, "'" + table + "'");
  int status = 0;
  std::string out = RunPython(script, &status);
  EXPECT_EQ(status, 0) << out;
  std::map<std::string, std::string> values;
  // Splitting at blanks works because text arrives as hex, dates in ISO form and numbers without
  // blanks. An empty string still prints "s:", so its line keeps four parts and the loop goes on.
  std::istringstream in(out);
  std::string kind, field, value;
  int i;
  while (in >> kind >> i >> field >> value) values[kind + " " + std::to_string(i) + " " + field] = value;
  return values;
}

// The expected form of a text value in Dump's result: S("ü") converts to the single byte 0xFC and
// gives "s:fc".
std::string S(const std::string& utf8) { return "s:" + Hex(base::Utf8ToCp1252(utf8)); }

// Writes a field into the record buffer, which must already have its full length. Text longer than
// the field is cut at its end, shorter text is filled with blanks. With right set the blanks go in
// front, as numbers need: "0.00" in a field of 8 becomes four blanks and "0.00".
void SetField(DbfTable& t, int i, const std::string& text, bool right = false) {
  const FieldDesc& f = t.fields[static_cast<size_t>(i)];
  std::string v = text;
  if (right && v.size() < f.length) v.insert(0, f.length - v.size(), ' ');
  v.resize(f.length, ' ');
  std::copy(v.begin(), v.end(), t.record.begin() + f.offset);
}

class DbfInteropTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    AbortOff();
    // Skipping in SetUp keeps the test body from running, so a machine without the module reports
    // a skip and not a failure.
    if (!HaveDbfread()) GTEST_SKIP() << "python3-dbfread is not installed";
  }
};

// Creates a table, reopens it, appends four rows with memos and closes both files before dbfread
// loads them, so the comparison sees what reached the disk.
TEST_F(DbfInteropTest, DbfreadReadsWhatTheEngineWrites) {
  std::vector<FieldDesc> fields = {{"name", 'C', 20}, {"ort", 'C', 15}, {"plz", 'N', 5},
                                   {"betrag", 'N', 8, 2}, {"geb", 'D'}, {"aktiv", 'L'}, {"notiz", 'M'}};
  DbfTable t;
  CreateDbf(t, "export.dbf", 7, fields);
  ASSERT_EQ(DbErrorCode, 0) << base::Cp850ToUtf8(DbErrorText);
  t.fileName = "export.dbf";
  OpenDbf(t);
  ASSERT_EQ(DbErrorCode, 0);
  auto memo = OpenMemo(MemoFileName(t.fileName));
  ASSERT_TRUE(memo);

  std::string longText;  // wraps at 80 with soft line ends
  // In cp1252 this makes 10 words of 8 bytes and 20 of 9 with their blanks, 260 bytes without a
  // hard line end, so a width of 80 must wrap it.
  for (int i = 0; i < 30; ++i) longText += "Wörter" + std::to_string(i) + " ";
  longText += "\r\nzweiter Absatz äöüß";
  struct Row {
    const char* name;
    const char* ort;
    const char* plz;
    const char* betrag;
    const char* geb;
    const char* aktiv;
    std::string memo;
    bool deleted;
  } rows[] = {
      {"Müller", "Köln", "50667", "12.50", "19650412", "T", "Erste Zeile\r\nZweite Zeile", false},
      {"Straße & Söhne GmbH", "München", "80331", "-3.25", "        ", "F", longText, false},
      {"Ohne Notiz", "", "", "0.00", "20000229", "?", "", false},
      {"Gelöscht", "Ulm", "89073", "1.00", "19991231", "T", "weg", true},
  };
  for (const auto& r : rows) {
    t.record.assign(t.recordLength, ' ');
    // Byte 0 of a record is its deletion flag: a blank means live, '*' deleted. The dump numbers
    // live and deleted records separately, so the fourth row appears as "deleted 0".
    if (r.deleted) t.record[0] = '*';
    SetField(t, 0, base::Utf8ToCp1252(r.name));
    SetField(t, 1, base::Utf8ToCp1252(r.ort));
    SetField(t, 2, r.plz, true);
    SetField(t, 3, r.betrag, true);
    SetField(t, 4, r.geb);
    SetField(t, 5, r.aktiv);
    // The memo is written before its record, because the record has to carry the block number that
    // the write returns.
    int32_t block = WriteMemoTo(*memo, base::Utf8ToCp1252(r.memo).c_str(), 80);
    ASSERT_EQ(DbErrorCode, 0);
    SetField(t, 6, std::to_string(block), true);
    AppendDbfRecord(t);
  }
  CloseDbf(t);
  CloseMemo(memo);
  ASSERT_EQ(DbErrorCode, 0) << base::Cp850ToUtf8(DbErrorText);

  auto v = Dump("export.dbf");
  // Four rows of seven fields give 28 values. The size is checked first because v[...] inserts an
  // empty string for an unknown key.
  ASSERT_EQ(v.size(), 4u * 7) << "dbfread saw other records or fields";
  EXPECT_EQ(v["live 0 NAME"], S("Müller"));
  EXPECT_EQ(v["live 0 ORT"], S("Köln"));
  EXPECT_EQ(v["live 0 PLZ"], "int:50667");
  EXPECT_EQ(v["live 0 BETRAG"], "float:12.5");
  EXPECT_EQ(v["live 0 GEB"], "d:1965-04-12");
  EXPECT_EQ(v["live 0 AKTIV"], "bool:True");
  // The closing CR LF is not in the row's text; the memo writer adds it.
  EXPECT_EQ(v["live 0 NOTIZ"], S("Erste Zeile\r\nZweite Zeile\r\n"));
  EXPECT_EQ(v["live 1 NAME"], S("Straße & Söhne GmbH"));
  EXPECT_EQ(v["live 1 ORT"], S("München"));
  EXPECT_EQ(v["live 1 PLZ"], "int:80331");
  EXPECT_EQ(v["live 1 BETRAG"], "float:-3.25");
  EXPECT_EQ(v["live 1 GEB"], "None");
  EXPECT_EQ(v["live 1 AKTIV"], "bool:False");
  // The long memo carries soft line ends; without them it is the text as written.
  std::string stored = Unhex(v["live 1 NOTIZ"].substr(2));
  // Proves that wrapping took place; without a soft line end the removal below would have nothing
  // to test.
  EXPECT_NE(stored.find("\x8D\n"), std::string::npos);
  for (size_t at; (at = stored.find("\x8D\n")) != std::string::npos;) stored.erase(at, 2);
  EXPECT_EQ(stored, base::Utf8ToCp1252(longText) + "\r\n");
  EXPECT_EQ(v["live 2 NAME"], S("Ohne Notiz"));
  EXPECT_EQ(v["live 2 ORT"], S(""));
  // A blank number reads as None, while "0.00" below stays a real zero. The blank date above and
  // the '?' in the logical field also read as None.
  EXPECT_EQ(v["live 2 PLZ"], "None");
  EXPECT_EQ(v["live 2 BETRAG"], "float:0.0");
  EXPECT_EQ(v["live 2 GEB"], "d:2000-02-29");
  EXPECT_EQ(v["live 2 AKTIV"], "None");
  EXPECT_EQ(v["live 2 NOTIZ"], "None");  // block 0: no memo
  EXPECT_EQ(v["deleted 0 NAME"], S("Gelöscht"));
  EXPECT_EQ(v["deleted 0 NOTIZ"], S("weg\r\n"));
}

// A table with memo as another dBase III program writes it: texts end in two 0x1A, a record
// without memo has blanks in its memo field, the reserved header bytes are not zero.
const char* kForeignScript = R"(
import struct
fields = [(b'NAME', b'C', 12, 0), (b'NOTIZ', b'M', 10, 0), (b'BETRAG', b'N', 7, 2)]
recs = [(b'Anna', b'1', b'  12.50'), (b'B\xe4r', b'          ', b'   -1.5'), (b'Cleo', b'2', b'       ')]
memos = {1: b'Zeile eins\r\nZeile zwei mit \xfc\x8d\nweiter\r\n', 2: b'x' * 700}
hl = 32 * (len(fields) + 1) + 1
rl = 1 + sum(f[2] for f in fields)
head = struct.pack('<BBBBIHH', 0x83, 96, 7, 15, len(recs), hl, rl) + bytes(17) + b'\x57' + bytes(2)
for name, typ, length, dec in fields:
    head += name.ljust(11, b'\0') + typ + bytes(4) + bytes([length, dec]) + bytes(14)
head += b'\r'
body = b''
for name, memo, betrag in recs:
    body += b' ' + name.ljust(12) + memo.rjust(10) + betrag
open('FREMD.DBF', 'wb').write(head + body + b'\x1a')
dbt = bytearray(512)
for block in sorted(memos):
    while len(dbt) < block * 512:
        dbt += b'\0'
    dbt += memos[block] + b'\x1a\x1a'
struct.pack_into('<I', dbt, 0, (len(dbt) + 511) // 512)
open('FREMD.DBT', 'wb').write(bytes(dbt))
)";

// Reads the foreign table and its memos through the engine, appends one record with a memo, then
// lets dbfread check old and new records together.
TEST_F(DbfInteropTest, ATableFromAnotherProgramOpensAndTakesNewRecords) {
  int status = 0;
  std::string out = RunPython(kForeignScript, &status);
  ASSERT_EQ(status, 0) << out;

  DbfTable t;
  t.fileName = "fremd";  // found as FREMD.DBF
  OpenDbf(t);
  ASSERT_EQ(DbErrorCode, 0) << base::Cp850ToUtf8(DbErrorText);
  EXPECT_TRUE(t.hasMemo);
  // The script stores the date as the bytes 96, 7, 15; the engine shows it as month/day/year.
  EXPECT_EQ(t.lastUpdate, "07/15/96");
  ASSERT_EQ(t.fieldCount, 3);
  EXPECT_EQ(t.recordCount, 3);
  EXPECT_EQ(t.fields[2].decimals, 2);
  auto memo = OpenMemo(MemoFileName(t.fileName));
  ASSERT_TRUE(memo) << base::Cp850ToUtf8(DbErrorText);

  struct Want {
    const char* name;
    int32_t block;
    const char* betrag;
    std::string memo;
  } want[] = {{"Anna", 1, "  12.50", "Zeile eins\r\nZeile zwei mit \xfcweiter\r\n"},
              {"B\xe4r", 0, "   -1.5", ""},
              {"Cleo", 2, "       ", std::string(700, 'x')}};
  for (int32_t n = 1; n <= 3; ++n) {
    const Want& w = want[n - 1];
    GetDbfRecord(t, n);
    ASSERT_EQ(DbErrorCode, 0);
    std::string rec(t.record.begin(), t.record.end());
    // The flag takes byte 0, so NAME starts at 1, NOTIZ at 1 + 12 = 13 and BETRAG at 13 + 10 = 23.
    EXPECT_EQ(rec.substr(1, 12), std::string(w.name) + std::string(12 - std::strlen(w.name), ' ')) << n;
    EXPECT_EQ(rec.substr(23, 7), w.betrag) << n;
    // Blanks in the memo field read as 0.
    int32_t block = std::atoi(rec.substr(13, 10).c_str());
    EXPECT_EQ(block, w.block) << n;
    std::string buf(2000, '\0');
    // Block 0 counts as a successful read with empty text. The soft line end 0x8D 0x0A of the
    // first memo is dropped on reading, so "ü" and "weiter" join up.
    EXPECT_TRUE(ReadMemoFrom(*memo, block, buf.data(), 2000, 0, n)) << n;
    EXPECT_EQ(buf.substr(0, buf.find('\0')), w.memo) << n;
  }

  // Append a record with a memo; the other program's reader sees it, and the header bytes the
  // engine does not own are kept.
  t.record.assign(t.recordLength, ' ');
  SetField(t, 0, "Dora");
  int32_t block = WriteMemoTo(*memo, "neu \xe4", 80);
  EXPECT_EQ(block, 4);  // 512 + 1*512 + 702 bytes: the next boundary is block 4
  SetField(t, 1, std::to_string(block), true);
  SetField(t, 2, "3.00", true);
  AppendDbfRecord(t);
  CloseDbf(t);
  CloseMemo(memo);
  ASSERT_EQ(DbErrorCode, 0) << base::Cp850ToUtf8(DbErrorText);
  // The script packs 12 bytes and then 17 zeros, which puts its 0x57 at offset 29.
  EXPECT_EQ(ReadFileBytes("FREMD.DBF")[29], '\x57');

  auto v = Dump("FREMD.DBF");
  // dbfread returns the stored bytes, so the soft line end that ReadMemoFrom drops shows up here.
  // The foreign memos come back without an added line end, unlike the one the engine wrote.
  EXPECT_EQ(v["live 0 NOTIZ"], "s:" + Hex("Zeile eins\r\nZeile zwei mit \xfc\x8d\nweiter\r\n"));
  EXPECT_EQ(v["live 1 NOTIZ"], "None");
  EXPECT_EQ(v["live 2 NOTIZ"], "s:" + Hex(std::string(700, 'x')));
  EXPECT_EQ(v["live 3 NAME"], "s:" + Hex("Dora"));
  EXPECT_EQ(v["live 3 NOTIZ"], "s:" + Hex("neu \xe4\r\n"));
  EXPECT_EQ(v["live 3 BETRAG"], "float:3.0");
}

}  // namespace
