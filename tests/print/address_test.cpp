// The address block, the salutation, a letter's placeholders, the label sheets and the print
// job's labels side by side.
#include <gtest/gtest.h>

#include "base/charset.h"
#include "print/core/address.h"
#include "print/core/letter.h"
#include "print/core/print_job.h"
#include "print/core/sheets.h"

namespace print {
namespace {

// A card from UTF-8 texts by field number.
CardTexts Card(std::initializer_list<std::pair<int, const char*>> fields) {
  // Fields not listed stay empty. The texts are converted because the print code works on
  // Windows-1252.
  CardTexts c;
  for (const auto& [f, text] : fields) c[static_cast<size_t>(f)] = base::Utf8ToCp1252(text);
  return c;
}

// Converted back so that results compare with the UTF-8 literals of this source and read properly
// when a test fails.
std::vector<std::string> Utf8(const std::vector<std::string>& cp1252) {
  std::vector<std::string> out;
  for (const std::string& s : cp1252) out.push_back(base::Cp1252ToUtf8(s));
  return out;
}

// Fields 7 to 10 share one line, which stands below the firm and above field 3; postcode and town
// share the last. Each part is trimmed before joining, so "Herr   ", no title, "  Jörg " and
// "Schröder      " give "Herr Jörg Schröder" with single blanks, and an empty card gives no lines
// at all.
TEST(AddressBlock, ClosesUpEmptyLinesAndJoinsThePersonsParts) {
  struct Case { CardTexts card; std::vector<std::string> lines; } cases[] = {
      {Card({{1, "Müller & Söhne GmbH"}, {3, "Einkauf"}, {4, "Hauptstraße 5"}, {5, "10115"}, {6, "Berlin"},
             {7, "Frau"}, {8, "Dr."}, {9, "Erika"}, {10, "Schäfer"}}),
       {"Müller & Söhne GmbH", "Frau Dr. Erika Schäfer", "Einkauf", "Hauptstraße 5", "10115 Berlin"}},
      // Blank-padded fields as the card file stores them, no title, no firm.
      {Card({{7, "Herr   "}, {9, "  Jörg "}, {10, "Schröder      "}, {4, "Am Mühlbach 3 "}, {5, "88662  "},
             {6, "Überlingen"}}),
       {"Herr Jörg Schröder", "Am Mühlbach 3", "88662 Überlingen"}},
      {Card({{1, "Nordlicht Versand"}, {2, "Lager Nord"}, {6, "Kiel"}}), {"Nordlicht Versand", "Lager Nord", "Kiel"}},
      {Card({}), {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8(AddressLines(c.card)), c.lines);
    EXPECT_LE(AddressLines(c.card).size(), static_cast<size_t>(kAddressLines));
  }
  // The block is the same lines joined by line feeds, with none after the last.
  EXPECT_EQ(AddressBlock(cases[1].card), base::Utf8ToCp1252("Herr Jörg Schröder\nAm Mühlbach 3\n88662 Überlingen"));
}

// The form of address in field 7 picks the wording, whatever its case, and "herrn" counts as Herr.
// Of the title, Dr. and Prof. are kept: "Dr. med." shrinks to "Dr." and "Dipl.-Ing." goes. The
// first name is left out. Without a surname, or with a form such as "Firma", the general
// salutation is used even if a name is there.
TEST(AddressBlock, SalutationFromAnredeTitelAndName) {
  struct Case { CardTexts card; const char* said; } cases[] = {
      {Card({{7, "Frau"}, {8, "Dr."}, {9, "Erika"}, {10, "Müller"}}), "Sehr geehrte Frau Dr. Müller,"},
      {Card({{7, "Herr"}, {9, "Jörg"}, {10, "Schröder"}}), "Sehr geehrter Herr Schröder,"},
      {Card({{7, "herrn"}, {10, "Schröder"}}), "Sehr geehrter Herr Schröder,"},
      {Card({{7, "Frau"}, {8, "Prof. Dr."}, {10, "von der Heide"}}), "Sehr geehrte Frau Prof. Dr. von der Heide,"},
      {Card({{7, "Herr"}, {8, "Dr. med."}, {10, "Lange"}}), "Sehr geehrter Herr Dr. Lange,"},
      {Card({{7, "Herr"}, {8, "Dipl.-Ing."}, {10, "Krause"}}), "Sehr geehrter Herr Krause,"},
      {Card({{7, "Familie"}, {10, "Weber"}}), "Sehr geehrte Familie Weber,"},
      {Card({{1, "Nordlicht Versand GmbH"}}), "Sehr geehrte Damen und Herren,"},
      {Card({{1, "Autohaus Süd"}, {7, "Frau"}}), "Sehr geehrte Damen und Herren,"},  // no name
      {Card({{7, "Firma"}, {10, "Krause"}}), "Sehr geehrte Damen und Herren,"},
  };
  for (const Case& c : cases) EXPECT_EQ(base::Cp1252ToUtf8(Salutation(c.card)), c.said);
}

TEST(LetterTemplate, PlaceholdersAreFilledByLabelAndUnknownOnesNamed) {
  CardTexts card = Card({{7, "Frau"}, {9, "Käthe"}, {10, "von der Heide"}, {4, "Im Grünen Winkel 37"}, {18, "  .  .  "}});
  Placeholders names;
  // Labels are found by position, counted from 0, so labels[8] below belongs to field 9.
  for (const char* l : StandardLabels()) names.labels.push_back(l);
  names.labels[8] = "Rufname";  // the user renamed Vorname
  names.date = "03.01.2027";
  std::vector<std::string> unknown;
  // The standard label still works after the renaming, and in small letters, so Käthe appears
  // twice. Field 18 holds a date mask without digits and counts as empty. An unknown placeholder
  // stays in the text as written.
  EXPECT_EQ(FillPlaceholders("«Briefanrede» «Rufname» «vorname» «Straße Nr.» am «Datum»; «Geb. Datum»|«Gibts» «Gibts» «x",
                             card, names, &unknown),
            "Sehr geehrte Frau von der Heide, Käthe Käthe Im Grünen Winkel 37 am 03.01.2027; |«Gibts» «Gibts» «x");
  // Used twice in the text, but reported once.
  EXPECT_EQ(unknown, (std::vector<std::string>{"Gibts"}));
  // A « without its » further on the line stays text.
  EXPECT_EQ(FillPlaceholders("a « b\n«Name»", card, names), "a « b\nvon der Heide");
}

TEST(LetterTemplate, SubjectLineBodyParagraphsAndForeignFiles) {
  // The byte order mark is skipped and the "Betreff:" line becomes the subject. A single line
  // break stays inside its paragraph; one or more blank lines start a new one.
  LetterTemplate t = ParseLetterTemplate("\xEF\xBB\xBF" "Betreff: Fest für «Vorname»\r\n\r\nerste Zeile\r\nzweite\r\n\r\n\r\nletzter Absatz\r\n");
  EXPECT_EQ(t.subject, "Fest für «Vorname»");
  LetterSettings s;
  s.templ = t;
  s.date = "03.01.2027";
  // The blank second line is left out of the return line, and the first line also serves as the
  // signature.
  s.sender = {"Erika Muster", " ", "Hauptstr. 1"};
  Letter l = MakeLetter(Card({{7, "Herr"}, {9, "Jörg"}, {10, "Schröder"}}), s);
  EXPECT_EQ(l.subject, "Fest für Jörg");
  EXPECT_EQ(l.paragraphs, (std::vector<std::string>{"erste Zeile\nzweite", "letzter Absatz"}));
  EXPECT_EQ(l.salutation, "Sehr geehrter Herr Schröder,");
  EXPECT_EQ(l.returnLine, "Erika Muster · Hauptstr. 1");
  EXPECT_EQ(l.signature, "Erika Muster");
  // No closing was set above, so this is the default.
  EXPECT_EQ(l.closing, "Mit freundlichen Grüßen");
  // A file another editor saved in Windows-1252 reads the same.
  EXPECT_EQ(ParseLetterTemplate(base::Utf8ToCp1252("Grüße an «Vorname»")).body, "Grüße an «Vorname»");
}

// A specification reads columns x rows : width x height : left,top : pitch across,pitch down, in
// millimetres. A bare "3x8" names a standard sheet. Left-out margins centre the labels on A4: for
// 1x1:100x50 that is (210 - 100) / 2 = 55 and (297 - 50) / 2 = 123.5. A left-out pitch equals the
// label's size.
TEST(LabelSheets, StandardSheetsAndTheUsersOwn) {
  std::string message;
  struct Case { const char* spec; int columns, rows; double w, h, left, top, px, py; } cases[] = {
      {"3x8", 3, 8, 70, 37, 0, 0.5, 70, 37},
      {"3x7", 3, 7, 70, 42.3, 0, 0.45, 70, 42.3},
      {"2x8", 2, 8, 105, 37, 0, 0.5, 105, 37},
      {"2x7", 2, 7, 99.1, 38.1, 4.65, 15.15, 101.6, 38.1},
      {"2x5:90x50:10,20:100,52", 2, 5, 90, 50, 10, 20, 100, 52},
      {"1x1:100x50", 1, 1, 100, 50, 55, 123.5, 100, 50},  // no margins: in the middle
  };
  for (const Case& c : cases) {
    std::optional<LabelSheet> s = FindLabelSheet(c.spec, &message);
    ASSERT_TRUE(s) << c.spec << ": " << message;
    EXPECT_EQ(s->columns, c.columns) << c.spec;
    EXPECT_EQ(s->rows, c.rows) << c.spec;
    EXPECT_DOUBLE_EQ(s->labelWidth, c.w) << c.spec;
    EXPECT_DOUBLE_EQ(s->labelHeight, c.h) << c.spec;
    EXPECT_DOUBLE_EQ(s->left, c.left) << c.spec;
    EXPECT_DOUBLE_EQ(s->top, c.top) << c.spec;
    EXPECT_DOUBLE_EQ(s->pitchX, c.px) << c.spec;
    EXPECT_DOUBLE_EQ(s->pitchY, c.py) << c.spec;
    // Labels count from 0, and the last lies furthest right and down, so if it fits on A4 they all
    // do. The extra 0.01 mm absorbs rounding in the sums.
    RectMm last = s->Label(s->LabelsPerSheet() - 1);
    EXPECT_LE(last.Right(), 210.01) << c.spec;
    EXPECT_LE(last.Bottom(), 297.01) << c.spec;
  }
  // Among them: an unknown short name, margins or sizes cut short, no columns, a pitch of 60 under
  // 70 mm wide labels, which would overlap, and sheets larger than A4, as 9 x 37 = 333 mm down or
  // 3 x 80 = 240 mm across.
  for (const char* wrong : {"4x9", "3x8:70", "3x8:70x37:0", "0x8:70x37", "2.5x8:70x37", "3x8:70x37:0,0:60,37",
                            "3x9:70x37", "3x8:80x37", "3x8:70x37:-1,0", "3x8:7x3"}) {
    // Emptied each time, so a message left by the specification before cannot pass for this one's.
    message.clear();
    EXPECT_FALSE(FindLabelSheet(wrong, &message)) << wrong;
    EXPECT_FALSE(message.empty()) << wrong;
  }
}

TEST(LabelSheets, TheJobSetsLabelsSideBySideFromTheFirstFreeOne) {
  std::string message;
  const LabelSheet sheet = *FindLabelSheet("3x8", &message);
  const PrintFormat format = LabelFormat(sheet);
  // The format marks the label's width with its empty last column: the job finds three across.
  PrintJob fromFormat(format, 50, format.deviceHeight);
  EXPECT_EQ(fromFormat.Grid().across, 3);
  EXPECT_EQ(fromFormat.RecordsPerPage(), 24);
  // A sheet of which 22 labels are used: 50 cards take the last 2, then two sheets more.
  PrintJob job(format, 50, fromFormat.Grid());
  // 24 - 22 = 2 cards fit on the first sheet and the other 48 fill two more. Pages count from 1,
  // card positions from 0.
  job.SkipSlots(22);
  EXPECT_EQ(job.PageCount(), 3);
  EXPECT_EQ(job.FirstOnPage(1), 0);
  EXPECT_EQ(job.LastOnPage(1), 1);
  EXPECT_EQ(job.FirstOnPage(2), 2);
  EXPECT_EQ(job.LastOnPage(3), 49);
  std::vector<std::string> drawn;
  auto fetch = [](int position, DataFieldValues* v) {
    (*v)[10] = "N" + std::to_string(position);
    (*v)[6] = "Ort";
    return true;
  };
  // The callback gets the object and the offset of its label; the place on the sheet is the sum of
  // both.
  job.PrintPage(1, fetch, [&](const PrintObject& o, const std::string& text, int x, int y) {
    drawn.push_back(text + "@" + std::to_string(o.left + x) + "," + std::to_string(o.top + y));
  });
  // Slots 22 and 23: the last row's middle and right label (7 × 37 mm down), the text 5 mm
  // and 4 mm inside.
  EXPECT_EQ(drawn, (std::vector<std::string>{"N0\nOrt@886,3112", "N1\nOrt@1713,3112"}));
  // A format whose last column holds an object is a list: one block a row.
  PrintFormat list = format;
  PlaceObject(list, 2, 1, "Ort", 6);
  EXPECT_EQ(PrintJob(list, 50, list.deviceHeight).Grid().across, 1);
  // So is a new format whose last column stayed empty: its last line is half-way across.
  PrintFormat fresh = CreateFormat(210, 297, 2, 3, {2480, 3508, 50, 40, 10});
  // The empty last column alone does not make a label format: it starts at 105 of 210 mm, yet the
  // job keeps to one block across.
  PlaceObject(fresh, 1, 1, "Name", 10);
  EXPECT_EQ(PrintJob(fresh, 50, fresh.deviceHeight).Grid().across, 1);
}

TEST(Envelopes, TheAddressLiesInTheWindow) {
  for (const EnvelopeSize& e : EnvelopeSizes()) {
    PrintFormat f = EnvelopeFormat(e, "Erika Muster · Hauptstr. 1");
    // Has to hold before objects[1] is used below: the sender line comes first, the address
    // second.
    ASSERT_EQ(f.objects.size(), 2u) << e.name;
    RectMm window = EnvelopeWindow(e);
    for (const PrintObject& o : f.objects) {
      EXPECT_GE(o.left / kUnitsPerMm, window.x) << e.name;
      EXPECT_GE(o.top / kUnitsPerMm, window.y) << e.name;
    }
    EXPECT_EQ(f.objects[1].dataField, kAddressField);
    // Six lines of the estimated height, counted from the top of the address, may pass the
    // window's lower edge by half a millimetre at most.
    EXPECT_LE(f.objects[1].top / kUnitsPerMm + 6 * EstimatedLineHeight(f.objects[1].font) / kUnitsPerMm,
              window.Bottom() + 0.5)
        << e.name << ": six lines fit the window";
    EXPECT_EQ(EnvelopeFormat(e, "").objects.size(), 1u) << "no sender line";
  }
  EXPECT_EQ(FindEnvelope("dl")->width, 220);
  // A size that is not in the list gives an empty result, so callers must test it before use.
  EXPECT_FALSE(FindEnvelope("C4"));
}

}  // namespace
}  // namespace print
