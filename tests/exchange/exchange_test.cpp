// Export formats, the writers byte for byte, the import's analysis and storing, an import that
// is stopped half-way, and korvendb export/import as programs.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <algorithm>
#include <filesystem>
#include <map>

#include "cardfile/core/card_indexes.h"
#include "cardfile/core/collection.h"
#include "cardfile/core/index_check.h"
#include "cardfile/core/sample_data.h"
#include "cardfile/core/schema.h"
#include "base/charset.h"
#include "engine/dates.h"
#include "engine/errors.h"
#include "base/os.h"
#include "engine/state.h"
#include "engine/work_area.h"
#include "exchange/core/export_format.h"
#include "exchange/core/export_run.h"
#include "exchange/core/export_writers.h"
#include "exchange/core/import.h"
#include "exchange/core/vcard.h"
#include "temp_dir.h"

using namespace exchange;

namespace {

class ExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("COUNTRY", "049", 1);
    engine::ResetEngine();
    engine::InitDates();
    engine::AbortOff();
  }
  TempDir dir;
};

cardfile::CardRecord Card() {
  cardfile::CardRecord c;
  std::memset(&c, 0, sizeof c);
  for (int f = 1; f <= 17; ++f) c.SetDisplayField(f, "");
  c.DATUM = engine::BlankDisplayDate();
  c.SetDisplayField(4, "Stra\xDF" "e 1");  // Windows-1252 ß
  c.SetDisplayField(10, "M\xFCller");
  c.DATUM = "24.12.99";
  c.G2 = true;
  c.Privat = -5;
  return c;
}

// A format with fields 4 and 10 only and the given INIT lines.
ExportFormat Format(const std::string& init, bool yesNo = false) {
  WriteFileBytes("f.edr", std::string(kMagic) + kExportTypeWord + "\r\nTest\r\n[INIT]\r\n" + init);
  ExportFormat f;
  ReadFormatFile("f.edr", f);
  f.fieldOrder = {4, 10};
  f.yesNoWanted = yesNo;
  f.oem = false;
  return f;
}

std::string Record(const ExportFormat& f, const cardfile::CardRecord& c) {
  std::string out;
  TextWriter(f, CardLabels::Defaults()).AppendRecord(c, out);
  return out;
}

// The dialogs list the labels in UTF-8 and find a field back by its shown label; of equal
// labels the highest-numbered field is meant.
TEST(ExchangeDialogTexts, LabelsShownAndFoundInUtf8) {
  CardLabels labels = CardLabels::Defaults();
  labels.fields[3] = "Stra\xDF" "e";
  labels.fields[8] = "Stra\xDF" "e";
  labels.groups[0] = "\xC4rger";
  EXPECT_EQ(labels.FieldUtf8(4), "Straße");
  EXPECT_EQ(labels.GroupUtf8(1), "Ärger");
  EXPECT_EQ(labels.FieldOfLabelUtf8("Straße"), 9);
  EXPECT_EQ(labels.FieldOfLabelUtf8("Strasse"), 0);
  const std::vector<std::string> targets = TargetNamesUtf8(labels);
  ASSERT_EQ(targets.size(), TargetNames(labels).size());
  EXPECT_EQ(targets[3], "Straße");
  EXPECT_EQ(DriverTextStored("Bürokarten.fdr"), "B\xFCrokarten.fdr");
  EXPECT_EQ(DriverTextUtf8("B\xFCrokarten.fdr"), "Bürokarten.fdr");
}

TEST_F(ExchangeTest, CharacterCodes) {
  struct Case {
    const char* in;
    std::string out;
  } cases[] = {{"13#10#", "\r\n"}, {"9#", "\t"}, {"34#44#34#", "\",\""}, {"#", ""},
               {"x#", std::string(1, '\0')}, {" 65#", "A"}, {"321#", "A"}, {";", ";"}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(DecodeCodes(c.in), c.out) << c.in;
}

TEST_F(ExchangeTest, MissingFilesGiveTheDefaults) {
  ExportFormat f = LoadExportFormat(dir.file("KORVEN.INI"), dir.path());
  EXPECT_EQ(f.target, "EXPORT.TXT");
  EXPECT_EQ(f.valueSeparator, ";");
  EXPECT_EQ(f.recordEnd, "\n\r");
  EXPECT_FALSE(f.nameLine);
  EXPECT_FALSE(f.YesNoBlock());  // the list wants it, the missing format does not allow it
  EXPECT_TRUE(f.yesNoWanted);
  EXPECT_TRUE(f.oem);
  EXPECT_EQ(f.UsedFields().size(), 18u);
  // "Format" in another case is text, and a header-only file has every default.
  ExportFormat g = Format("Format=DBASE\r\n");
  EXPECT_EQ(MakeWriter(g, CardLabels::Defaults()) != nullptr, true);
  EXPECT_EQ(dynamic_cast<TextWriter*>(MakeWriter(g, CardLabels::Defaults()).get()) != nullptr, true);
}

TEST_F(ExchangeTest, TextRecordsByteForByte) {
  const cardfile::CardRecord c = Card();
  EXPECT_EQ(Record(Format("ZEnde=13#10#\r\n"), c), "Stra\xDF" "e 1;M\xFC" "ller\r\n");
  EXPECT_EQ(Record(Format("Trennzeichen=9#\r\n"), c), "Stra\xDF" "e 1\tM\xFC" "ller\n\r");
  EXPECT_EQ(Record(Format("Trennzeichen=34#44#34#\r\nBFelder=1\r\nZEnde=13#10#\r\n", true), c),
            "\"Stra\xDF" "e 1\",\"M\xFCller\",\"F\",\"F\",\"T\",\"F\",\"F\",\"F\",\"F\",\"F\",\"F\",\"F\",\"F\","
            "\"F\",\"F\",\"-5\"\r\n");
  // No separator: fixed columns of the field widths.
  EXPECT_EQ(Record(Format("Trennzeichen=#\r\nZEnde=13#10#\r\n"), c),
            "Stra\xDF" "e 1" + std::string(22, ' ') + "M\xFCller" + std::string(24, ' ') + "\r\n");
  // Two characters as separator are written as they are.
  EXPECT_EQ(Record(Format("Trennzeichen=13#10#\r\nZEnde=#\r\n"), c), "Stra\xDF" "e 1\r\nM\xFC" "ller");
  // No ordinary field and the block: the record starts with the separator.
  ExportFormat only = Format("BFelder=1\r\nZEnde=13#10#\r\n", true);
  only.fieldOrder = {};
  EXPECT_EQ(Record(only, c), ";F;F;T;F;F;F;F;F;F;F;F;F;F;-5\r\n");
  // OEM: values and the name line in code page 850.
  ExportFormat oem = Format("Feldliste=1\r\nZEnde=13#10#\r\n");
  oem.oem = true;
  EXPECT_EQ(Record(oem, c), "Stra\xE1" "e 1;M\x81ller\r\n");
  EXPECT_EQ(TextWriter(oem, CardLabels::Defaults()).StartBytes(), "Stra\xE1" "e Nr.,Name\r\n");
}

TEST_F(ExchangeTest, WordPerfectFile) {
  ExportFormat f = Format("Dateikopf=WPC\r\n");
  f.fieldOrder = {10, 18};
  f.target = dir.file("wp.txt");
  TextWriter w(f, CardLabels::Defaults());
  std::string message;
  ASSERT_TRUE(w.Begin(&message));
  w.storedDate = "19991224";  // as the run hands it from the record
  w.Write(Card(), "");
  ASSERT_TRUE(w.Finish(&message));
  // The birthday with its four-digit year, so no reader guesses the century.
  EXPECT_EQ(ReadFileBytes(f.target),
            kWordPerfectHeader + "M\xFCller" + kWordPerfectField + "24.12.1999" + kWordPerfectRecord + "\x1A");
  EXPECT_EQ(kWordPerfectHeader.size(), 34u);
}

TEST_F(ExchangeTest, DBaseNamesAndValues) {
  ExportFormat f = Format("Format=dBase\r\nBFelder=1\r\n", true);
  f.fieldOrder = {15, 4, 18};
  CardLabels labels = CardLabels::Defaults();
  f.target = dir.file("out.txt");
  DBaseWriter w(f, labels);
  auto fields = w.Fields();
  ASSERT_EQ(fields.size(), 3u + 15u);
  EXPECT_EQ(fields[0].name, "AUTOTELEFO");
  EXPECT_EQ(fields[1].name, "STRASSENR");
  EXPECT_EQ(fields[2].name, "GEBDATUM");
  EXPECT_EQ(fields[2].type, 'D');
  EXPECT_EQ(fields[17].name, "Memo");
  // Labels that fold alike or to nothing still give distinct names.
  labels.fields[14] = "Stra\xDF" "e Nr.";
  labels.fields[17] = "--";
  auto renamed = DBaseWriter(f, labels).Fields();
  EXPECT_EQ(renamed[0].name, "STRASSENR");
  EXPECT_EQ(renamed[1].name, "STRASSENR2");
  EXPECT_EQ(renamed[2].name, "FELD18");

  std::string message;
  ASSERT_TRUE(w.Begin(&message)) << message;
  cardfile::CardRecord a = Card(), b = Card();
  a.Privat = 12345;
  a.Memo = 1;
  b.Privat = 7;
  ASSERT_TRUE(w.Write(a, "Zeile 1\r\nZeile 2"));
  w.storedDate = "18991224";  // the stored date wins over the display date's guessed century
  ASSERT_TRUE(w.Write(b, ""));
  ASSERT_TRUE(w.Finish(&message));
  engine::DbfTable t;
  t.fileName = dir.file("out.DBF");
  engine::OpenDbf(t);
  ASSERT_EQ(engine::DbErrorCode, 0);
  ASSERT_EQ(t.recordCount, 2);
  auto field = [&](int i) { return std::string(reinterpret_cast<char*>(t.record.data()) + t.fields[i].offset, t.fields[i].length); };
  engine::GetDbfRecord(t, 1);
  EXPECT_EQ(field(2), engine::DisplayToStored("24.12.99"));
  EXPECT_EQ(field(16), "12345     ");
  EXPECT_EQ(field(17).substr(0, 1), "1");
  engine::GetDbfRecord(t, 2);
  EXPECT_EQ(field(16), "7         ");  // nothing of the longer number before it
  EXPECT_EQ(field(2), "18991224");
  EXPECT_EQ(field(17), "0         ");
  engine::CloseDbf(t);
}

TEST_F(ExchangeTest, AnalysisOfTextFiles) {
  struct Case {
    const char* text;
    bool ok;
    const char* separator;
    int fields;
    bool header;
    const char* headerSeparator;
  } cases[] = {
      {"Name,Ort,Privat\r\nA;B;1\r\n", true, ";", 3, true, ","},      // the system's own export
      {"Name;Ort\r\nA;B\r\n", true, ";", 2, false, ""},              // same counts: no header
      {"\"a\",\"b\",\"c\"\r\n\"x\",\"y\",\"z\"\r\n", true, "\",\"", 3, false, ""},
      {"a,b;c\r\nx,y,z;w;v\r\n", false, "", 0, false, ""},
      {"eins\r\n", true, "", 1, false, ""},
  };
  for (const auto& c : cases) {
    TextLayout l;
    ASSERT_EQ(AnalyseText(c.text, &l), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(l.valueSeparator, c.separator) << c.text;
    EXPECT_EQ(l.fieldCount, c.fields) << c.text;
    EXPECT_EQ(l.header, c.header) << c.text;
    EXPECT_EQ(l.headerSeparator, c.headerSeparator) << c.text;
  }
}

TEST_F(ExchangeTest, ReadingFields) {
  // A quote pair inside a quoted value stays; a record goes on in the next line; 1A ends.
  std::string text = "\"a\"\"b\",\"c\"\r\nx;y\r\n;z\r\n\x1A";
  FieldReader r(text);
  std::string v;
  ASSERT_TRUE(r.Read(1, 2, "\",\"", &v));
  EXPECT_EQ(v, "a\"\"b");
  ASSERT_TRUE(r.Read(2, 2, "\",\"", &v));
  EXPECT_EQ(v, "c");
  ASSERT_TRUE(r.Read(1, 3, ";", &v));
  EXPECT_EQ(v, "x");
  ASSERT_TRUE(r.Read(2, 3, ";", &v));
  EXPECT_EQ(v, "y");
  ASSERT_TRUE(r.Read(3, 3, ";", &v));
  EXPECT_EQ(v, "z");
  EXPECT_TRUE(r.AtEnd());
}

TEST_F(ExchangeTest, StoringValues) {
  Connections c{};
  c[4] = 1;   // PLZ, 7 wide
  c[17] = 2;  // date
  c[18] = 3;  // Erinnern
  c[19] = 4;  // G1
  c[20] = 5;  // G2
  c[31] = 6;  // Privat
  ImportedCard card = StoreOneRecord({"123456789", "31.02.99", "T", "F", "j", " 42 "}, {}, c, false);
  EXPECT_EQ(card.card.Feld5.str(), "1234567");
  EXPECT_EQ(card.card.DATUM.str(), engine::BlankDisplayDate());
  EXPECT_TRUE(card.card.Erinnern);
  EXPECT_FALSE(card.card.G1);
  EXPECT_TRUE(card.card.G2);
  EXPECT_EQ(card.card.Privat, 42);
  EXPECT_EQ(StoreOneRecord({"", "", "", "", "", "4x"}, {}, c, false).card.Privat, 0);
}

// Every value the card cannot take as it stands is noted with its target, so the user hears of
// it before anything is stored; padding blanks and empty values are no loss.
TEST_F(ExchangeTest, ValuesThatDoNotFitAreNoted) {
  Connections c{};
  c[0] = 1;   // Firma 1, 30 wide
  c[4] = 2;   // PLZ, 7 wide
  c[17] = 3;  // date
  c[31] = 4;  // Privat
  struct Case {
    std::vector<std::string> values;
    std::vector<int> changedTargets;
    int32_t privat;
  } cases[] = {
      {{"Kurz", "53111", "24.12.61", "7"}, {}, 7},
      {{std::string(30, 'x') + "      ", "53111  ", " ", " "}, {}, 0},  // a dBase field's padding
      {{std::string(31, 'x'), "123456789", "31.02.99", "4x"}, {1, 5, 18, 32}, 0},
      {{"", "", "", "99999999999"}, {32}, 0},  // beyond 32 bits: 0, not another number
      {{"", "", "", "-2147483648"}, {}, INT32_MIN},
      {{"", "", "", "2147483648"}, {32}, 0},
  };
  for (const Case& k : cases) {
    ImportedCard card = StoreOneRecord(k.values, {}, c, false);
    std::vector<int> targets;
    for (const ChangedValue& v : card.changed) targets.push_back(v.target);
    EXPECT_EQ(targets, k.changedTargets) << k.values[0] << "|" << k.values[3];
    EXPECT_EQ(card.card.Privat, k.privat) << k.values[3];
  }
  ImportedCard cut = StoreOneRecord({"M\xFCller-L\xFC" "denscheidt Gro\xDFhandel und S\xF6hne", "", "", ""}, {}, c, false);
  EXPECT_EQ(cut.card.Feld1.str(), "M\xFCller-L\xFC" "denscheidt Gro\xDFhandel");
  ASSERT_EQ(cut.changed.size(), 1u);
  EXPECT_EQ(cut.changed[0].value, "M\xFCller-L\xFC" "denscheidt Gro\xDFhandel und S\xF6hne");

  // The message names the record, the field by its label and the value, in UTF-8; long lists end
  // with how many more there are.
  std::vector<ImportedCard> cards = {StoreOneRecord({"Kurz", "", "", ""}, {}, c, false), cut,
                                     StoreOneRecord({"", "", "31.02.99", "4x"}, {}, c, false)};
  EXPECT_EQ(ChangedValuesText(cards, CardLabels::Defaults(), 10),
            "Datensatz 2, Firma 1: \"Müller-Lüdenscheidt Großhandel und Söhne\" ist länger als 30 Zeichen und "
            "wird gekürzt\r"
            "Datensatz 3, Geb. Datum: \"31.02.99\" ist kein gültiges Datum; das Datum "
            "bleibt leer\r"
            "Datensatz 3, Privat: \"4x\" ist keine ganze Zahl; gespeichert wird 0");
  std::string shortList = ChangedValuesText(cards, CardLabels::Defaults(), 1);
  EXPECT_EQ(shortList.substr(shortList.find('\r')), "\r... und 2 weitere");
  EXPECT_EQ(ChangedValuesText({cards[0]}, CardLabels::Defaults(), 10), "");
}

// Files other programs write, each with what must be stored and what must be listed before
// anything is stored. Card fields by number, Windows-1252, blanks trimmed; the birthday as stored.
TEST_F(ExchangeTest, FilesOfOtherProgramsImportAsWritten) {
  engine::SetCenturyBase(2000);
  using Fields = std::map<int, std::string>;
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<Fields> cards;
    std::vector<Misfit> listed;  // every card's, in order
    std::string firstMemo;
  } cases[] = {
      {"dates without leading zeros",
       "Name,Geb. Datum\r\nA,1.1.1960\r\nB,1.1.60\r\nC,1.12.1960\r\nD,14.3.75\r\nE,31.2.1960\r\nF,1960-02-06\r\n"
       "G,  .  .  \r\n",
       {{{10, "A"}, {18, "19600101"}}, {{10, "B"}, {18, "20600101"}}, {{10, "C"}, {18, "19601201"}},
        {{10, "D"}, {18, "20750314"}}, {{10, "E"}, {18, ""}}, {{10, "F"}, {18, "19600206"}},
        {{10, "G"}, {18, ""}}},
       {Misfit::kNoDate},
       ""},
      {"German Outlook: semicolons, Windows-1252",
       "Vorname;Nachname;Firma;Stra\xDF" "e gesch\xE4" "ftlich;Postleitzahl gesch\xE4" "ftlich;Ort gesch\xE4"
       "ftlich;Telefon gesch\xE4" "ftlich;E-Mail-Adresse;Geburtstag\r\n"
       "J\xFCrgen;Wei\xDF;Beispiel GmbH;Hauptstr. 5;53111;Bonn;0228 1;j@b.de;6.2.1964\r\n",
       {{{9, "J\xFCrgen"}, {10, "Wei\xDF"}, {1, "Beispiel GmbH"}, {4, "Hauptstr. 5"}, {5, "53111"},
         {6, "Bonn"}, {13, "0228 1"}, {18, "19640206"}}},
       {Misfit::kUnconnected},
       "E-Mail-Adresse: j@b.de"},
      {"English Outlook: tabs, UTF-8 with BOM, characters outside Windows-1252, empty rows",
       "\xEF\xBB\xBF" "First Name\tLast Name\tBusiness Phone\tHome Phone\tE-mail Address\r\n"
       "Ay\xC5\x9F" "e\t\xC5\x81\xC3\xB3" "d\xC5\xBA\t030 1\t\ta@b.de \xF0\x9F\x98\x80\r\n\t\t\t\t\r\n\r\n"
       "Hans\tM\xC3\xBCller\t\t089 2\t\r\n",
       {{{9, "Ay?e"}, {10, "?\xF3" "d?"}, {13, "030 1"}}, {{9, "Hans"}, {10, "M\xFCller"}, {16, "089 2"}}},
       {Misfit::kCharacter, Misfit::kCharacter, Misfit::kUnconnected, Misfit::kCharacter},
       "E-mail Address: a@b.de ?"},
      {"Google Contacts",
       "Name,Given Name,Family Name,Birthday,Phone 1 - Type,Phone 1 - Value,Notes\r\n"
       "Anna Schmidt,Anna,Schmidt,1964-02-06,Mobile,0170 1,\"Zwei\r\nZeilen\"\r\n",
       {{{9, "Anna"}, {10, "Schmidt"}, {13, "0170 1"}, {18, "19640206"}}},
       {Misfit::kUnconnected, Misfit::kUnconnected},  // the whole "Name" is kept, not stored as the name
       "Zwei\r\nZeilen\r\nName: Anna Schmidt\r\nPhone 1 - Type: Mobile"},
      {"NUL byte and a memo beyond what a memo holds",
       std::string("Name,Ort,Notiz\r\nA\0B,Bonn,", 25) + std::string(70000, 'x') + "\r\n",
       {{{10, "AB"}, {6, "Bonn"}}},
       {Misfit::kNul, Misfit::kMemoTooLong},
       std::string(kMemoCapacity, 'x')},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    WriteFileBytes("quelle.csv", k.bytes);
    ImportSource source;
    std::string message;
    ASSERT_TRUE(LoadImportSource("quelle.csv", ImportSource::Kind::kNone, CardLabels::Defaults(), &source, &message))
        << message;
    std::vector<ImportedCard> cards;
    ASSERT_TRUE(ReadImportCards(source, ConnectByName(source, CardLabels::Defaults()), false,
                                CardLabels::Defaults(), &cards, &message));
    ASSERT_EQ(cards.size(), k.cards.size());
    std::vector<Misfit> listed;
    for (size_t r = 0; r < cards.size(); ++r) {
      for (const auto& [field, want] : k.cards[r]) {
        std::string got = cards[r].card.DisplayField(field);
        if (field == 18) got = engine::DisplayToStored(got);
        while (!got.empty() && got.back() == ' ') got.pop_back();
        EXPECT_EQ(got, want) << "card " << r + 1 << " field " << field;
      }
      for (const ChangedValue& c : cards[r].changed) listed.push_back(c.reason);
    }
    EXPECT_EQ(listed, k.listed);
    EXPECT_EQ(cards[0].memo, k.firstMemo);
    EXPECT_EQ(ChangedValuesText(cards, CardLabels::Defaults(), 100).empty(), k.listed.empty());
  }
}

TEST_F(ExchangeTest, VcardFromAnotherAddressBook) {
  CardLabels labels = CardLabels::Defaults();
  labels.groups[2] = "Kunden, alt";
  std::string text =
      "BEGIN:VCARD\r\nVERSION:2.1\r\nN;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:M=C3=BCller;J=C3=BCrgen;;Dr.;\r\n"
      "ORG:Beispiel\\, GmbH;Einkauf\r\nTEL;WORK;VOICE:030 1\r\nTEL;WORK;VOICE:030 2\r\nTEL;CELL:0170 3\r\n"
      "ADR;WORK:;;Hauptstr. 5;Berlin;;10115;DE\r\nADR;HOME:;;Nebenweg 1;Potsdam;;14467;\r\n"
      "NOTE:Erste Zeile\\nzweite Zeile, die sehr lang ist und darum auf mehrere Zeilen verteilt\r\n"
      " wurde\r\nCATEGORIES:Kunden\\, alt,Fremd\r\nBDAY:1970-05-17\r\n"
      "EMAIL;TYPE=work:j@beispiel.de\r\nURL:https://beispiel.de\r\nTITLE:Einkaufsleiter\r\nNICKNAME:J\xC3\xBCrgi\r\n"
      "END:VCARD\r\n";
  auto cards = ReadVcards(text, labels);
  ASSERT_EQ(cards.size(), 1u);
  const auto& v = cards[0].values;
  EXPECT_EQ(v[9], "M\xC3\xBCller");
  EXPECT_EQ(v[8], "J\xC3\xBCrgen");
  EXPECT_EQ(v[7], "Dr.");
  EXPECT_EQ(v[0], "Beispiel, GmbH");
  EXPECT_EQ(v[2], "Einkauf");
  EXPECT_EQ(v[12], "030 1");
  EXPECT_EQ(v[15], "030 2");
  EXPECT_EQ(v[14], "0170 3");
  EXPECT_EQ(v[3], "Hauptstr. 5");
  EXPECT_EQ(v[5], "Berlin");
  EXPECT_EQ(v[17], "17.05.1970");  // the four-digit year keeps its century
  EXPECT_EQ(v[21], "J");
  EXPECT_EQ(v[32], "Erste Zeile\r\nzweite Zeile, die sehr lang ist und darum auf mehrere Zeilen verteiltwurde");
  // What the card has no field for comes along labelled, for the memo.
  using Extra = std::pair<std::string, std::string>;
  EXPECT_EQ(cards[0].extras, (std::vector<Extra>{{"Adresse privat", "Nebenweg 1, 14467 Potsdam"},
                                                 {"Kategorie", "Fremd"},
                                                 {"E-Mail", "j@beispiel.de"},
                                                 {"Webseite", "https://beispiel.de"},
                                                 {"Position", "Einkaufsleiter"},
                                                 {"Spitzname", "J\xC3\xBCrgi"}}));
}

TEST_F(ExchangeTest, VcardRoundTrip) {
  CardLabels labels = CardLabels::Defaults();
  cardfile::CardRecord c = Card();
  c.SetDisplayField(1, "Meier; S\xF6hne");
  c.SetDisplayField(2, "Zweite");
  c.SetDisplayField(7, "Frau");
  c.SetDisplayField(8, "Prof.");
  c.SetDisplayField(16, "089 2");
  c.Markieren = true;
  c.Geschaeft = true;
  auto cards = ReadVcards(VcardOfCard(c, "Notiz", labels, "19991224"), labels);
  ASSERT_EQ(cards.size(), 1u);
  Connections all{};
  for (int t = 1; t <= kImportTargets; ++t) all[t - 1] = t;
  std::vector<std::string> values, foreign(kImportTargets);
  for (const std::string& v : cards[0].values) values.push_back(CardText(v, &foreign[values.size()]));
  ImportedCard back = StoreOneRecord(values, {}, all, false, foreign);
  EXPECT_TRUE(back.changed.empty());
  for (int f = 1; f <= 17; ++f) EXPECT_EQ(back.card.DisplayField(f), c.DisplayField(f)) << f;
  EXPECT_EQ(back.card.DisplayField(18), "24.12.1999");
  for (int g = 1; g <= 10; ++g) EXPECT_EQ(back.card.Group(g), c.Group(g)) << g;
  EXPECT_EQ(back.card.Markieren, c.Markieren);
  EXPECT_EQ(back.card.Geschaeft, c.Geschaeft);
  EXPECT_EQ(back.card.Erinnern, c.Erinnern);
  EXPECT_EQ(back.card.Privat, c.Privat);
  EXPECT_EQ(back.memo, "Notiz");
}

TEST_F(ExchangeTest, ListEntriesAndFieldLists) {
  const std::string longName(61, 'L');
  WriteFileBytes("a.edr", std::string(kMagic) + kExportTypeWord + "\r\nZweites\r\n");
  WriteFileBytes("b.edr", std::string(kMagic) + kExportTypeWord + "\r\n" + longName + "\r\n");
  WriteFileBytes("c.edr", std::string(kMagic) + kFieldListTypeWord + "\r\nFalsche Art\r\n");
  WriteFileBytes("d.edr", std::string(kMagic) + kExportTypeWord + "\r\n\r\n");
  auto entries = ListFilesOfKind(dir.path(), "edr", kExportTypeWord);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], longName + "b.edr");
  EXPECT_EQ(entries[1], "Zweites" + std::string(54, ' ') + "a.edr");
  EXPECT_EQ(EntryFileName(entries[1]), "a.edr");

  FieldList list;
  list.name = "Kurz";
  list.fields = {10, 9};
  list.yesNo = true;
  ASSERT_TRUE(WriteFieldList(dir.file(FieldListFileName("kurz.txt")), list));
  list.name = "Anderer Name";  // a valid list keeps its name
  ASSERT_TRUE(WriteFieldList(dir.file("kurz.FDR"), list));
  FieldList back = ReadFieldListForEditing(dir.file("kurz.FDR"));
  EXPECT_EQ(back.name, "Kurz");
  EXPECT_EQ(back.fields[0], 10);
  EXPECT_EQ(back.fields[2], 0);
  EXPECT_TRUE(back.yesNo);
}

// The source is read twice, never whole: the first pass counts the cards and lists what does
// not fit, the second appends. A source changed in between so that a value no longer fits
// stores nothing; with the change accepted it stores all of it.
TEST_F(ExchangeTest, AnImportReadsItsSourceTwiceAndStoresNothingThatWasNotChecked) {
  const std::string path = dir.file("k.dbf");
  ASSERT_TRUE(cardfile::WriteSampleCardFile(path, 20, 7, {}));
  ASSERT_TRUE(cardfile::BuildCardFileIndexes(path, {1, 2}, true));
  const std::string before = ReadFileBytes(path);
  // Values cross the reader's buffer, in a quoted memo of 70,000 bytes and in 3,000 records.
  std::string csv = "Name,Ort,Notiz\r\n";
  for (int i = 0; i < 3000; ++i) csv += "Name " + std::to_string(i) + ",Bonn,\r\n";
  WriteFileBytes("quelle.csv", csv + "Lang,K\xC3\xB6ln,\"" + std::string(70000, 'x') + "\"\r\n\r\n");
  ImportPlan plan;
  plan.labels = CardLabels::Defaults();
  std::string message;
  ASSERT_TRUE(LoadImportSource("quelle.csv", ImportSource::Kind::kNone, plan.labels, &plan.source, &message));
  plan.connections = ConnectByName(plan.source, plan.labels);
  const ImportCheck check = CheckImport(plan, 10);
  ASSERT_TRUE(check.ok) << check.message;
  EXPECT_EQ(check.cards, 3001);
  EXPECT_EQ(check.changed, "Datensatz 3001, Memo: \"" + std::string(57, 'x') + "...\" ist länger als 65000 Zeichen und wird gekürzt");

  WriteFileBytes("quelle.csv", csv);
  ImportCheck clean = CheckImport(plan, 10);
  EXPECT_EQ(clean.changed, "");
  // Changed after the check: a value that does not fit now.
  WriteFileBytes("quelle.csv", csv + "Schmidt-Oberhausen-Gro\xC3\x9F" "krotzenburg-Nord,Bonn,\r\n");
  ImportResult r = ImportCards(path, {1, 2}, plan, false, {});
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.message.find("seit der Prüfung geändert"), std::string::npos) << r.message;
  EXPECT_EQ(ReadFileBytes(path), before);
  r = ImportCards(path, {1, 2}, plan, true, {});
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.appended, 3001);
  std::vector<std::string> checked;
  EXPECT_EQ(cardfile::CheckCardFileIndexes(path, &checked), "");
}

TEST_F(ExchangeTest, StoppedImportLeavesTheCardFileAsItWas) {
  const std::string path = dir.file("k.dbf");
  ASSERT_TRUE(cardfile::WriteSampleCardFile(path, 20, 7, {}));
  ASSERT_TRUE(cardfile::BuildCardFileIndexes(path, {1, 2}, true));
  const std::string before = ReadFileBytes(path), memoBefore = ReadFileBytes(dir.file("k.dbt"));
  std::vector<ImportedCard> cards(2500, ImportedCard{Card(), "Notiz"});
  ImportResult r = AppendCards(path, {1, 2}, cards, [](long n) { return n < 2000; });
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.cancelled);
  EXPECT_EQ(ReadFileBytes(path), before);
  EXPECT_EQ(ReadFileBytes(dir.file("k.dbt")), memoBefore);
  std::vector<std::string> checked;
  EXPECT_EQ(cardfile::CheckCardFileIndexes(path, &checked), "");

  r = AppendCards(path, {1, 2}, cards, {});
  EXPECT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.appended, 2500);
  EXPECT_EQ(cardfile::CheckCardFileIndexes(path, &checked), "");
}

// Which cards each source data takes: counted against a plain walk over the table; the
// collection's rows are read back as they are listed, a deleted card among them included.
// An import killed while it appends: no reader that reads up to the end mark (dbfread) sees
// the cards never committed, and the next opening cuts table and memo file back byte for byte.
TEST_F(ExchangeTest, KilledImportLeavesTheCardFileAsItWas) {
  const std::string path = dir.file("k.dbf");
  ASSERT_TRUE(cardfile::WriteSampleCardFile(path, 20, 7, {}));
  ASSERT_TRUE(cardfile::BuildCardFileIndexes(path, {1, 2}, true));
  const std::string before = ReadFileBytes(path), memoBefore = ReadFileBytes(dir.file("k.dbt"));
  std::vector<ImportedCard> cards(5000, ImportedCard{Card(), "Notiz"});
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    AppendCards(path, {1, 2}, cards, [](long n) {
      if (n == 3000) _exit(0);  // killed: nothing is closed or put back
      return true;
    });
    _exit(1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Records as a reader that ignores the header's count finds them: up to the end mark.
  auto readable = [&] {
    const std::string t = ReadFileBytes(path);
    const size_t header = static_cast<uint8_t>(t[8]) | static_cast<uint8_t>(t[9]) << 8;
    const size_t length = static_cast<uint8_t>(t[10]) | static_cast<uint8_t>(t[11]) << 8;
    size_t n = 0;
    for (size_t at = header; at < t.size() && (t[at] == ' ' || t[at] == '*'); at += length) ++n;
    return n;
  };
  EXPECT_GT(ReadFileBytes(path).size(), before.size());  // the appended bytes are there ...
  EXPECT_EQ(readable(), 20u);                            // ... but not readable
  EXPECT_TRUE(std::filesystem::exists(engine::AppendRunRecordName(path)));
  engine::Select(1);
  engine::Use(base::os::QuotedFileName(path), nullptr, 0);
  EXPECT_EQ(engine::DbErrorCode, 0);
  EXPECT_EQ(engine::RecCount(), 20);
  engine::Use("", nullptr, 0);
  EXPECT_EQ(ReadFileBytes(path), before);
  EXPECT_EQ(ReadFileBytes(dir.file("k.dbt")), memoBefore);
  EXPECT_FALSE(std::filesystem::exists(engine::AppendRunRecordName(path)));
  std::vector<std::string> checked;
  EXPECT_EQ(cardfile::CheckCardFileIndexes(path, &checked), "");
  // A whole import afterwards is readable to the end.
  ImportResult r = AppendCards(path, {1, 2}, cards, {});
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(readable(), 5020u);
  EXPECT_FALSE(std::filesystem::exists(engine::AppendRunRecordName(path)));
}

TEST_F(ExchangeTest, EachSourceDataTakesItsCards) {
  const std::string path = dir.file("k.dbf");
  ASSERT_TRUE(cardfile::WriteSampleCardFile(path, 300, 11, {}));
  engine::Use(base::os::QuotedFileName(path), &cardfile::CardImage, sizeof cardfile::CardImage);
  auto& card = cardfile::CardImage;
  for (int32_t n : {4, 9, 150}) {
    engine::GO(n);
    card.deleted = true;
    engine::Replace();
  }
  int live = 0, marked = 0, inGroup1Or3 = 0;
  for (engine::GoTop(); !engine::dEOF(); engine::SKIP(1)) {
    if (card.deleted) continue;
    ++live;
    marked += card.Markieren ? 1 : 0;
    inGroup1Or3 += card.Group(1) || card.Group(3) ? 1 : 0;
  }
  ASSERT_GT(marked, 0);
  ASSERT_LT(inGroup1Or3, live);
  cardfile::Collection list;
  for (int32_t n : {7, 4, 200}) {
    cardfile::ListEntry e;
    e.record = n;
    list.Add(e);
  }
  struct Case {
    int16_t source;
    std::vector<int> groups;
    long expected;
  } cases[] = {{1, {}, live}, {3, {}, marked}, {4, {1, 3}, inGroup1Or3}, {4, {}, 0}, {2, {}, 3}};
  for (const Case& c : cases) {
    ExportFormat f;
    f.formatWord = kCsvFormatWord;
    f.yesNoAllowed = true;
    f.fieldOrder[0] = 10;
    f.target = dir.file("k.csv");
    f.source = c.source;
    for (int g : c.groups) f.groups[g - 1] = true;
    ExportRunResult r = RunExport(f, CardLabels{}, &list);
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.written, c.expected) << "source " << c.source << ", " << c.groups.size() << " groups";
  }
  engine::Use("", nullptr, 0);
}

// A card of the list whose memo cannot be read ends the run with that error; the row after it
// is neither skipped nor written as if nothing had happened.
TEST_F(ExchangeTest, AMemoThatCannotBeReadEndsTheListExport) {
  const std::string path = dir.file("k.dbf");
  ASSERT_TRUE(cardfile::WriteSampleCardFile(path, 20, 3, {}));
  engine::Use(base::os::QuotedFileName(path), &cardfile::CardImage, sizeof cardfile::CardImage);
  engine::GO(7);
  cardfile::CardImage.Memo = 900000;  // far beyond the end of the memo file
  engine::Replace();
  cardfile::Collection list;
  for (int32_t n : {7, 8}) {
    cardfile::ListEntry e;
    e.record = n;
    list.Add(e);
  }
  ExportFormat f;
  f.formatWord = kCsvFormatWord;
  f.yesNoAllowed = true;
  f.fieldOrder[0] = 10;
  f.target = dir.file("k.csv");
  f.source = 2;
  ExportRunResult r = RunExport(f, CardLabels{}, &list);
  engine::Use("", nullptr, 0);
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.message.empty());
  EXPECT_EQ(r.written, 1);
}

// A run stopped through its progress callback says it was cancelled, not that it failed.
TEST_F(ExchangeTest, StoppedExportSaysItWasCancelled) {
  const std::string path = dir.file("k.dbf");
  ASSERT_TRUE(cardfile::WriteSampleCardFile(path, 2500, 7, {}));
  engine::Use(base::os::QuotedFileName(path), &cardfile::CardImage, sizeof cardfile::CardImage);
  ExportFormat f;
  f.formatWord = kCsvFormatWord;
  f.yesNoAllowed = true;
  f.fieldOrder[0] = 10;
  f.target = dir.file("k.csv");
  long calls = 0;
  ExportRunResult r = RunExport(f, CardLabels{}, {}, [&](long done) {
    ++calls;
    return done < 1000;
  });
  engine::Use("", nullptr, 0);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.cancelled);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(r.written, 1000);
  EXPECT_EQ(r.message, "Der Export wurde abgebrochen.");
}

// The export dialog's calendar: the birthdays of the chosen cards as the same iCalendar file
// korvendb writes (the same events and UIDs), so a calendar importing either replaces the events.
TEST_F(ExchangeTest, CalendarExportMatchesTheBirthdayCommand) {
  const std::string path = dir.file("k.dbf");
  ASSERT_TRUE(cardfile::WriteSampleCardFile(path, 60, 3, {}));
  engine::Use(base::os::QuotedFileName(path), &cardfile::CardImage, sizeof cardfile::CardImage);
  ExportFormat f;
  f.formatWord = kIcsFormatWord;
  f.target = dir.file("k.ics");
  ExportRunResult r = RunExport(f, CardLabels{}, {});
  f.source = 3;  // the marked cards only
  f.target = dir.file("marked.ics");
  long marked = 0;
  for (engine::GoTop(); !engine::dEOF(); engine::SKIP(1)) marked += cardfile::CardImage.Markieren && !cardfile::CardImage.deleted;
  ExportRunResult m = RunExport(f, CardLabels{}, {});
  engine::Use("", nullptr, 0);
  ASSERT_TRUE(r.ok) << r.message;
  ASSERT_TRUE(m.ok) << m.message;
  EXPECT_EQ(m.written, marked);

  ASSERT_EQ(std::system(("'" KORVENDB_PATH "' birthdays '" + path + "' --days 0 --ics '" + dir.file("cmd.ics") +
                         "' >/dev/null 2>&1").c_str()),
            0);
  auto withoutStamps = [](std::string text) {
    for (size_t at; (at = text.find("DTSTAMP:")) != std::string::npos;) text.erase(at, text.find("\r\n", at) + 2 - at);
    return text;
  };
  const std::string exported = withoutStamps(ReadFileBytes(dir.file("k.ics")));
  EXPECT_EQ(exported, withoutStamps(ReadFileBytes(dir.file("cmd.ics"))));
  EXPECT_NE(exported.find("RRULE:FREQ=YEARLY"), std::string::npos);
  auto events = [](const std::string& text) {
    size_t n = 0;
    for (size_t at = 0; (at = text.find("BEGIN:VEVENT", at)) != std::string::npos; ++at) ++n;
    return n;
  };
  EXPECT_GT(events(exported), events(ReadFileBytes(dir.file("marked.ics"))));
}

// ---- korvendb ----

struct ToolRun {
  int code = -1;
  std::string out, err;
};

ToolRun Korvendb(const std::string& args) {
  ToolRun r;
  FILE* p = popen(("COUNTRY=049 '" KORVENDB_PATH "' " + args + " 2>err.txt").c_str(), "r");
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = ReadFileBytes("err.txt");
  return r;
}

TEST_F(ExchangeTest, KorvendbRoundTrips) {
  ASSERT_EQ(Korvendb("demo d 40").code, 0);
  const std::string original = Korvendb("dump d/adressen.dbf").out;
  for (const char* target : {"out.txt", "out.dbf", "out.csv", "out.vcf"}) {
    SCOPED_TRACE(target);
    std::filesystem::remove("n.dbf");
    for (const char* s : {"n.DBT", "n.idl", "n.i1", "n.ORD", "n.ORT", "n.ode", "n.orx", "n.dbt", "n.ord", "n.ort"})
      std::filesystem::remove(s);
    ASSERT_EQ(Korvendb("create n.dbf").code, 0);
    ToolRun e = Korvendb(std::string("export d/adressen.dbf ") + target);
    ASSERT_EQ(e.code, 0) << e.err;
    ToolRun i = Korvendb(std::string("import n.dbf ") + target);
    ASSERT_EQ(i.code, 0) << i.err;
    EXPECT_EQ(Korvendb("check n.dbf").code, 0);
    // The text export carries no memos; compare what each carries. Every export carries the
    // birthday's century: the demo's birthdays of the 1900s come back in the 1900s.
    auto lines = [&](const std::string& dump, bool memo) {
      std::vector<std::string> out;
      std::istringstream in(dump);
      for (std::string line; std::getline(in, line);) {
        line = line.substr(line.find('\t'));
        if (!memo) line = line.substr(0, line.rfind('\t'));
        out.push_back(line);
      }
      std::sort(out.begin(), out.end());
      return out;
    };
    const bool memo = std::string(target) != "out.txt";
    EXPECT_EQ(lines(Korvendb("dump n.dbf").out, memo), lines(original, memo));
  }
  // The dBase export keeps the name given, and its memo file follows its letter case; the
  // import's kind words name the shipped formats on export too.
  for (const char* s : {"x.dbf", "x.dbt", "X.DBF", "X.DBT", "y.dbf", "Y.DBF", "z.dbf"}) std::filesystem::remove(s);
  ASSERT_EQ(Korvendb("export d/adressen.dbf x.dbf").code, 0);
  EXPECT_TRUE(std::filesystem::exists("x.dbf") && std::filesystem::exists("x.dbt"));
  EXPECT_FALSE(std::filesystem::exists("x.DBF") || std::filesystem::exists("x.DBT"));
  ToolRun named = Korvendb("export d/adressen.dbf --format dbase y.txt");
  ASSERT_EQ(named.code, 0) << named.err;
  EXPECT_NE(named.out.find("/y.dbf"), std::string::npos) << named.out;
  EXPECT_TRUE(std::filesystem::exists("y.dbf") && std::filesystem::exists("y.dbt"));
  ASSERT_EQ(Korvendb("export d/adressen.dbf --format text z.dbf").code, 0);
  EXPECT_EQ(ReadFileBytes("z.dbf").substr(0, 8), "Firma 1,");
  // A failed import: nothing changes, the reason on stderr.
  const std::string before = ReadFileBytes("n.dbf");
  WriteFileBytes("bad.txt", "a,b;c\r\nx,y,z;w;v\r\n");
  ToolRun bad = Korvendb("import n.dbf bad.txt");
  EXPECT_NE(bad.code, 0);
  EXPECT_NE(bad.err.find("kann nicht importiert werden"), std::string::npos) << bad.err;
  EXPECT_EQ(Korvendb("import n.dbf out.csv --map \"Nirgends->Name\"").code, 1);
  EXPECT_EQ(ReadFileBytes("n.dbf"), before);
  // A name longer than its field: refused and named, unless --cut accepts the cut.
  WriteFileBytes("lang.csv", "Name,Ort\r\nMüller-Lüdenscheidt-Oberhausen-Großkrotzenburg,Bonn\r\n");
  ToolRun refused = Korvendb("import n.dbf lang.csv");
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.err.find("Datensatz 1, Name: \"Müller-Lüdenscheidt-Oberhausen-Großkrotzenburg\" ist länger als 30"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(ReadFileBytes("n.dbf"), before);
  ToolRun cut = Korvendb("import n.dbf lang.csv --cut");
  EXPECT_EQ(cut.code, 0) << cut.err;
  EXPECT_NE(cut.err.find("wird gekürzt"), std::string::npos) << cut.err;
  EXPECT_NE(Korvendb("dump n.dbf").out.find("\tMüller-Lüdenscheidt-Oberhausen\t"), std::string::npos);
  EXPECT_NE(Korvendb("export d/adressen.dbf nichtda/out.txt").code, 0);
}

// Files that are no import source are refused with a message, whatever their name: nothing of
// them becomes a card.
TEST_F(ExchangeTest, FilesThatAreNoSourceAreRefused) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"brief.txt", kWordPerfectHeader + "Sehr geehrte Damen und Herren" + kWordPerfectField + "x"},
      {"rechnung.csv", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /Type /Catalog >>\nendobj\n"},
      {"daten.csv", std::string("Name,Ort\r\n") + std::string(200, '\0') + "\x01\x02\x03\r\n"},
      {"karten.vcf", "Name,Ort\r\nMeier,Bonn\r\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    WriteFileBytes(k.name, k.bytes);
    ImportSource source;
    std::string message;
    EXPECT_FALSE(LoadImportSource(k.name, ImportSource::Kind::kNone, CardLabels::Defaults(), &source, &message));
    EXPECT_NE(message.find("kann nicht importiert werden"), std::string::npos) << message;
  }
}

// A failed export on a full disk says so and leaves no partial file (a small file system of its
// own, where the machine lets a test mount one).
TEST_F(ExchangeTest, ExportOnAFullDiskRemovesItsTarget) {
  if (std::system("unshare -rm true 2>/dev/null") != 0) GTEST_SKIP() << "unshare geht hier nicht";
  ASSERT_EQ(Korvendb("demo d 300").code, 0);
  std::filesystem::create_directory("voll");
  for (const char* target : {"out.dbf", "out.csv", "out.vcf"}) {
    SCOPED_TRACE(target);
    const std::string script = std::string("mount -t tmpfs -o size=48k tmpfs voll && COUNTRY=049 '") + KORVENDB_PATH +
                               "' export d/adressen.dbf voll/" + target + " 2>err.txt; echo \\$?; ls voll";
    FILE* p = popen(("unshare -rm sh -c \"" + script + "\"").c_str(), "r");
    std::string out;
    char buf[512];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
    EXPECT_EQ(out, "1\n") << "exit code, then what is left in the directory";
    EXPECT_NE(ReadFileBytes("err.txt").find("Datenträger voll"), std::string::npos) << ReadFileBytes("err.txt");
  }
}

// Dates other programs write, typed without leading zeros in a semicolon file: refused and
// listed without --cut, stored as the days they name with it, and another dBase reader reads
// the whole card file afterwards.
TEST_F(ExchangeTest, KorvendbStoresForeignDatesAsTheDaysTheyName) {
  ASSERT_EQ(Korvendb("create n.dbf").code, 0);
  WriteFileBytes("geb.csv", "Name;Geb. Datum;E-Mail\r\nA;1.1.1960;a@b.de\r\nB;1.12.1960;\r\nC;14.3.75;\r\n"
                            "D;31.2.1960;\r\n;;\r\n");
  const std::string before = ReadFileBytes("n.dbf");
  ToolRun refused = Korvendb("import n.dbf geb.csv");
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.err.find("Spalte \"E-Mail\" ist mit keinem Kartenfeld verbunden"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("Datensatz 4, Geb. Datum: \"31.2.1960\" ist kein gültiges Datum"), std::string::npos)
      << refused.err;
  EXPECT_EQ(ReadFileBytes("n.dbf"), before);
  ToolRun cut = Korvendb("import n.dbf geb.csv --cut");
  ASSERT_EQ(cut.code, 0) << cut.err;
  EXPECT_NE(cut.out.find("Importiert: 4 Karten"), std::string::npos) << cut.out;
  EXPECT_EQ(Korvendb("check n.dbf").code, 0);
  // One card is one "Karte".
  WriteFileBytes("eine.csv", "Name;Geb. Datum\r\nE;2.3.1961\r\n");
  ASSERT_EQ(Korvendb("create eine.dbf").code, 0);
  ToolRun one = Korvendb("import eine.dbf eine.csv");
  EXPECT_NE(one.out.find("Importiert: 1 Karte in "), std::string::npos) << one.out << one.err;
  if (std::system("/usr/bin/python3 -c 'import dbfread' 2>/dev/null") != 0) GTEST_SKIP() << "dbfread fehlt";
  WriteFileBytes("read.py",
                 "import dbfread\n"
                 "for r in dbfread.DBF('n.dbf', encoding='cp1252', char_decode_errors='strict'):\n"
                 "    print(r['FELD10'].strip(), r['DATUM'], (r['MEMO'] or '').strip())\n");
  ASSERT_EQ(std::system("/usr/bin/python3 read.py > dbf.txt 2>dbf.err"), 0) << ReadFileBytes("dbf.err");
  const std::string centuryOf75 = std::to_string(engine::CenturyBase() / 100);
  EXPECT_EQ(ReadFileBytes("dbf.txt"), "A 1960-01-01 E-Mail: a@b.de\nB 1960-12-01 \nC " + centuryOf75 +
                                          "75-03-14 \nD None \n");
}

}  // namespace

namespace {

// Other programs read what the export writes: python3-dbfread the dBase table with its memos,
// LibreOffice Calc the CSV and the delimited text with their columns and umlauts.
TEST_F(ExchangeTest, ExportsOpenInOtherPrograms) {
  ASSERT_EQ(Korvendb("demo d 20").code, 0);
  ASSERT_EQ(Korvendb("export d/adressen.dbf out.dbf").code, 0);
  ASSERT_EQ(Korvendb("export d/adressen.dbf out.csv").code, 0);
  ASSERT_EQ(Korvendb("export d/adressen.dbf out.txt").code, 0);
  const std::string dump = Korvendb("dump d/adressen.dbf").out;
  // A card with a memo and an umlaut in its name, from the dump (record, flag, fields...).
  std::string name, memo;
  std::istringstream in(dump);
  for (std::string line; std::getline(in, line) && memo.empty();) {
    std::vector<std::string> cols;
    std::istringstream fields(line);
    for (std::string c; std::getline(fields, c, '\t');) cols.push_back(c);
    if (cols.size() == 35 && !cols[34].empty()) {
      name = cols[11];
      memo = cols[34].substr(0, cols[34].find("\\n"));
    }
  }
  ASSERT_FALSE(memo.empty());

  if (std::system("/usr/bin/python3 -c 'import dbfread' 2>/dev/null") == 0) {
    WriteFileBytes("read.py",
                   "import dbfread\n"
                   "t = dbfread.DBF('out.dbf', encoding='cp1252', char_decode_errors='strict')\n"
                   "for r in t:\n"
                   "    print(r['NAME'] + '\\t' + (r['MEMO'] or '').split('\\r\\n')[0])\n");
    ASSERT_EQ(std::system("/usr/bin/python3 read.py > dbf.txt 2>dbf.err"), 0) << ReadFileBytes("dbf.err");
    const std::string read = ReadFileBytes("dbf.txt");
    EXPECT_NE(read.find(name + "\t" + memo), std::string::npos) << read;
    EXPECT_EQ(std::count(read.begin(), read.end(), '\n'), 20);
  }
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "soffice fehlt (libreoffice-calc-nogui)";
  std::filesystem::copy_file("out.txt", "text.csv");
  const std::string lo = "HOME=" + dir.path() + " soffice -env:UserInstallation=file://" + dir.path() +
                         "/lo --headless --convert-to 'csv:Text - txt - csv (StarCalc):9,34,76' --outdir conv ";
  // The dBase export with its memo file beside it (out.dbf, out.dbt): Calc shows the memos.
  ASSERT_EQ(std::system((lo + "--infilter='dBase:1252' out.dbf >>lo.log 2>&1").c_str()), 0);
  const std::string table = ReadFileBytes("conv/out.csv");
  EXPECT_NE(table.find("\t" + name + "\t"), std::string::npos) << table.substr(0, 400);
  EXPECT_NE(table.find(memo), std::string::npos) << ReadFileBytes("lo.log");
  std::filesystem::remove("conv/out.csv");
  ASSERT_EQ(std::system((lo + "--infilter='CSV:44,34,76,1' out.csv >>lo.log 2>&1").c_str()), 0);
  ASSERT_EQ(std::system((lo + "--infilter='CSV:44/59,34,1252,1' text.csv >>lo.log 2>&1").c_str()), 0);
  for (const char* file : {"conv/out.csv", "conv/text.csv"}) {
    const std::string csv = ReadFileBytes(file);
    ASSERT_FALSE(csv.empty()) << file << ReadFileBytes("lo.log");
    std::string header = csv.substr(0, csv.find('\n'));
    EXPECT_EQ(std::count(header.begin(), header.end(), '\t') + 1, std::string(file) == "conv/out.csv" ? 33 : 32)
        << header;
    EXPECT_NE(header.find("Straße Nr."), std::string::npos) << header;
    EXPECT_NE(csv.find("\t" + name + "\t"), std::string::npos) << file;
  }
}

}  // namespace
