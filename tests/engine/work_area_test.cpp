#include "engine/work_area.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "base/charset.h"
#include "engine/index_file.h"
#include "engine/memo_file.h"
#include "base/os.h"
#include "work_area_fixture.h"

using namespace engine;

namespace {
std::string Msg() { return base::Cp850ToUtf8(DbErrorText); }
}  // namespace

// ---- opening ----

TEST_F(WorkAreaTest, ImageSizeFollowsTheFieldsAndAMismatchIsRefused) {
  Create("mix.dbf", {F("C", 'C', 10), F("D", 'D'), F("L", 'L'), F("M", 'M'), F("N", 'N', 5), F("R", 'N', 8, 2)});
  std::vector<uint8_t> image(38);
  Use("mix", image.data(), 38);
  ASSERT_EQ(DbErrorCode, 0) << Msg();
  EXPECT_EQ(CurrentWorkArea()->imageSize, 38);
  EXPECT_EQ(FieldAddress(0), image.data());
  // Offsets inside the image: C at 1 (11 bytes), D at 12, L at 23, M at 24, N at 28, R at 32.
  EXPECT_EQ(FieldAddress(2) - image.data(), 12);
  EXPECT_EQ(FieldAddress(6) - image.data(), 32);

  Use("mix", image.data(), 37);
  EXPECT_EQ(DbErrorCode, 216);
  EXPECT_EQ(Msg(), "Ungleiche Puffer- und Datensatzgröße der Datenbank: " + dir_.file("mix.dbf") +
                       " [USE]\n\rRecord Size=38, Buffer Size=37");
  EXPECT_EQ(CurrentWorkArea(), nullptr);  // the area stays empty

  Use("mix", nullptr, 38);
  EXPECT_EQ(DbErrorCode, 220);
  EXPECT_EQ(Msg(), "Puffer ist NIL oder Größe ist Null beim Öffnen von MIX  [USE]");
}

TEST_F(WorkAreaTest, CommandIsNormalisedAliasesAreUnique) {
  Create("Adressen.dbf", {F("NAME", 'C', 10)});
  Use("   adressen   exclusive ", nullptr, 0);
  ASSERT_EQ(DbErrorCode, 0) << Msg();
  EXPECT_EQ(Alias(), "ADRESSEN");
  EXPECT_EQ(TableName(), dir_.file("Adressen.dbf"));  // the name on disk, case kept

  // A second area may hold the same table, under another alias.
  Select(2);
  Use("adressen.DBF", nullptr, 0);
  EXPECT_EQ(DbErrorCode, 220);
  EXPECT_EQ(Msg(), "Alias Name \"ADRESSEN\" bereits benützt. [USE]");
  Use("adressen  alias  zweitekopieXYZ", nullptr, 0);
  ASSERT_EQ(DbErrorCode, 0) << Msg();
  EXPECT_EQ(Alias(), "ZWEITEKOPI");

  Set_Alias_To("adressen  ");
  EXPECT_EQ(DbErrorCode, 220);
  EXPECT_EQ(Msg(), "Alias Name \"ADRESSEN\" bereits benützt. [Set_Alias_To]");
  Set_Alias_To("kopie");
  EXPECT_EQ(Alias(), "KOPIE");

  Use("", nullptr, 0);  // an empty command only closes
  EXPECT_EQ(CurrentWorkArea(), nullptr);
  Select(1);
  EXPECT_EQ(Alias(), "ADRESSEN");
}

TEST_F(WorkAreaTest, SelectRulesAndTheNoTableMessage) {
  Names("t.dbf", {});
  for (int i = 2; i <= 33; ++i) {
    Select(i);
    Use("t ALIAS A" + std::to_string(i), nullptr, 0);
    ASSERT_EQ(DbErrorCode, 0) << Msg();
  }
  Select(0);
  EXPECT_EQ(DbErrorCode, 220);
  EXPECT_EQ(Msg(), "Kein Arbeitsbereich frei [Select(0)]");
  Select(34);
  EXPECT_EQ(Msg(), "Ungültiger Arbeitsbereich = [Select(34)]");

  Select(7);
  Use("", nullptr, 0);
  Select(0);
  EXPECT_EQ(CurrentArea(), 7);
  DbErrorCode = 0;
  GoTop();
  EXPECT_EQ(DbErrorCode, 215);
  EXPECT_EQ(Msg(), "Keine Datenbank (bzw.kein Arbeitsbereich) geöffnet. [GoTop]  WorkArea = 7");
  EXPECT_TRUE(RLock());
  EXPECT_EQ(Msg(), "Keine Datenbank (bzw.kein Arbeitsbereich) geöffnet. [RLock]  WorkArea = 7");
  EXPECT_EQ(RecNo(), 0);
  EXPECT_EQ(Msg(), "Keine Datenbank (bzw.kein Arbeitsbereich) geöffnet. [RecNo]  WorkArea = 7");

  CloseDatabases();
  EXPECT_EQ(CurrentArea(), 1);
  for (int i = 1; i <= kWorkAreas; ++i) EXPECT_EQ(GetWorkArea(i), nullptr) << i;
}

TEST_F(WorkAreaTest, MissingTableLeavesTheAreaEmpty) {
  Use("fehlt", nullptr, 0);
  EXPECT_EQ(DbErrorCode, 2);
  EXPECT_EQ(Msg(), "Fehler beim Öffnen von " + dir_.file("fehlt.DBF") + " [OpenDbf]");
  EXPECT_EQ(CurrentWorkArea(), nullptr);
}

TEST_F(WorkAreaTest, TableOpenInAnotherProcessGivesCode5) {
  Names("geteilt.dbf", {"a"});
  ASSERT_NE(CurrentWorkArea(), nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    ResetEngine();
    AbortOff();
    Use("geteilt", nullptr, 0);
    _exit(DbErrorCode == 5 && CurrentWorkArea() == nullptr ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// ---- navigation ----

TEST_F(WorkAreaTest, EmptyTableFlags) {
  Names("leer.dbf", {});
  EXPECT_EQ(RecNo(), 0);
  EXPECT_TRUE(dEOF());
  EXPECT_TRUE(dBOF());
  EXPECT_EQ(GetC(1), "");
  EXPECT_EQ(FieldAddress(1)[0], 10);  // cleared: full length of blanks
  SKIP(1);
  EXPECT_EQ(DbErrorCode, 212);
  EXPECT_EQ(Msg(), "Datenbank \"" + dir_.file("leer.dbf") + "\" ist leer. [SKIP]");
  GO(1);
  EXPECT_EQ(DbErrorCode, 212);
  EXPECT_EQ(Msg(), "Ungültige Datensatznr. = 1 Datenbank \"" + dir_.file("leer.dbf") + "\" [GO]");
  DbErrorCode = 0;
  GoTop();  // nothing happens
  EXPECT_EQ(DbErrorCode, 0);
  EXPECT_EQ(RecNo(), 0);
}

TEST_F(WorkAreaTest, SkipAtBothEnds) {
  Names("t.dbf", {"eins", "zwei", "drei"});
  GoBottom();
  EXPECT_EQ(RecNo(), 3);
  SKIP(1);
  EXPECT_EQ(RecNo(), 4);
  EXPECT_TRUE(dEOF());
  EXPECT_EQ(GetC(1), "");
  SKIP(1);
  EXPECT_EQ(DbErrorCode, 212);
  EXPECT_EQ(Msg(), "Datenbank \"" + dir_.file("t.dbf") + "\" ist jenseits vom EOF. [SKIP]");
  SKIP(-1);  // from end of file back onto the last record
  EXPECT_EQ(RecNo(), 3);
  EXPECT_EQ(GetC(1), "drei");
  EXPECT_FALSE(dEOF());

  GoTop();
  SKIP(-1);
  EXPECT_EQ(RecNo(), 1);
  EXPECT_TRUE(dBOF());
  EXPECT_EQ(GetC(1), "eins");
  SKIP(-1);  // at the beginning nothing happens
  EXPECT_EQ(RecNo(), 1);

  SKIP(2);
  EXPECT_EQ(GetC(1), "drei");
  SKIP(-5);
  EXPECT_EQ(RecNo(), 1);
  EXPECT_TRUE(dBOF());
  SKIP(5);
  EXPECT_TRUE(dEOF());

  GO(2);
  SetC(1, "geändert");
  SKIP(0);  // re-reads the record: the image change is gone
  EXPECT_EQ(GetC(1), "zwei");
  GO(9);
  EXPECT_EQ(DbErrorCode, 212);
  EXPECT_EQ(Msg(), "Ungültige Datensatznr. = 9 Datenbank \"" + dir_.file("t.dbf") + "\" [GO]");
  EXPECT_EQ(RecNo(), 4);
  EXPECT_TRUE(dEOF());
}

TEST_F(WorkAreaTest, HideDeletedFiltersNavigationButNotGo) {
  Names("t.dbf", {"*a", "*b", "c", "*d", "e", "*f"});
  SetHideDeleted(true);
  GoTop();
  EXPECT_EQ(RecNo(), 3);
  SKIP(1);
  EXPECT_EQ(RecNo(), 5);
  SKIP(1);
  EXPECT_TRUE(dEOF());
  EXPECT_EQ(RecNo(), 7);
  GoBottom();
  EXPECT_EQ(RecNo(), 5);
  SKIP(-1);
  EXPECT_EQ(RecNo(), 3);
  SKIP(-1);  // nothing visible before record 3: the first visible record stays
  EXPECT_EQ(RecNo(), 3);
  EXPECT_TRUE(dBOF());
  GO(1);
  EXPECT_EQ(RecNo(), 1);
  EXPECT_EQ(*FieldAddress(0), 1);
  SetHideDeleted(false);
  GoTop();
  EXPECT_EQ(RecNo(), 1);

  Use("", nullptr, 0);
  Names("alle.dbf", {"*a", "*b"});
  SetHideDeleted(true);
  GoTop();
  EXPECT_TRUE(dEOF());
  EXPECT_EQ(RecNo(), 3);
  GoBottom();
  EXPECT_TRUE(dEOF());
}

// ---- writing ----

TEST_F(WorkAreaTest, AppendAndReplaceWriteTheImage) {
  Names("t.dbf", {"eins", "zwei"});
  EXPECT_EQ(RecNo(), 2);
  EXPECT_EQ(RecCount(), 2);
  GO(1);
  SetC(1, "EINS!");
  Replace();
  ASSERT_EQ(DbErrorCode, 0) << Msg();
  FlushDbf();
  std::string bytes = ReadFileBytes(dir_.file("t.dbf"));
  EXPECT_EQ(bytes.substr(bytes.size() - 23), " EINS!      zwei      \x1A");

  SKIP(5);
  ASSERT_TRUE(dEOF());
  Replace();
  EXPECT_EQ(DbErrorCode, 212);
  EXPECT_EQ(Msg(), "Datenbank \"" + dir_.file("t.dbf") + "\" beim EOF angelangt. [REPLACE]");
  FlushDbf();
  EXPECT_EQ(ReadFileBytes(dir_.file("t.dbf")), bytes);  // nothing written

  Use("", nullptr, 0);
  Names("leer.dbf", {});
  Replace();
  EXPECT_EQ(Msg(), "Datenbank \"" + dir_.file("leer.dbf") + "\" ist leer. [REPLACE]");
}

struct GatherCase {
  const char* what;
  char type;
  int len, dec;
  double value;  // for numbers and memo numbers
  const char* stored;
};

TEST_F(WorkAreaTest, GatherFormatsNumbersAndMemoNumbers) {
  const GatherCase cases[] = {
      {"N(3,0) too wide", 'N', 3, 0, 12345, "***"},
      {"N(5,0)", 'N', 5, 0, -42, "  -42"},
      {"N(8,2)", 'N', 8, 2, 3.14159, "    3.14"},
      {"N(8,2) negative", 'N', 8, 2, -1234.5, "-1234.50"},
      {"N(5,2) too wide", 'N', 5, 2, 1234.5, "*****"},
      {"F(6,1)", 'F', 6, 1, 0.25, "   0.3"},
      {"memo 0", 'M', 10, 0, 0, "         0"},
      {"memo 17", 'M', 10, 0, 17, "        17"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Use("", nullptr, 0);
    EraseFiles("g.*");
    Create("g.dbf", {F("X", c.type, c.len, c.dec)});
    Use("g", nullptr, 0);
    ASSERT_EQ(DbErrorCode, 0) << Msg();
    if (c.dec > 0)
      DoubleToReal48(c.value, FieldAddress(1));
    else
      SetI(1, static_cast<int32_t>(c.value));
    Append();
    EXPECT_EQ(Peek(1, 1), c.stored);
  }
}

TEST_F(WorkAreaTest, ScatterAndGatherOfEveryType) {
  Create("t.dbf", {F("NAME", 'C', 6), F("GEB", 'D'), F("OK", 'L'), F("ANZ", 'N', 4), F("BETRAG", 'N', 7, 2),
                   F("KURZ", 'C', 4)});
  // Raw records with odd contents, written straight into the file.
  Use("t", nullptr, 0);
  ClearRecord();
  Append();
  Append();
  FlushDbf();
  const char* raw[] = {" Meier 19991224y  12  -3.5 ", "*x     19991224nabc 1,5    "};  // fields 1-5
  for (int r = 0; r < 2; ++r) {
    Poke(std::string(raw[r], 1), 0, r + 1);
    for (int f = 1; f <= 5; ++f) {
      int offset = 1 + (f > 1 ? 6 : 0) + (f > 2 ? 8 : 0) + (f > 3 ? 1 : 0) + (f > 4 ? 4 : 0);
      Poke(std::string(raw[r] + offset, FieldLen(f)), f, r + 1);
    }
  }
  GO(1);
  EXPECT_EQ(*FieldAddress(0), 0);
  EXPECT_EQ(FieldAddress(1)[0], 6);
  EXPECT_EQ(GetC(1), "Meier");
  EXPECT_EQ(GetC(2), "24.12.99");
  EXPECT_EQ(*FieldAddress(3), 1);
  EXPECT_EQ(GetI(4), 12);
  EXPECT_DOUBLE_EQ(Real48ToDouble(FieldAddress(5)), -3.5);
  GO(2);
  EXPECT_EQ(*FieldAddress(0), 1);
  EXPECT_EQ(*FieldAddress(3), 0);
  EXPECT_EQ(GetI(4), 0);  // "abc" does not convert
  EXPECT_EQ(Real48ToDouble(FieldAddress(5)), 0);  // nor does "1,5"

  GO(1);
  SetC(2, "01.02.03");
  *FieldAddress(3) = 0;
  SetC(1, base::Utf8ToCp1252("Müller"));
  Replace();
  EXPECT_EQ(Peek(1, 1), base::Utf8ToCp1252("Müller"));
  EXPECT_EQ(Peek(2, 1), "19030201");
  EXPECT_EQ(Peek(3, 1), "F");
  EXPECT_EQ(Peek(4, 1), "  12");
  EXPECT_EQ(Peek(5, 1), "  -3.50");

  SetC(6, "ab");  // a shorter text is padded with blanks
  Replace();
  EXPECT_EQ(Peek(6, 1), "ab  ");

  ClearRecord();
  EXPECT_EQ(std::string(reinterpret_cast<char*>(FieldAddress(2)) + 1, 8), "  .  .  ");
  Replace();
  EXPECT_EQ(Peek(2, 1), "        ");
  EXPECT_EQ(Peek(0, 1), " ");
}

TEST_F(WorkAreaTest, Real48Conversions) {
  struct {
    double v;
    uint8_t bytes[6];
  } cases[] = {
      {0, {0, 0, 0, 0, 0, 0}},
      {1, {0x81, 0, 0, 0, 0, 0}},
      {-1, {0x81, 0, 0, 0, 0, 0x80}},
      {0.5, {0x80, 0, 0, 0, 0, 0}},
      {10, {0x84, 0, 0, 0, 0, 0x20}},
      {-2.5, {0x82, 0, 0, 0, 0, 0xA0}},
  };
  for (const auto& c : cases) {
    uint8_t out[6];
    DoubleToReal48(c.v, out);
    EXPECT_EQ(std::memcmp(out, c.bytes, 6), 0) << c.v;
    EXPECT_EQ(Real48ToDouble(c.bytes), c.v);
  }
  for (double v : {12345.67, -0.001, 1e30, 3.14159265358979}) {
    uint8_t out[6];
    DoubleToReal48(v, out);
    EXPECT_NEAR(Real48ToDouble(out), v, std::fabs(v) * 1e-11) << v;
  }
}

TEST_F(WorkAreaTest, FieldInformation) {
  Create("t.dbf", {F("NAME", 'C', 20), F("GEB", 'D'), F("BETRAG", 'N', 9, 2)});
  Use("t", nullptr, 0);
  EXPECT_EQ(FieldCount(), 3);
  EXPECT_EQ(Field(2), "GEB");
  EXPECT_EQ(FieldType(3), 'N');
  EXPECT_EQ(FieldLen(2), 8);
  EXPECT_EQ(FieldDec(3), 2);
  EXPECT_EQ(FieldType(4), ' ');
  EXPECT_EQ(DbErrorCode, 220);
  EXPECT_EQ(Msg(), "Ungültige Feldnr. [FieldType(4)]");
  Field(0);
  EXPECT_EQ(Msg(), "Ungültige Feldnr. [Field(0)]");
  FieldLen(9);
  EXPECT_EQ(Msg(), "Ungültige Feldnr. [FieldLen(9)]");
  FieldDec(4);
  EXPECT_EQ(Msg(), "Ungültige Feldnr. [FieldDec(4)]");
  EXPECT_EQ(FieldAddress(4), nullptr);
  EXPECT_EQ(Msg(), "Ungültige Feldnr. [FieldAddress(4)]");
  EXPECT_EQ(FieldAddress(3) - FieldAddress(0), 1 + 21 + 11);
}

// ---- files ----

// The image shows dates with a two-digit year; gather must not move a stored date into
// the current century just because the record was written back.
TEST_F(WorkAreaTest, UnchangedDatesKeepTheirCentury) {
  Create("d.dbf", {F("NAME", 'C', 10), F("GEB", 'D')});
  Use("d", nullptr, 0);
  ClearRecord();
  SetC(1, "eins");
  SetC(2, "06.02.64");
  Append();  // in the 1900s
  ASSERT_EQ(Peek(2, 1), "19640206");
  SetCenturyBase(2000);

  struct Case {
    const char* what;
    const char* typed;   // nullptr: the date is left as read
    const char* stored;  // GEB of record 1 afterwards
  };
  const Case cases[] = {
      {"another field changed", nullptr, "19640206"},
      {"same date typed again", "06.02.64", "19640206"},
      {"blanks after the year", "06.02.64  ", "19640206"},
      {"four-digit year as typed", "06.02.2064", "20640206"},
      {"changed date takes the century rule", "17.03.95", "20950317"},
      {"back to the old text: still a change", "06.02.64", "20640206"},
      {"four-digit year restores it", "06.02.1964", "19640206"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = std::string(c.what).substr(0, 10);
    GO(1);
    SetC(1, name);
    if (c.typed) SetC(2, c.typed);
    Replace();
    ASSERT_EQ(DbErrorCode, 0) << Msg();
    EXPECT_EQ(Peek(1, 1), name);
    EXPECT_EQ(Peek(2, 1), c.stored);
  }

  // Append of a new image reads every date the way it is shown, even one that looks like
  // the date of the record read last; an image read from a record copies its dates.
  GO(1);
  ClearRecord();
  SetC(1, "neu");
  SetC(2, "06.02.64");
  Append();
  EXPECT_EQ(Peek(2, 2), "20640206");
  GO(1);
  SetC(1, "kopie");
  Append();
  EXPECT_EQ(Peek(2, 3), "19640206");
  GO(1);
  SKIP(5);  // end of file: the image is cleared, the record buffer still holds record 1
  SetC(2, "06.02.64");
  Append();
  EXPECT_EQ(Peek(2, 4), "20640206");

  CopyTo("kopie.dbf");
  ASSERT_EQ(DbErrorCode, 0) << Msg();
  Select(2);
  Use("kopie", nullptr, 0);
  ASSERT_EQ(RecCount(), 4);
  const char* copied[] = {"19640206", "20640206", "19640206", "20640206"};
  for (int r = 1; r <= 4; ++r) EXPECT_EQ(Peek(2, r), copied[r - 1]) << r;
}

// A date shown without leading zeros would gather into the wrong digits ("2060.11."); the
// table refuses any date field that is not eight digits of a real day, for every writer.
TEST_F(WorkAreaTest, DatesThatAreNoRealDayAreNeverStored) {
  Create("d.dbf", {F("NAME", 'C', 10), F("GEB", 'D')});
  Use("d", nullptr, 0);
  ClearRecord();
  SetC(1, "gut");
  SetC(2, "06.02.64");
  Append();
  ASSERT_EQ(DbErrorCode, 0) << Msg();
  for (const char* shown : {"1.1.1960", "1.1.60", "31.02.64", "ab.cd.ef"}) {
    SCOPED_TRACE(shown);
    ClearRecord();
    SetC(1, "schlecht");
    SetC(2, shown);
    Append();
    EXPECT_EQ(DbErrorCode, 220);
    EXPECT_NE(Msg().find("Kein gültiges Datum im Feld GEB"), std::string::npos) << Msg();
    DbErrorCode = 0;
    EXPECT_EQ(RecCount(), 1);
    GO(1);
    SetC(2, shown);
    Replace();
    EXPECT_EQ(DbErrorCode, 220);
    DbErrorCode = 0;
    EXPECT_EQ(Peek(2, 1), "19640206");
  }
  // A date another program stored broken goes back as it was when the card's other fields
  // change; it is not refused, or the card could never be stored again.
  CloseDatabases();
  std::string bytes = ReadFileBytes("d.dbf");
  const size_t header = static_cast<uint8_t>(bytes[8]) | static_cast<uint8_t>(bytes[9]) << 8;
  bytes.replace(header + 1 + 10, 8, "2060.11.");
  WriteFileBytes("d.dbf", bytes);
  Use("d", nullptr, 0);
  GO(1);
  SetC(1, "neu");
  Replace();
  EXPECT_EQ(DbErrorCode, 0) << Msg();
  EXPECT_EQ(Peek(1, 1), "neu       ");
  EXPECT_EQ(Peek(2, 1), "2060.11.");
}

TEST_F(WorkAreaTest, CopyToCopiesVisibleRecordsWithTheirMemos) {
  Create("quelle.dbf", {F("NAME", 'C', 10), F("NOTIZ", 'M')});
  Use("quelle", nullptr, 0);
  const char* names[] = {"eins", "zwei", "drei"};
  for (int i = 0; i < 3; ++i) {
    ClearRecord();
    SetC(1, names[i]);
    SetI(2, WriteMemo((std::string("Notiz ") + names[i]).c_str(), 80));
    *FieldAddress(0) = i == 1;  // "zwei" is deleted
    Append();
  }
  ASSERT_EQ(DbErrorCode, 0) << Msg();

  auto check = [&](const std::string& target, std::vector<std::string> expected) {
    CopyTo(target);
    ASSERT_EQ(DbErrorCode, 0) << Msg();
    EXPECT_EQ(CurrentArea(), 1);
    EXPECT_EQ(GetWorkArea(kCopyToArea), nullptr);
    Select(2);
    Use(target, nullptr, 0);
    ASSERT_EQ(DbErrorCode, 0) << Msg();
    EXPECT_EQ(RecCount(), static_cast<int32_t>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
      GO(static_cast<int32_t>(i + 1));
      EXPECT_EQ(GetC(1), expected[i]);
      char buf[100];
      ASSERT_TRUE(ReadMemo(GetI(2), buf, sizeof buf, 0));
      EXPECT_EQ(std::string(buf), "Notiz " + expected[i] + "\r\n");
    }
    Use("", nullptr, 0);
    Select(1);
  };
  check("alle.dbf", {"eins", "zwei", "drei"});
  SetHideDeleted(true);
  check("sichtbar.dbf", {"eins", "drei"});
  // The copy's memo file holds the copied texts only, block after block.
  EXPECT_EQ(ReadFileBytes(dir_.file("sichtbar.dbt")).size(), 1024u + 13);

  // A table that is open cannot be the target: creating it would truncate it.
  CopyTo("quelle");
  EXPECT_EQ(DbErrorCode, 214);
  EXPECT_EQ(Msg(), "Datei: " + dir_.file("quelle.DBF") + " bereits benützt. [CopyTo]");
  EXPECT_EQ(RecCount(), 3);
}

TEST_F(WorkAreaTest, EraseFilesAndFileExists) {
  for (const char* n : {"a1.tmp", "a2.tmp", "b1.tmp", "a1.dat"}) WriteFileBytes(dir_.file(n), "x");
  EXPECT_TRUE(FileExists("a?.TMP"));
  EXPECT_TRUE(FileExists("b1.tmp"));
  EXPECT_FALSE(FileExists("c*.*"));
  EraseFiles("a*.tmp");
  EXPECT_EQ(DbErrorCode, 0);
  EXPECT_FALSE(FileExists("a*.tmp"));
  EXPECT_TRUE(FileExists("b1.tmp"));
  EXPECT_TRUE(FileExists("a1.dat"));
  EraseFiles("B1.TMP");
  EXPECT_FALSE(FileExists("b1.tmp"));
  EraseFiles("fehlt.tmp");
  EXPECT_EQ(DbErrorCode, 2);
  EXPECT_EQ(Msg(), "Fehler beim Löschen von fehlt.tmp");
}

// ---- with a primary index ----

TEST_F(WorkAreaTest, NavigationFollowsThePrimaryIndex) {
  Names("t.dbf", {"Meier", "*Albers", "Zander", "Becker"});
  auto key = [] {
    std::string k(reinterpret_cast<const char*>(FieldAddress(1)) + 1, 10);
    return k;
  };
  Index_On("t.ind", key);
  ASSERT_EQ(DbErrorCode, 0) << Msg();
  ASSERT_TRUE(HasPrimaryIndex(1));
  auto walk = [] {
    std::string order;
    for (GoTop(); !dEOF(); SKIP(1)) order += std::to_string(RecNo());
    return order;
  };
  EXPECT_EQ(walk(), "2413");
  EXPECT_EQ(RecNo(), 5);
  SKIP(-1);  // from end of file back onto the last key
  EXPECT_EQ(GetC(1), "Zander");
  GoBottom();
  EXPECT_EQ(RecNo(), 3);
  GO(1);  // the index follows GO
  SKIP(1);
  EXPECT_EQ(GetC(1), "Zander");
  SKIP(-2);
  EXPECT_EQ(GetC(1), "Becker");

  SetHideDeleted(true);
  EXPECT_EQ(walk(), "413");
  GoTop();
  SKIP(-1);
  EXPECT_EQ(RecNo(), 4);
  EXPECT_TRUE(dBOF());

  // Append inserts the key, Replace moves it.
  ClearRecord();
  SetC(1, "Adam");
  Append();
  EXPECT_EQ(walk(), "5413");
  GO(4);
  SetC(1, "Zorn");
  Replace();
  EXPECT_EQ(walk(), "5134");
  GoBottom();
  EXPECT_EQ(GetC(1), "Zorn");

  std::string indexName = IndexFileName(1);
  ASSERT_FALSE(indexName.empty());
  Use("", nullptr, 0);  // closing the area closes its indexes
  EXPECT_FALSE(IndexFileInUse(indexName));
}

TEST_F(WorkAreaTest, FatalPathClosesEveryArea) {
  Create("f.dbf", {F("NAME", 'C', 10)});
  pid_t pid = fork();
  if (pid == 0) {
    SetFatalBoxHandler([](const std::string&, const std::string&) {});
    Use("f", nullptr, 0);
    for (int i = 0; i < 3; ++i) Append();  // the header count is written on close only
    AbortOn();
    Select(2);
    GoTop();  // no table here: code 215 ends the program
    _exit(99);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 215);
  std::string bytes = ReadFileBytes(dir_.file("f.dbf"));
  ASSERT_GE(bytes.size(), 8u);
  EXPECT_EQ(bytes[4], 3);  // the count reached the header
  EXPECT_EQ(bytes.back(), '\x1A');
}

// Typed names travel as they are, blanks and quotes included, and an area that only reads opens
// table, memo and index read-only: it navigates and reads memos, refuses writes as
// write-protected and leaves every byte as it was.
TEST_F(WorkAreaTest, TypedNamesAndAnAreaThatOnlyReads) {
  const std::string path = std::filesystem::current_path().string() + "/Die \"Liste\" ALIAS X.dbf";
  Create(path, {F("NAME", 'C', 10), F("NOTIZ", 'M', 10)});
  Use(TableSpec(path, "liste"), nullptr, 0);
  ASSERT_EQ(DbErrorCode, 0) << Msg();
  EXPECT_EQ(Alias(), "LISTE");
  for (const char* n : {"b", "a"}) {
    ClearRecord();
    SetC(1, n);
    Append();
  }
  Index_On(IndexName(path + " Name"), [] { return GetC(1); });
  ASSERT_EQ(DbErrorCode, 0) << Msg();
  Use("", nullptr, 0);
  const std::string table = ReadFileBytes(path), index = ReadFileBytes(path + " Name.IND");

  Use(TableSpec::ForReading(path), nullptr, 0);
  ASSERT_EQ(DbErrorCode, 0) << Msg();
  Set_Index_To(1, IndexName(path + " Name"), [] { return GetC(1); });
  ASSERT_EQ(DbErrorCode, 0) << Msg();
  GoTop();
  EXPECT_EQ(GetC(1), "a");
  SetC(1, "z");
  Replace();
  EXPECT_EQ(DbErrorCode, 19);
  DbErrorCode = 0;
  ClearRecord();
  SetC(1, "c");
  Append();
  EXPECT_EQ(DbErrorCode, 19);
  DbErrorCode = 0;
  Use("", nullptr, 0);
  EXPECT_EQ(ReadFileBytes(path), table);
  EXPECT_EQ(ReadFileBytes(path + " Name.IND"), index);
}

// A quoted file name may hold blanks, quotes and the command's keywords; the keywords after it
// still count. Unquoted, the name ends at the first blank as before.
TEST_F(WorkAreaTest, QuotedNamesHoldBlanksAndKeywords) {
  std::filesystem::create_directory("Meine \"Daten\" ALIAS X");
  const std::string path = std::filesystem::current_path().string() + "/Meine \"Daten\" ALIAS X/die  Liste.dbf";
  Create(path, {F("NAME", 'C', 10)});
  Use(base::os::QuotedFileName(path), nullptr, 0);
  ASSERT_EQ(DbErrorCode, 0) << Msg();
  for (const char* n : {"b", "a", "c"}) {
    ClearRecord();
    SetC(1, n);
    Append();
  }
  EXPECT_EQ(TableName(), path);
  Use("", nullptr, 0);
  Use(base::os::QuotedFileName(path) + " alias liste exclusive", nullptr, 0);
  ASSERT_EQ(DbErrorCode, 0) << Msg();
  EXPECT_EQ(Alias(), "LISTE");
  EXPECT_EQ(RecCount(), 3);
  Index_On(base::os::QuotedFileName(path + " DESCENDING.ndx") + " DESCENDING", [] { return GetC(1); });
  ASSERT_EQ(DbErrorCode, 0) << Msg();
  EXPECT_TRUE(std::filesystem::exists(path + " DESCENDING.ndx"));
  GoTop();
  EXPECT_EQ(GetC(1), "c");  // the option after the name took effect
  CopyTo(base::os::QuotedFileName(path + " Kopie.dbf"));
  ASSERT_EQ(DbErrorCode, 0) << Msg();
  EXPECT_TRUE(std::filesystem::exists(path + " Kopie.dbf"));
  // A copy onto the open table under another name (a symlinked folder) would truncate it.
  std::filesystem::create_directory_symlink(std::filesystem::path(path).parent_path(), "verknuepft");
  CopyTo(base::os::QuotedFileName(std::filesystem::current_path().string() + "/verknuepft/die  Liste.dbf"));
  EXPECT_EQ(DbErrorCode, 214);
  DbErrorCode = 0;
  EXPECT_EQ(RecCount(), 3);
  // Unquoted, everything after the first blank is a keyword.
  Use("", nullptr, 0);
  Use(path, nullptr, 0);
  EXPECT_NE(DbErrorCode, 0);
}
