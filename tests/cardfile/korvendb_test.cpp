// The korvendb tool, run as a program on card files in a temporary directory.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <set>
#include <cstring>
#include <sstream>
#include <vector>

#include "cardfile/core/sample_data.h"
#include "cardfile/core/schema.h"
#include "cardfile/core/settings.h"
#include "base/charset.h"
#include "engine/dbf_table.h"
#include "engine/errors.h"
#include "engine/dates.h"
#include "engine/memo_file.h"
#include "base/os.h"
#include "engine/work_area.h"
#include "engine_test.h"

using namespace cardfile;

namespace {

// The exit code stays -1 when the program could not be started or did not end normally, so it
// matches no code the tests expect.
struct Result {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Wraps an argument in single quotes for the shell. A quote inside closes the string, adds an
// escaped quote and opens it again, so blanks, double quotes and dollar signs pass through
// unchanged.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs the tool through the shell in the current directory and collects what it prints. Standard
// output comes through the pipe; the error output goes to korvendb.err, which each run overwrites
// and which stays behind in the test directory.
Result Korvendb(const std::vector<std::string>& args) {
  // Keys follow the date format (birthday order, the German 0xE1): the card files here are German.
  std::string cmd = "COUNTRY=049 " + Quote(KORVENDB_PATH);
  for (const auto& a : args) cmd += " " + Quote(a);
  cmd += " 2>korvendb.err";
  Result r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  // pclose waits for the program to end, so korvendb.err is complete when it is read below.
  int status = pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = ReadFileBytes("korvendb.err");
  return r;
}

// A final newline adds no empty last line, and an empty text gives no lines, so the size is the
// number of cards in a dump.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Empty columns are kept, because the tests address columns by position: "a", two tabs and "b"
// give three columns.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> cols;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    // In the last column tab is npos; the length is then larger than what remains, and substr
    // stops at the end of the line.
    cols.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return cols;
}

// Appends one card straight through the table layer: texts given in UTF-8.
void AppendCard(engine::DbfTable& t, engine::MemoFile& memo, const std::vector<std::string>& texts,
                const std::string& memoText, bool deleted) {
  // A dBASE record is blank-padded text, with the deleted mark in its first byte: '*' for deleted,
  // a blank for live.
  t.record.assign(t.recordLength, ' ');
  t.record[0] = deleted ? '*' : ' ';
  for (size_t i = 0; i < texts.size(); ++i) {
    // Converted before copying, since the field holds one byte per character: "Schäfer-Öztürk
    // GmbH" is 22 bytes in UTF-8 but 19 as stored. The converted text must fit its field.
    std::string s = base::Utf8ToCp1252(texts[i]);
    std::copy(s.begin(), s.end(), t.record.begin() + t.fields[i].offset);
  }
  for (int n = 18; n <= 30; ++n) t.record[t.fields[n].offset] = 'F';
  // Numbers stand at the right of their ten places, so "0" is stored as nine blanks and the digit.
  auto putRight = [&](int field, const std::string& v) {
    std::copy(v.begin(), v.end(), t.record.begin() + t.fields[field].offset + 10 - v.size());
  };
  putRight(31, "0");
  // The memo is written first because the record stores its block number; 0 stands for no memo.
  int32_t block = memoText.empty() ? 0 : engine::WriteMemoTo(memo, base::Utf8ToCp1252(memoText).c_str(), 80);
  putRight(32, std::to_string(block));
  engine::AppendDbfRecord(t);
}

}  // namespace

class KorvendbTest : public EngineTest {};

TEST_F(KorvendbTest, CreateMakesTheFileSetAndInfoShowsTheSchema) {
  Result r = Korvendb({"create", "kartei.dbf"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Every companion in the letter case of the table's extension, and nothing beside them.
  auto fileSet = [](const std::string& stem) {
    // Compares names by prefix and takes everything that matches, so an unexpected extra companion
    // fails the test as well as a missing one.
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator("."))
      if (e.path().filename().string().rfind(stem, 0) == 0) names.insert(e.path().filename().string());
    return names;
  };
  EXPECT_EQ(fileSet("kartei."), (std::set<std::string>{"kartei.dbf", "kartei.dbt", "kartei.ord", "kartei.ort",
                                                        "kartei.idl", "kartei.i1", "kartei.ode", "kartei.orx"}));
  EXPECT_EQ(Korvendb({"check", "kartei.dbf"}).out, "OK (4 Indexdateien geprüft)\n");
  ASSERT_EQ(Korvendb({"create", "GROSS.DBF"}).exitCode, 0);
  EXPECT_EQ(fileSet("GROSS."), (std::set<std::string>{"GROSS.DBF", "GROSS.DBT", "GROSS.ORD", "GROSS.ORT",
                                                       "GROSS.IDL", "GROSS.I1", "GROSS.ODE", "GROSS.ORX"}));
  // One 512-byte header block and the closing end mark.
  EXPECT_EQ(ReadFileBytes("kartei.dbt").size(), 513u);
  EXPECT_TRUE(IsCardFile("kartei.dbf"));
  EXPECT_FALSE(IsCardFile("kartei.ord"));

  r = Korvendb({"info", "kartei.dbf"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto lines = Lines(r.out);
  // Six lines about the table come first, then one line per field, so field n, counted from 0, is
  // at lines[6 + n].
  ASSERT_EQ(lines.size(), 6u + 33u) << r.out;
  EXPECT_EQ(lines[1], "Version: 0x83");
  EXPECT_EQ(lines[2], "Datensätze: 0");
  // 32 bytes of fixed header, 33 fields of 32 bytes and one end byte: 32 + 1056 + 1 = 1089.
  EXPECT_EQ(lines[3], "Kopflänge: 1089");
  EXPECT_EQ(lines[4], "Satzlänge: 421");
  EXPECT_EQ(lines[5], "Felder: 33");
  EXPECT_EQ(lines[6], "FELD1\tC\t30\t0");
  EXPECT_EQ(lines[6 + 17], "DATUM\tD\t8\t0");
  EXPECT_EQ(lines[6 + 18], "ERINNERN\tL\t1\t0");
  EXPECT_EQ(lines[6 + 31], "PRIVAT\tN\t10\t0");
  EXPECT_EQ(lines[6 + 32], "MEMO\tM\t10\t0");

  r = Korvendb({"info", "kartei.ord"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Satzlänge: 103\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ORDNER\tC\t2\t0\n"), std::string::npos) << r.out;

  // A second create must not overwrite the card file.
  r = Korvendb({"create", "kartei.dbf"});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("existiert bereits"), std::string::npos) << r.err;
}

TEST_F(KorvendbTest, DumpShowsStoredTextsAndMemos) {
  ASSERT_TRUE(CreateCardTable("klein.dbf"));
  engine::AbortOff();
  engine::DbfTable t;
  t.fileName = "klein.dbf";
  engine::OpenDbf(t);
  ASSERT_EQ(engine::DbErrorCode, 0);
  auto memo = engine::OpenMemo("klein.dbt");
  ASSERT_TRUE(memo);
  AppendCard(t, *memo, {"Schäfer-Öztürk GmbH", "", "", "Hauptstraße 1"}, "Erste Zeile\r\nZweite\tZeile", false);
  AppendCard(t, *memo, {"Weg"}, "", true);
  // Both files must be closed before the tool runs, as it refuses a table that another process
  // holds open.
  engine::CloseMemo(memo);
  engine::CloseDbf(t);
  ASSERT_EQ(engine::DbErrorCode, 0);

  EXPECT_EQ(Korvendb({"check", "klein.dbf"}).exitCode, 0);
  Result r = Korvendb({"dump", "klein.dbf"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 2u) << r.out;
  auto cols = Split(lines[0]);
  // Record number and deleted mark come before the 33 fields, so field n of the table is cols[2 +
  // n].
  ASSERT_EQ(cols.size(), 2u + 33u);
  EXPECT_EQ(cols[0], "1");
  EXPECT_EQ(cols[1], " ");
  EXPECT_EQ(cols[2], "Schäfer-Öztürk GmbH");
  EXPECT_EQ(cols[3], "");
  EXPECT_EQ(cols[5], "Hauptstraße 1");
  EXPECT_EQ(cols[2 + 17], "");         // blank date
  EXPECT_EQ(cols[2 + 18], "F");
  EXPECT_EQ(cols[2 + 31], "         0");  // leading blanks of a number stay
  // The dump writes line breaks and tabs of a memo as backslash sequences, CR LF as a single \n. A
  // card therefore stays one line and its columns stay countable.
  EXPECT_EQ(cols[2 + 32], "Erste Zeile\\nZweite\\tZeile");
  auto second = Split(lines[1]);
  EXPECT_EQ(second[0], "2");
  EXPECT_EQ(second[1], "*");
  EXPECT_EQ(second[2], "Weg");
  EXPECT_EQ(second[2 + 32], "");
}

TEST_F(KorvendbTest, ErrorsPrintTheEngineMessageAndFail) {
  Result r = Korvendb({"info", "fehlt.dbf"});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("Fehler beim Öffnen von fehlt.dbf [OpenDbf]"), std::string::npos) << r.err;

  // Long enough to hold a table's fixed header, so it is the content that is refused and not the
  // length.
  WriteFileBytes("kaputt.dbf", std::string(100, '0'));
  r = Korvendb({"dump", "kaputt.dbf"});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("kaputt.dbf ist keine dBASE Datei."), std::string::npos) << r.err;

  r = Korvendb({"gibtsnicht"});
  // A call the tool does not understand ends with 2, which sets it apart from the 1 that a search
  // without hits returns.
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("Aufruf: korvendb"), std::string::npos);
}

TEST_F(KorvendbTest, DemoFileReadsBackInAForeignReader) {
  Result r = Korvendb({"demo", "demo"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(IsCardFile("demo/adressen.dbf"));
  for (const char* f : {"demo/adressen.dbt", "demo/adressen.ord", "demo/adressen.ort", "demo/adressen.idl",
                        "demo/adressen.i1", "demo/adressen.ode", "demo/adressen.orx"})
    EXPECT_TRUE(std::filesystem::exists(f)) << f;
  r = Korvendb({"check", "demo/adressen.dbf"});
  EXPECT_EQ(r.exitCode, 0) << r.err;

  // The generator gives the same cards again: find the first with a memo and an umlaut name.
  SampleCardGenerator gen(kDemoSeed);
  int memoRecord = 0;
  std::string memoText, name;
  for (int i = 1; i <= 300 && !memoRecord; ++i) {
    SampleCard c = gen.Next();
    // The CR LF in the memo decides the choice, so that line breaks are covered too; the loop
    // stops at the first such card.
    if (!c.memo.empty() && c.memo.find("\r\n") != std::string::npos) {
      memoRecord = i;
      memoText = base::Cp1252ToUtf8(c.memo);
      name = base::Cp1252ToUtf8(c.fields[9]);
    }
  }
  ASSERT_GT(memoRecord, 0);

  // The strict setting makes the reader fail on a byte that is not valid Windows-1252 instead of
  // replacing it. The output is the number of records, the name and then the raw memo.
  WriteFileBytes("read.py",
                 "import dbfread, sys\n"
                 "t = dbfread.DBF('demo/adressen.dbf', encoding='cp1252', char_decode_errors='strict')\n"
                 "rows = list(t)\n"
                 "r = rows[int(sys.argv[1]) - 1]\n"
                 "sys.stdout.buffer.write(('%d\\n%s\\n' % (len(rows), r['FELD10'])).encode('utf-8'))\n"
                 "sys.stdout.buffer.write(r['MEMO'].encode('utf-8'))\n");
  // Error output is joined to the pipe, so a Python failure shows up in the assertion's message.
  std::string cmd = "/usr/bin/python3 read.py " + std::to_string(memoRecord) + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_TRUE(p);
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ASSERT_EQ(pclose(p), 0) << out;
  // The stored memo ends with a CR LF of its own before the end mark, and the foreign reader
  // returns it with the text.
  EXPECT_EQ(out, "300\n" + name + "\n" + memoText + "\r\n");

  // The tool's own dump agrees on the count.
  r = Korvendb({"dump", "demo/adressen.dbf"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Lines(r.out).size(), 300u);
  // A second demo into the same directory leaves the file alone.
  r = Korvendb({"demo", "demo", "5"});
  EXPECT_NE(r.exitCode, 0);
}

// The manual page has an entry for every command the tool lists, and every command explains
// itself with --help (on stdout, exit 0), while a wrong call still fails with 2.
TEST_F(KorvendbTest, EveryCommandHasItsHelpAndItsEntryInTheManualPage) {
  const std::string page = ReadFileBytes(KORVEN_TEST_DATA "/../../docs/korvendb.1");
  ASSERT_FALSE(page.empty());
  const Result all = Korvendb({"--help"});
  EXPECT_EQ(all.exitCode, 0);
  int commands = 0;
  const std::string prefix = "  korvendb ";
  for (const std::string& line : Lines(all.out)) {
    // Only lines that begin with the prefix name a command; all other help text is skipped.
    if (line.rfind(prefix, 0) != 0) continue;
    const std::string name = line.substr(prefix.size(), line.find(' ', prefix.size()) - prefix.size());
    ++commands;
    // The blank after the name keeps a longer command that begins with the same letters from
    // counting as the entry.
    EXPECT_NE(page.find(".B korvendb " + name + " "), std::string::npos) << name << " missing in the manual page";
    const Result one = Korvendb({name, "--help"});
    EXPECT_EQ(one.exitCode, 0) << name;
    EXPECT_EQ(one.out.rfind("Aufruf: korvendb " + name + " ", 0), 0u) << one.out;
  }
  // Guards the loop itself: if the layout of the help changed and no line matched, the checks
  // above would pass without having run.
  EXPECT_GE(commands, 14);
  const Result wrong = Korvendb({"umbenennen", "x.dbf"});
  EXPECT_EQ(wrong.exitCode, 2);
  EXPECT_TRUE(wrong.out.empty());
  EXPECT_NE(wrong.err.find("Aufruf: korvendb"), std::string::npos);
}

TEST(SampleDataTest, DeterministicAndGerman) {
  // Two generators share a seed and must agree card by card; the third has another seed and must
  // differ in at least one name.
  SampleCardGenerator a(7), b(7), c(8);
  int umlauts = 0, firms = 0, birthdays = 0, memos = 0;
  bool differs = false;
  for (int i = 0; i < 300; ++i) {
    SampleCard x = a.Next(), y = b.Next(), z = c.Next();
    for (int f = 0; f < 17; ++f) {
      EXPECT_EQ(x.fields[f], y.fields[f]);
      // Texts are Windows-1252, so their size in bytes is the width they need in the table.
      EXPECT_LE(x.fields[f].size(), static_cast<size_t>(kCardFields[f].length)) << f << " " << x.fields[f];
    }
    EXPECT_EQ(x.memo, y.memo);
    if (x.fields[9] != z.fields[9]) differs = true;
    if (x.fields[9].find_first_of("\xE4\xF6\xFC\xC4\xD6\xDC\xDF") != std::string::npos) ++umlauts;
    if (x.geschaeft) ++firms;
    // A card without a birthday carries eight blanks, the stored form of an empty date, and not an
    // empty string.
    if (x.birthday != "        ") ++birthdays;
    if (!x.memo.empty()) ++memos;
  }
  EXPECT_TRUE(differs);
  EXPECT_GT(umlauts, 20);
  EXPECT_GT(firms, 30);
  EXPECT_GT(birthdays, 100);
  EXPECT_GT(memos, 20);
}

namespace {

// A small card file made through the work areas: three cards, memos on the first two.
void MakeSmallCardFile(const std::string& path) {
  // These engine settings are global and stay in force for the calling test, which relies on them
  // when it opens the file again.
  engine::AbortOff();
  engine::SetDateFormatCode(5);
  ASSERT_TRUE(CreateCardTable(path));
  ASSERT_TRUE(CreateFolderTable(BasePath(path) + ".ord"));
  engine::Select(1);
  // The name is quoted because Use takes a command text in which blanks and words such as ALIAS
  // have a meaning of their own.
  engine::Use(base::os::QuotedFileName(path), &CardImage, sizeof CardImage);
  struct Card { const char* firm; const char* name; const char* town; const char* memo; } cards[] = {
      {"Bäckerei Groß", "Müller", "München", "Brötchen\r\njeden Morgen"},
      {"", "Hans Meier", "Köln", "Hans"},
      {"Meier & Co", "Schulz", "Hamburg", ""},
      {"", "Mei-er", "Berlin", ""},  // deleted
  };
  for (const auto& c : cards) {
    engine::ClearRecord();
    CardImage.deleted = std::string(c.name) == "Mei-er";
    CardImage.Feld1 = base::Utf8ToCp1252(c.firm);
    CardImage.Feld10 = base::Utf8ToCp1252(c.name);
    CardImage.Feld6 = base::Utf8ToCp1252(c.town);
    CardImage.DATUM = "24.12.05";
    // The memo is written before Append, so that its block number is in the record when the record
    // is stored.
    CardImage.Memo = engine::WriteMemo(base::Utf8ToCp1252(c.memo).c_str(), 80);
    engine::Append();
  }
  // Closes the table so that the tool can open it, and the error code is checked only afterwards
  // to take in errors of the closing too.
  engine::Use("", nullptr, 0);
  ASSERT_EQ(engine::DbErrorCode, 0) << base::Cp850ToUtf8(engine::DbErrorText);
}

}  // namespace

TEST_F(KorvendbTest, SearchListsRecordAndField) {
  MakeSmallCardFile("s.dbf");
  EXPECT_EQ(Korvendb({"check", "s.dbf"}).exitCode, 0);
  Result r = Korvendb({"search", "s.dbf", "meier"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Each hit is record number, tab, field number. Case is ignored: record 2 matches in the name
  // and record 3 in the firm "Meier & Co". The deleted Mei-er is not listed.
  EXPECT_EQ(r.out, "2\t10\n3\t1\n");
  r = Korvendb({"search", "s.dbf", "Meier", "--field", "10"});
  EXPECT_EQ(r.out, "2\t10\n");
  r = Korvendb({"search", "s.dbf", "meier", "--field", "0"});  // field 0: every field
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "2\t10\n3\t1\n");
  r = Korvendb({"search", "s.dbf", "München"});  // Windows-1252 bytes compared as stored
  EXPECT_EQ(r.out, "1\t6\n");
  r = Korvendb({"search", "s.dbf", "Bremen"});
  // Finding nothing is told by exit code 1 and no output, in the manner of grep.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
}

TEST_F(KorvendbTest, PackDropsAbandonedMemoBlocks) {
  MakeSmallCardFile("p.dbf");
  // Rewrite the first memo: its old blocks stay in the file until packed.
  engine::Select(1);
  engine::Use("p.dbf", &CardImage, sizeof CardImage);
  engine::GO(1);
  // Too long for one 512-byte block, so the file grows by several blocks that the next memo then
  // leaves without an owner.
  std::string longText(1500, 'x');
  CardImage.Memo = engine::WriteMemo(longText.c_str(), 80);
  engine::Replace();
  CardImage.Memo = engine::WriteMemo("Neu", 80);
  engine::Replace();
  engine::Use("", nullptr, 0);
  ASSERT_EQ(engine::DbErrorCode, 0);
  const size_t before = ReadFileBytes("p.dbt").size();
  // Taken before packing, as the texts must come out of the packed file unchanged.
  const std::string dumpBefore = Korvendb({"dump", "p.dbf"}).out;

  // Builds all indexes first, so that the check after packing covers the full set: .idl, .i1 to
  // .i13, .ode and .orx make 16.
  ASSERT_EQ(Korvendb({"reindex", "p.dbf", "--all"}).exitCode, 0);
  Result r = Korvendb({"pack", "p.dbf"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Korvendb({"check", "p.dbf"}).out, "OK (16 Indexdateien geprüft)\n");
  EXPECT_LT(ReadFileBytes("p.dbt").size(), before);
  // Header block, "Neu" CR LF 1A padded to a block, "Hans" CR LF 1A, the closing 1A.
  EXPECT_EQ(ReadFileBytes("p.dbt").size(), 2u * 512 + 7 + 1);
  // Only the block numbers changed, and the dump shows texts, not numbers.
  EXPECT_EQ(Korvendb({"dump", "p.dbf"}).out, dumpBefore);
  EXPECT_NE(dumpBefore.find("\tNeu\n"), std::string::npos) << dumpBefore;
  // No temporary file may remain after a successful pack.
  EXPECT_FALSE(std::filesystem::exists("p.$$$"));
}

TEST_F(KorvendbTest, CopyMakesAnEqualTableWithMemos) {
  MakeSmallCardFile("c.dbf");
  // A birthday of the last century, stored straight into the second card.
  engine::Use("c.dbf", &CardImage, sizeof CardImage);
  // Poke takes the stored form with all four digits of the year, where CardImage.DATUM would take
  // a two-digit one. Field 18 counts from 1 and is column 2 + 17 of the dump.
  engine::Poke("19640206", 18, 2);
  engine::Use("", nullptr, 0);
  ASSERT_EQ(engine::DbErrorCode, 0) << base::Cp850ToUtf8(engine::DbErrorText);

  Result r = Korvendb({"copy", "c.dbf", "kopie.dbf"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(IsCardFile("kopie.dbf"));
  std::string dump = Korvendb({"dump", "kopie.dbf"}).out;
  // Comparing the dumps compares the memo texts as well, while the block numbers are free to
  // differ.
  EXPECT_EQ(dump, Korvendb({"dump", "c.dbf"}).out);
  auto lines = Lines(dump);
  // The deleted fourth card is copied along with the others.
  ASSERT_EQ(lines.size(), 4u) << dump;
  EXPECT_EQ(Split(lines[1])[2 + 17], "19640206");
  EXPECT_EQ(Split(lines[0])[2 + 17], "20051224");
  EXPECT_EQ(Korvendb({"check", "kopie.dbf"}).exitCode, 0);
  r = Korvendb({"copy", "c.dbf", "kopie.dbf"});
  EXPECT_NE(r.exitCode, 0);  // an existing target is not overwritten
}

// Writing the cards of the demo file back through the work area, with another field
// changed, must leave every birthday as stored, those of the 1900s included.
TEST_F(KorvendbTest, DemoBirthdaysSurviveAReplace) {
  engine::AbortOff();
  ASSERT_TRUE(WriteSampleCardFile("adressen.dbf", 300));
  const auto before = Lines(Korvendb({"dump", "adressen.dbf"}).out);
  ASSERT_EQ(before.size(), 300u);
  int oldBirthdays = 0;
  for (const auto& line : before)
    if (Split(line)[2 + 17].rfind("19", 0) == 0) ++oldBirthdays;
  // Without enough birthdays from the 1900s the comparison at the end would prove nothing.
  EXPECT_GT(oldBirthdays, 100);

  engine::SetDateFormatCode(5);
  // A birthday rebuilt from its two-digit year could land in the wrong century under this base.
  // Each Replace writes the whole card, so such a change would show in the comparison.
  engine::SetCenturyBase(2000);
  engine::Use("adressen.dbf", &CardImage, sizeof CardImage);
  for (int32_t r = 1; r <= 300; ++r) {
    engine::GO(r);
    CardImage.Feld11 = base::Utf8ToCp1252("geprüft");
    engine::Replace();
  }
  engine::Use("", nullptr, 0);
  ASSERT_EQ(engine::DbErrorCode, 0) << base::Cp850ToUtf8(engine::DbErrorText);

  const auto after = Lines(Korvendb({"dump", "adressen.dbf"}).out);
  ASSERT_EQ(after.size(), 300u);
  for (size_t i = 0; i < after.size(); ++i) {
    auto was = Split(before[i]), is = Split(after[i]);
    ASSERT_EQ(is.size(), was.size());
    EXPECT_EQ(is[2 + 10], "geprüft");
    // The one column that was meant to change is set back, and then the whole line can be compared
    // at once.
    is[2 + 10] = was[2 + 10];
    EXPECT_EQ(is, was) << "Karte " << i + 1;
  }
}

TEST_F(KorvendbTest, CheckReportsOkOrEveryIndexThatFails) {
  MakeSmallCardFile("k.dbf");
  ASSERT_EQ(Korvendb({"reindex", "k.dbf"}).exitCode, 0);
  Result r = Korvendb({"check", "k.dbf"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, 2), "OK");
  // Not an index at all, and .i3 is one that reindex without --all would not create by itself.
  // Because it exists, the check looks at it.
  WriteFileBytes("k.i3", std::string(64, 'x'));
  // The .idl as a build cut off leaves it: the count still carries its unfinished mark.
  std::string idl = ReadFileBytes("k.idl");
  // The record count lies in the four bytes from 13; all bits set marks an index whose build has
  // not finished.
  idl.replace(13, 4, std::string(4, '\xFF'));
  WriteFileBytes("k.idl", idl);
  r = Korvendb({"check", "k.dbf"});
  EXPECT_EQ(r.exitCode, 1);
  // Both failures are listed in one run, so the check goes on after the first bad index.
  EXPECT_EQ(r.err,
            "korvendb: k.idl: unvollständig, wird beim nächsten Öffnen neu erstellt; oder korvendb reindex\n"
            "korvendb: k.i3: falsche Versionskennung\n");
  EXPECT_EQ(Korvendb({"reindex", "k.dbf"}).exitCode, 0);
  EXPECT_EQ(Korvendb({"check", "k.dbf"}).exitCode, 0);
}

namespace {
// Record numbers and the name column of a dump.
std::vector<std::string> NumbersAndNames(const std::string& dump) {
  // Number, mark and name are joined without a separator: a live card gives "1 Müller", a deleted
  // one "4*Mei-er".
  std::vector<std::string> out;
  for (const auto& line : Lines(dump)) {
    auto cols = Split(line);
    out.push_back(cols[0] + cols[1] + cols[2 + 9]);
  }
  return out;
}
}  // namespace

TEST_F(KorvendbTest, ReindexDumpInOrderAndFind) {
  MakeSmallCardFile("o.dbf");
  // Nothing has built .i10 yet, and dump reports the missing file instead of creating it.
  Result r = Korvendb({"dump", "o.dbf", "--order", "11"});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("Indexdatei fehlt: o.i10"), std::string::npos) << r.err;

  // Without --all: .idl, the folder indexes and what a card file without settings keeps
  // switched on, .i1.
  r = Korvendb({"reindex", "o.dbf"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "Neu erstellt: o.idl o.i1 o.ode o.orx\n");
  r = Korvendb({"reindex", "o.dbf", "--all"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (int n = 1; n <= 13; ++n) EXPECT_TRUE(std::filesystem::exists("o.i" + std::to_string(n))) << n;
  EXPECT_EQ(Korvendb({"check", "o.dbf"}).out, "OK (16 Indexdateien geprüft)\n");

  // Order 11 is .i10, the name: deleted records are listed too, equal keys by record number.
  r = Korvendb({"dump", "o.dbf", "--order", "11"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The folded names are HANSMEIER, MEIER, MUELLER and SCHULZ, which gives this order.
  EXPECT_EQ(NumbersAndNames(r.out), (std::vector<std::string>{"2 Hans Meier", "4*Mei-er", "1 Müller", "3 Schulz"}));
  // Order 1 is .idl: deleted first.
  r = Korvendb({"dump", "o.dbf", "--order", "1"});
  // The .idl key begins with 0 for deleted and 1 for live cards, and the record number decides
  // within each group.
  EXPECT_EQ(NumbersAndNames(r.out), (std::vector<std::string>{"4*Mei-er", "1 Müller", "2 Hans Meier", "3 Schulz"}));

  // find folds the text and leaves deleted records out.
  r = Korvendb({"find", "o.dbf", "--order", "11", "mei-"});
  EXPECT_EQ(r.exitCode, 1);  // "Hans Meier" folds to HANSMEIER, the deleted Mei-er is left out
  // The text folds to MUE and is compared with the start of the key MUELLER, so an incomplete name
  // is enough.
  r = Korvendb({"find", "o.dbf", "--order", "11", "MÜ"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(NumbersAndNames(r.out), (std::vector<std::string>{"1 Müller"}));
  // Order 2 is the firm. "Bäckerei g" folds to BAECKEREIG, which the key of "Bäckerei Groß" begins
  // with.
  r = Korvendb({"find", "o.dbf", "--order", "2", "Bäckerei g"});
  EXPECT_EQ(NumbersAndNames(r.out), (std::vector<std::string>{"1 Müller"}));
  // All cards have the birthday 24.12.05 with the key 122405, so the three live ones come in
  // record order.
  r = Korvendb({"find", "o.dbf", "--order", "14", "1224"});  // birthday order: month, day
  EXPECT_EQ(NumbersAndNames(r.out), (std::vector<std::string>{"1 Müller", "2 Hans Meier", "3 Schulz"}));
  // A text that folds to nothing finds nothing (the index search's rule), not every card.
  for (const char* nothing : {"-", " ", "."}) {
    r = Korvendb({"find", "o.dbf", "--order", "11", nothing});
    EXPECT_EQ(r.exitCode, 1) << nothing;
    EXPECT_EQ(r.out, "") << nothing;
  }

  // A damaged index is rebuilt; a missing .i3 stays missing without --all.
  WriteFileBytes("o.idl", "kaputt");
  std::filesystem::remove("o.i3");
  r = Korvendb({"check", "o.dbf"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("o.idl: kürzer als der Dateikopf"), std::string::npos) << r.err;
  r = Korvendb({"reindex", "o.dbf"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_FALSE(std::filesystem::exists("o.i3"));
  EXPECT_EQ(Korvendb({"check", "o.dbf"}).exitCode, 0);

  // A card table without folder table is accepted; its folder indexes are left out.
  for (const char* f : {"o.ord", "o.ort", "o.ode", "o.orx"}) std::filesystem::remove(f);
  r = Korvendb({"reindex", "o.dbf"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.find(".orx"), std::string::npos) << r.out;
  EXPECT_FALSE(std::filesystem::exists("o.orx"));
  EXPECT_EQ(Korvendb({"check", "o.dbf"}).exitCode, 0);

  // The memo file beside the table is no card table, and reindex must refuse it.
  r = Korvendb({"reindex", "o.dbt"});
  EXPECT_NE(r.exitCode, 0);
}

// Folders with blanks, quotes and the engine's own keywords in their names work like any other.
TEST_F(KorvendbTest, PathsWithBlanksAndQuotesWork) {
  // The name holds a double quote, two blanks in a row and words the engine reads as options, so a
  // path that is split or cut at any of them fails here.
  const std::string dir = "Meine \"Adressen\"  ALIAS x EXCLUSIVE";
  std::filesystem::create_directory(dir);
  const std::string path = dir + "/mit leer.dbf";
  Result r = Korvendb({"create", dir + "/neu und leer.dbf"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(dir + "/neu und leer.orx"));
  MakeSmallCardFile(path);
  ASSERT_EQ(Korvendb({"reindex", path, "--all"}).exitCode, 0);
  EXPECT_EQ(Korvendb({"check", path}).out, "OK (16 Indexdateien geprüft)\n");
  r = Korvendb({"find", path, "--order", "11", "MÜ"});
  // Goes through the index with the same path, as dump and check alone would not show that an
  // order can be opened there.
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(NumbersAndNames(r.out), (std::vector<std::string>{"1 Müller"}));
  EXPECT_EQ(Korvendb({"search", path, "Hamburg"}).out, "3\t6\n");
  ASSERT_EQ(Korvendb({"pack", path}).exitCode, 0);
  r = Korvendb({"copy", path, dir + "/die Kopie.dbf"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Korvendb({"dump", dir + "/die Kopie.dbf"}).out, Korvendb({"dump", path}).out);
  EXPECT_TRUE(std::filesystem::exists(dir + "/die Kopie.dbt"));
}

// reindex without --all builds what the settings switch on, not only what exists.
TEST_F(KorvendbTest, ReindexBuildsTheSwitchedOnIndexes) {
  MakeSmallCardFile("w.dbf");
  CardFileSettings settings = MakeDefaultSettings(640);
  // All switches start at 0, so the default for .i1 cannot blur which setting caused which file.
  settings.indexSwitches.fill(0);
  // Switch n, counted from 0, belongs to index file .i(n + 1).
  settings.indexSwitches[4] = 1;   // .i5
  settings.indexSwitches[12] = 1;  // .i13
  ASSERT_TRUE(WriteSettings("w.dcf", settings));
  WriteFileBytes("w.i7", "alt");  // switched off but present: rebuilt as well
  Result r = Korvendb({"reindex", "w.dbf"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "Neu erstellt: w.idl w.i5 w.i7 w.i13 w.ode w.orx\n");
  EXPECT_FALSE(std::filesystem::exists("w.i1")) << "the settings switch .i1 off";
  // Two switched on, one rebuilt because it was there, plus .idl, .ode and .orx, which are built
  // whatever the switches say: 6.
  EXPECT_EQ(Korvendb({"check", "w.dbf"}).out, "OK (6 Indexdateien geprüft)\n");
}

namespace {
// Changes one node of an index file: field 0 record, 2 right, 3 left, 4 parent.
void SetNodeField(const std::string& file, int node, int field, int32_t value) {
  std::string bytes = ReadFileBytes(file);
  // Byte 10 of the header is the key length. A node is 21 bytes longer, and its four-byte numbers
  // lie in a row from its start, so field f is at 4 * f.
  const size_t nodeSize = static_cast<uint8_t>(bytes[10]) + 21;
  for (int i = 0; i < 4; ++i) bytes[node * nodeSize + 4 * field + i] = static_cast<char>(uint32_t(value) >> (8 * i));
  WriteFileBytes(file, bytes);
}
int32_t NodeField(const std::string& file, int node, int field) {
  std::string bytes = ReadFileBytes(file);
  const size_t nodeSize = static_cast<uint8_t>(bytes[10]) + 21;
  int32_t v = 0;
  // Copies the bytes as they are, which gives the right number on a machine that stores the low
  // byte first.
  std::memcpy(&v, bytes.data() + node * nodeSize + 4 * field, 4);
  return v;
}
}  // namespace

TEST_F(KorvendbTest, DamagedIndexesEndWalksWithTheDamageMessageNeverASignal) {
  engine::AbortOff();
  ASSERT_TRUE(WriteSampleCardFile("a.dbf", 7));
  ASSERT_EQ(Korvendb({"reindex", "a.dbf", "--all"}).exitCode, 0);
  // Each case starts from this intact copy, so damage does not add up from one case to the next.
  const std::string sound = ReadFileBytes("a.i10");
  // The balanced tree of seven keys: root 1 with children 2 and 3, leaves 4-7.
  struct Case {
    const char* what;
    int node, field;
    int32_t value;
  } cases[] = {
      {"record beyond the table", 5, 0, 99},  {"right child links to itself", 2, 2, 2},
      {"left child links to itself", 3, 3, 3}, {"leaf links back to its parent", 6, 2, 3},
      {"link past the end", 2, 2, 1000},      {"swapped children", 1, 2, 2},
  };
  for (const Case& c : cases) {
    WriteFileBytes("a.i10", sound);
    if (std::string(c.what) == "swapped children") {
      // The old right child is read and stored on the left before the right link is overwritten
      // with 2; the other way round, node 3 would be lost. Both links are valid afterwards and
      // only the order of the keys is wrong.
      SetNodeField("a.i10", 1, 3, NodeField("a.i10", 1, 2));
      SetNodeField("a.i10", 1, 2, 2);
    } else {
      SetNodeField("a.i10", c.node, c.field, c.value);
    }
    // One command walks the whole order and the other searches down from the root, so both ways
    // through the tree meet the damage.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"dump", "a.dbf", "--order", "11"},
                                                  std::vector<std::string>{"find", "a.dbf", "--order", "11", "s"}}) {
      Result r = Korvendb(args);
      // Code 1 is an error the tool reported itself. A crash or an endless walk cut short by a
      // signal would give another value.
      EXPECT_EQ(r.exitCode, 1) << c.what << " " << args[0] << ": " << r.err;
      // Which of the two messages comes depends on where the walk notices the damage, so either
      // one is accepted.
      const bool damage = r.err.find("Beschädigte Indexdatei") != std::string::npos ||
                          r.err.find("Ungültige Knotennummer (0)") != std::string::npos;
      EXPECT_TRUE(damage) << c.what << " " << args[0] << ": " << r.err;
      EXPECT_NE(r.err.find("Fehler 2"), std::string::npos) << r.err;  // 222 or 254, with the code's text
    }
  }
}

TEST_F(KorvendbTest, AnIndexLeftUnfinishedIsRebuiltWithTheNotice) {
  engine::AbortOff();
  ASSERT_TRUE(WriteSampleCardFile("a.dbf", 7));
  ASSERT_EQ(Korvendb({"reindex", "a.dbf", "--all"}).exitCode, 0);
  // Output from the intact index, to compare with what the rebuilt one gives.
  const std::string dump = Korvendb({"dump", "a.dbf", "--order", "11"}).out;
  std::string bytes = ReadFileBytes("a.i10");
  for (int i = 13; i < 17; ++i) bytes[i] = '\xFF';  // the count a build or an open index has meanwhile
  WriteFileBytes("a.i10", bytes);
  // The dump itself repairs the index before it walks it. The notice goes to the error output, so
  // the list on standard output stays usable.
  Result r = Korvendb({"dump", "a.dbf", "--order", "11"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, dump);
  EXPECT_NE(r.err.find("Indexdatei wird neu erstellt. Dateiname: "), std::string::npos) << r.err;
  EXPECT_EQ(Korvendb({"check", "a.dbf"}).exitCode, 0);
}

TEST_F(KorvendbTest, ACardFileAnotherProcessHoldsIsSaidToBeInUse) {
  engine::AbortOff();
  ASSERT_TRUE(WriteSampleCardFile("a.dbf", 7));
  ASSERT_EQ(Korvendb({"reindex", "a.dbf", "--all"}).exitCode, 0);
  // Opening the table in this process is enough to keep the tool out, so no second helper program
  // is needed.
  engine::DbfTable held;
  held.fileName = "a.dbf";
  engine::OpenDbf(held);  // this test process holds it now
  ASSERT_EQ(engine::DbErrorCode, 0);
  // Reading commands are in the list too: each must give up with the same single line, whether it
  // would go through an index or not.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"dump", "a.dbf", "--order", "11"}, std::vector<std::string>{"reindex", "a.dbf"},
        std::vector<std::string>{"find", "a.dbf", "--order", "11", "s"}, std::vector<std::string>{"dump", "a.dbf"},
        std::vector<std::string>{"check", "a.dbf"}}) {
    Result r = Korvendb(args);
    EXPECT_EQ(r.exitCode, 1) << args[0];
    EXPECT_EQ(r.err, "korvendb: a.dbf wird von einem anderen Programm benutzt (Fehler 5)\n") << args[0];
  }
  // The table stays open over all runs and is released only here.
  engine::CloseDbf(held);
}

// A card file on a read-only file system (a bind mount of its own, where the machine lets a test
// make one; root's chmod would stop nothing): every command that only reads works, and those
// that write say why they cannot.
TEST_F(KorvendbTest, ACardFileTheUserMayOnlyReadIsReadAndWritesSayWhy) {
  // Tries out whether a user namespace with mounts is allowed at all, and skips the test where it
  // is not.
  if (std::system("unshare -rm true 2>/dev/null") != 0) GTEST_SKIP() << "unshare geht hier nicht";
  std::filesystem::create_directories("quelle");
  std::filesystem::create_directories("nur");
  ASSERT_EQ(Korvendb({"demo", "quelle", "40"}).exitCode, 0);
  const std::string dump = Korvendb({"dump", "quelle/adressen.dbf"}).out;
  ASSERT_FALSE(dump.empty());
  struct Case {
    // Goes into the shell script without quoting, so it must hold no blanks inside an argument.
    // The cases run one after another in the same directory: the export writes the aus.csv that
    // the import names later.
    std::string args;
    int exitCode;
    std::string errHas;
  } cases[] = {
      {"dump nur/adressen.dbf", 0, ""},
      {"dump nur/adressen.dbf --order 2", 0, ""},
      {"find nur/adressen.dbf --order 2 m", 0, ""},
      {"info nur/adressen.dbf", 0, ""},
      {"check nur/adressen.dbf", 0, ""},
      {"search nur/adressen.dbf Berlin", 0, ""},
      {"export nur/adressen.dbf aus.csv", 0, ""},
      {"copy nur/adressen.dbf kopie.dbf", 0, ""},
      {"duplicates nur/adressen.dbf", 0, ""},
      {"birthdays nur/adressen.dbf --days 366", 0, ""},
      {"import nur/adressen.dbf aus.csv", 1, "nur/adressen.dbf ist schreibgeschützt (Fehler 19)"},
      {"reindex nur/adressen.dbf", 1, "nur/adressen.dbf ist schreibgeschützt (Fehler 19)"},
      {"pack nur/adressen.dbf", 1, "nur/adressen.dbf ist schreibgeschützt (Fehler 19)"},
  };
  // The second mount call makes the bind mount read-only, while "quelle" itself stays writable.
  // The mount exists only inside the namespace and vanishes with it.
  std::string script = "mount --bind quelle nur && mount -o remount,bind,ro nur";
  for (const Case& c : cases)
    script += std::string(" && { COUNTRY=049 '") + KORVENDB_PATH + "' " + c.args + " >out.txt 2>err.txt; echo \\$? >code.txt; cat code.txt out.txt err.txt; echo =====; }";
  // The script stands in double quotes for the outer shell. That is why the dollar sign of the
  // exit code is escaped above: it must be filled in by the inner shell, after each run.
  FILE* p = popen(("unshare -rm sh -c \"" + script + "\"").c_str(), "r");
  ASSERT_TRUE(p);
  std::string all;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) all.append(buf, n);
  pclose(p);
  std::vector<std::string> runs;
  // Each run ends with a separator line of six bytes, newline included; the text between two of
  // them is exit code, output and error output in that order.
  for (size_t start = 0, end; (end = all.find("=====\n", start)) != std::string::npos; start = end + 6)
    runs.push_back(all.substr(start, end - start));
  // If the mount fails, the chain of commands stops and no run is found, so the whole output is
  // shown.
  ASSERT_EQ(runs.size(), std::size(cases)) << all;
  for (size_t i = 0; i < runs.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(runs[i].substr(0, runs[i].find('\n')), std::to_string(c.exitCode)) << c.args << ": " << runs[i];
    if (!c.errHas.empty()) EXPECT_NE(runs[i].find(c.errHas), std::string::npos) << c.args << ": " << runs[i];
  }
  // Skips the "0" and its newline. As the error output follows in the same text, equality also
  // shows that nothing was reported.
  EXPECT_EQ(runs[0].substr(2), dump);  // the same cards as from the writable original
  EXPECT_EQ(Korvendb({"dump", "kopie.dbf"}).out.size(), dump.size());
}

// --dates shows each date as the country writes it, with its four-digit year; every other
// column stays as dump prints it.
TEST_F(KorvendbTest, DumpWithDatesShowsThemAsTheCountryWritesThem) {
  ASSERT_EQ(Korvendb({"demo", "d", "30"}).exitCode, 0);
  const std::vector<std::string> stored = Lines(Korvendb({"dump", "d/adressen.dbf"}).out);
  const std::vector<std::string> shown = Lines(Korvendb({"dump", "d/adressen.dbf", "--dates"}).out);
  ASSERT_EQ(stored.size(), shown.size());
  int dates = 0;
  for (size_t r = 0; r < stored.size(); ++r) {
    std::vector<std::string> a = Split(stored[r]), b = Split(shown[r]);
    ASSERT_EQ(a.size(), b.size());
    for (size_t c = 0; c < a.size(); ++c) {
      // Only a filled date is rewritten, 19640206 to 06.02.1964. An empty one goes to the other
      // branch and must stay empty.
      if (c == 19 && a[c].size() == 8) {  // DATUM: record number, flag, 17 texts before it
        EXPECT_EQ(b[c], a[c].substr(6, 2) + "." + a[c].substr(4, 2) + "." + a[c].substr(0, 4));
        ++dates;
      } else {
        EXPECT_EQ(b[c], a[c]) << "row " << r << " column " << c;
      }
    }
  }
  // Makes sure that the branch for dates was really taken for some of the cards.
  EXPECT_GT(dates, 5);
}

TEST_F(KorvendbTest, CreateOnADirectoryLeavesNoFileBehind) {
  // A directory takes the name of the table, so creating the file must fail even though the name
  // looks valid.
  std::filesystem::create_directory("ordner.dbf");
  Result r = Korvendb({"create", "ordner.dbf"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("Fehler"), std::string::npos) << r.err;
  // Looks at everything in the directory: no companion file may remain after the failure. The only
  // other entry allowed is the error output that the helper Korvendb writes.
  for (const auto& e : std::filesystem::directory_iterator("."))
    EXPECT_TRUE(e.path().filename() == "ordner.dbf" || e.path().filename() == "korvendb.err") << e.path();
}
