// Labels, envelopes and letters as the real program writes them (`korven --print --labels …`),
// read back with poppler's word boxes: every chosen card's name is there, each label inside its
// cell, each address inside the window of the envelope or the DIN 5008 address field; the ODT
// letters opened by LibreOffice say the same names and salutations.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cmath>
#include <fstream>
#include <map>
#include <set>

#include "cardfile/core/card_indexes.h"
#include "cardfile/core/controller.h"
#include "cardfile/core/sample_data.h"
#include "base/charset.h"
#include "print/core/sheets.h"
#include "print/ui/print_values.h"
#include "engine_test.h"
#include "pdf_words.h"
#include "scripted_host.h"
#include "temp_dir.h"

namespace print::ui {
namespace {

// The rectangle is widened by slack millimetres on each side, so a word touching the edge still
// counts as inside despite rounding.
bool Inside(const Word& w, const RectMm& r, double slack) {
  return w.x0 >= r.x - slack && w.y0 >= r.y - slack && w.x1 <= r.Right() + slack && w.y1 <= r.Bottom() + slack;
}

// The last word of a text: "von der Heide" is found as "Heide".
QString LastWord(const QString& s) { return s.split(' ', Qt::SkipEmptyParts).value(s.split(' ', Qt::SkipEmptyParts).size() - 1); }

// SetUp writes the card file that the tests share. Chosen reads it back in this process to get the
// expected texts, and Korven starts the real program on the same file. The tests then compare the
// PDF or ODT with what Chosen returned.
class LabelsAndLetters : public EngineTest {
 protected:
  // 60 sample cards, and three marked ones of our own: a firm without a person, a long name
  // with two titles, and a man.
  void SetUp() override {
    // The base SetUp has to run first, because it prepares the directory and engine that the
    // following calls use.
    EngineTest::SetUp();
    ASSERT_TRUE(cardfile::WriteSampleCardFile(Cards(), 60));
    ASSERT_TRUE(cardfile::BuildCardFileIndexes(Cards(), {1, 2}, true));
    ScriptedHost host;
    cardfile::CardFileController c(host);
    ASSERT_TRUE(c.Open(Cards(), false));
    struct Own { const char *firm, *anrede, *title, *first, *name, *street, *postcode, *town; } own[] = {
        {"Nordlicht Versand GmbH", "", "", "", "", "Hafenstraße 1", "24103", "Kiel"},
        {"", "Frau", "Prof. Dr.", "Annemarie-Luise", "Hohenzollern-Sigmaringen", "Königsallee 120", "40213",
         "Düsseldorf"},
        {"", "Herr", "", "Jörg", "Schröder", "Am Mühlbach 3", "88662", "Überlingen"},
    };
    for (const Own& o : own) {
      cardfile::CardRecord r{};
      // The named fields are blanked first, so those that the table below does not mention hold
      // empty text and not leftover zero bytes.
      for (int f = 1; f <= 17; ++f) r.SetDisplayField(f, "");
      r.DATUM = "  .  .  ";
      const std::pair<int, const char*> fields[] = {{1, o.firm},  {7, o.anrede},  {8, o.title},   {9, o.first},
                                                    {10, o.name}, {4, o.street}, {5, o.postcode}, {6, o.town}};
      // Card texts are Windows-1252 while the source literals are UTF-8, so "Jörg" has to be
      // converted before it is stored.
      for (const auto& [f, text] : fields) r.SetDisplayField(f, base::Utf8ToCp1252(text));
      // The mark is what the --marked runs select by, and group 3 is what AGroupGetsItsCardsOnly
      // asks for.
      r.Markieren = true;
      r.SetGroup(3, true);
      ASSERT_TRUE(c.Cards().Append(r));
    }
    c.Cards().Commit();
    // The file is closed and the engine reset so that the program, started later as its own
    // process, and the next controller both begin from the finished file on disk.
    c.Destroy();
    engine::ResetEngine();
  }

  std::string Cards() const { return dir_.file("adressen.dbf"); }

  // The chosen cards in the list's order: their texts (UTF-8) by field.
  std::vector<DataFieldValues> Chosen(bool marked) {
    ScriptedHost host;
    cardfile::CardFileController c(host);
    EXPECT_TRUE(c.Open(Cards(), false));
    c.ShowAll();
    std::vector<DataFieldValues> out;
    // ListedRows gives the rows in list order, either the marked ones or the whole list. The
    // position in the result is therefore the position the tests expect on the sheets.
    for (int row : ListedRows(c.List(), marked)) {
      DataFieldValues v;
      FetchListed(c.List(), nullptr, row, &v);
      // Converted here once, so that the tests can hand the texts to QString::fromStdString, which
      // expects UTF-8.
      for (std::string& t : v) t = base::Cp1252ToUtf8(t);
      out.push_back(v);
    }
    // Closed and reset before returning, since each test starts the program on the same file
    // afterwards.
    c.Destroy();
    engine::ResetEngine();
    return out;
  }

  Ran Korven(const QStringList& args) {
    // The card file's path goes last, behind the options.
    return RunProgram(KORVEN_PATH, args + QStringList{QString::fromStdString(Cards())});
  }
  QString Out(const char* name) { return QString::fromStdString(dir_.file(name)); }
};

TEST_F(LabelsAndLetters, EveryLabelLiesInItsCellOnEachSheetAndStartsAtTheFreeOne) {
  const std::vector<DataFieldValues> cards = Chosen(false);
  ASSERT_EQ(cards.size(), 63u);
  // The start values cover an unused sheet, a start in the middle and, with 14 on a sheet of 2 by
  // 7, the very last label. The last case describes its sheet by measurements instead of a short
  // name.
  struct Case { std::string sheet; int start; } cases[] = {{"3x8", 1}, {"3x7", 5}, {"2x8", 1}, {"2x7", 14},
                                                           {"2x5:90x50:10,20:100,52", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sheet + " ab " + std::to_string(c.start));
    std::string message;
    const std::optional<LabelSheet> sheet = FindLabelSheet(c.sheet, &message);
    ASSERT_TRUE(sheet) << message;
    Ran run = Korven({"--print", "--labels", QString::fromStdString(c.sheet), "--start", QString::number(c.start),
                      "--pdf", Out("labels.pdf")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const std::vector<Page> pages = WordBoxes(dir_.file("labels.pdf"));
    const int per = sheet->LabelsPerSheet();
    // Labels skipped before the start count as used, and the division rounds up. For "3x7" from
    // label 5 that is (63 + 4 + 20) / 21 = 4 sheets; for "2x7" from 14 it is (63 + 13 + 13) / 14 =
    // 6.
    ASSERT_EQ(static_cast<int>(pages.size()), (63 + c.start - 1 + per - 1) / per);
    // The words of each cell, and not one word outside a cell.
    std::map<int, QStringList> inCell;  // by the card's position
    for (size_t p = 0; p < pages.size(); ++p) {
      for (const Word& w : pages[p]) {
        int slot = -1;
        // Takes the first label that contains the word whole; the tolerance of a hundredth of a
        // millimetre absorbs rounding only, so a word crossing a label's edge finds no slot and
        // fails below.
        for (int s = 0; s < per && slot < 0; ++s)
          if (Inside(w, sheet->Label(s), 0.01)) slot = s;
        ASSERT_GE(slot, 0) << "outside every label: " << Describe(w);
        // Turns sheet and slot back into the card's place in the list. With 21 labels and start 5,
        // slot 4 of the first sheet is card 0, and slot 0 of the second is 21 + 0 - 4 = 17. A
        // negative result means a label before the start.
        const int position = static_cast<int>(p) * per + slot - (c.start - 1);
        ASSERT_GE(position, 0) << "a used label was printed on: " << Describe(w);
        inCell[position] << w.text;
      }
    }
    // A card that printed nothing has no entry here, so equal sizes show that no card was left
    // out.
    ASSERT_EQ(inCell.size(), cards.size());
    for (size_t i = 0; i < cards.size(); ++i) {
      const DataFieldValues& card = cards[i];
      const QString name = QString::fromStdString(card[10]).trimmed();
      const QString town = QString::fromStdString(card[6]).trimmed();
      const QString firm = QString::fromStdString(card[1]).trimmed();
      // A label used beyond the last card would leave one of these positions empty, and its town
      // would then be missing.
      const QStringList& words = inCell[static_cast<int>(i)];
      if (!name.isEmpty()) {
        EXPECT_TRUE(words.contains(LastWord(name))) << name.toStdString() << " in " << words.join(' ').toStdString();
      }
      if (!firm.isEmpty()) {
        EXPECT_TRUE(words.contains(LastWord(firm))) << firm.toStdString();
      }
      // Checked without a condition, unlike name and firm: the town has to be filled on each card,
      // because the last word of an empty text is an empty string that no label contains.
      EXPECT_TRUE(words.contains(LastWord(town))) << town.toStdString() << " in " << words.join(' ').toStdString();
    }
  }
}

// The shipped ETIKETT.PDR through the print formats' own path: three labels across, eight down,
// each on its 70 × 37 mm label of the sheet although the list print keeps the printer's margins.
TEST_F(LabelsAndLetters, TheShippedLabelFormatFillsTheSheetsCells) {
  // The format is taken from the DRIVER directory beside the program under test, not from the
  // test's own directory.
  const QString format = QString::fromStdString(
      (std::filesystem::path(KORVEN_PATH).parent_path() / "DRIVER" / "ETIKETT.PDR").string());
  Ran run = Korven({"--print", format, "--pdf", Out("etikett.pdf")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const std::vector<Page> pages = WordBoxes(dir_.file("etikett.pdf"));
  // 63 / 24 rounds up to 3, the last sheet holding 15.
  ASSERT_EQ(pages.size(), 3u) << "63 cards, 24 a sheet";
  std::string message;
  const LabelSheet sheet = *FindLabelSheet("3x8", &message);
  std::map<int, std::pair<double, double>> corner;  // by label: where its text begins
  for (const Word& w : pages[0]) {
    int slot = -1;
    for (int s = 0; s < sheet.LabelsPerSheet() && slot < 0; ++s)
      if (Inside(w, sheet.Label(s), 0.01)) slot = s;
    ASSERT_GE(slot, 0) << "outside every label: " << Describe(w);
    // try_emplace leaves an existing entry alone, so the first word of a label sets the corner and
    // later words can only move it up or left. The result is the top-left corner of the label's
    // whole text block.
    auto [at, fresh] = corner.try_emplace(slot, w.x0, w.y0);
    at->second = {std::min(at->second.first, w.x0), std::min(at->second.second, w.y0)};
  }
  // Only the first sheet is measured, as the only one sure to show each of the 24 positions along
  // with the two full ones' spacing.
  EXPECT_EQ(corner.size(), 24u) << "every label of the first sheet is used";
  // The text begins 5 mm and 4 mm inside its label, on the last row as on the first.
  for (const auto& [slot, at] : corner) {
    // Measured against each label's own corner, so an error in the row or column pitch would add
    // up across the sheet and show on the far labels first.
    EXPECT_NEAR(at.first - sheet.Label(slot).x, kLabelInsetX, 0.3) << "label " << slot + 1;
    EXPECT_NEAR(at.second - sheet.Label(slot).y, kLabelInsetY, 0.3) << "label " << slot + 1;
  }
}

TEST_F(LabelsAndLetters, EnvelopesPutTheAddressIntoTheWindowUnderTheSenderLine) {
  const std::vector<DataFieldValues> marked = Chosen(true);
  ASSERT_GE(marked.size(), 3u);
  // Each size writes to the same env.pdf, so a round reads its own result before the next one
  // replaces it.
  for (const EnvelopeSize& size : EnvelopeSizes()) {
    SCOPED_TRACE(size.name);
    Ran run = Korven({"--envelope", size.name, "--sender", "Erika Muster", "--sender", "Hauptstr. 1", "--marked",
                      "--pdf", Out("env.pdf")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const std::vector<Page> pages = WordBoxes(dir_.file("env.pdf"));
    ASSERT_EQ(pages.size(), marked.size());
    const RectMm window = EnvelopeWindow(size);
    for (size_t i = 0; i < pages.size(); ++i) {
      QStringList words;
      for (const Word& w : pages[i]) {
        // One millimetre of slack here, against a hundredth for labels. The check covers the
        // sender line too, so nothing at all may be printed outside the window.
        EXPECT_TRUE(Inside(w, window, 1)) << Describe(w);
        words << w.text;
      }
      EXPECT_EQ(words.first(), "Erika") << "the sender line comes first";
      EXPECT_TRUE(words.contains(LastWord(QString::fromStdString(marked[i][6])))) << words.join(' ').toStdString();
    }
  }
  // The file still holds the last size of the loop. 649 x 459 points are 229 x 162 mm, which is C5
  // lying on its long side, so this line depends on C5 being the last entry of EnvelopeSizes.
  Ran page = RunProgram("pdfinfo", {Out("env.pdf")});
  EXPECT_TRUE(page.out.contains(QRegularExpression(R"(Page size:\s+649(\.\d+)? x 459(\.\d+)? pts)"))) << page.out.toStdString();
}

// What each marked card's letter must say.
struct Expected {
  QString surname, salutation;
};

// Builds the salutation from the card's fields without calling the program's own code, so that the
// two can disagree. The result keeps the order of the cards, and the tests pair both lists by
// index.
std::vector<Expected> ExpectedLetters(const std::vector<DataFieldValues>& marked) {
  std::vector<Expected> out;
  for (const DataFieldValues& card : marked) {
    QString anrede = QString::fromStdString(card[7]).trimmed();
    QString name = QString::fromStdString(card[10]).trimmed();
    QString title = QString::fromStdString(card[8]).trimmed();
    // Only "Prof" and "Dr" are spoken, in this fixed order, whatever else the title holds. "Prof.
    // Dr." gives "Prof. Dr. ", and an empty title adds nothing, not even a blank.
    QString spoken = title.contains("Prof") && title.contains("Dr") ? "Prof. Dr. "
                     : title.contains("Prof")                       ? "Prof. "
                     : title.contains("Dr")                         ? "Dr. "
                                                                    : "";
    // A missing name is tested first, so a firm with "Frau" or "Herr" but no person still gets the
    // general form; so does a name with any other form of address.
    QString salutation = name.isEmpty()       ? "Sehr geehrte Damen und Herren,"
                         : anrede == "Frau"   ? "Sehr geehrte Frau " + spoken + name + ","
                         : anrede == "Herr"   ? "Sehr geehrter Herr " + spoken + name + ","
                                              : "Sehr geehrte Damen und Herren,";
    out.push_back({name, salutation});
  }
  return out;
}

class Letters : public LabelsAndLetters {
 protected:
  void SetUp() override {
    LabelsAndLetters::SetUp();
    // The template mixes a subject line, a placeholder in running text and several in one line. It
    // has no salutation, so the one found in the output must have been added by the program.
    std::ofstream(dir_.file("brief.txt")) << "Betreff: Unser Sommerfest\n\nliebe(r) «Vorname», wir laden Sie "
                                             "herzlich ein.\n\nIhre Anschrift: «Straße Nr.», «PLZ» «Ort».\n";
  }
};

TEST_F(Letters, EachMarkedCardGetsALetterWithItsAddressInTheFieldAndItsSalutation) {
  const std::vector<DataFieldValues> marked = Chosen(true);
  const std::vector<Expected> expected = ExpectedLetters(marked);
  ASSERT_GE(marked.size(), 3u);
  QStringList salutations;
  for (const Expected& e : expected) salutations << e.salutation;
  // Checks the expectations themselves first: the three cards from SetUp must yield the male, the
  // titled female and the general form, or the comparison below would prove less than it seems.
  for (const char* said : {"Sehr geehrter Herr Schröder,", "Sehr geehrte Frau Prof. Dr. Hohenzollern-Sigmaringen,",
                           "Sehr geehrte Damen und Herren,"})
    EXPECT_TRUE(salutations.contains(QString::fromUtf8(said))) << said;
  Ran run = Korven({"--print", "--letter", Out("brief.txt"), "--sender", "Erika Muster", "--sender", "Hauptstr. 1",
                    "--sender", "12345 Musterstadt", "--date", "03.01.2027", "--marked", "--pdf", Out("briefe.pdf")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const std::vector<Page> pages = WordBoxes(dir_.file("briefe.pdf"));
  ASSERT_EQ(pages.size(), marked.size()) << "one page each: the text is short";
  // pdftotext ends each page with a form feed. Empty parts are kept, so that index i stays page i.
  const QStringList layout =
      RunProgram("pdftotext", {"-layout", Out("briefe.pdf"), "-"}).out.split('\f');
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(expected[i].surname.toStdString());
    // The address: the words below the sender line and above the subject, left of the fold.
    QStringList address;
    for (const Word& w : pages[i]) {
      // Skips words whose centre is right of 110 mm, above the address zone or well below the
      // address area, which leaves the recipient's lines. Those that remain must then lie within
      // the zone itself.
      if (w.cx() > 110 || w.cy() < din5008::kAddressZone.y - 1 || w.cy() > din5008::kAddressArea.Bottom() + 5)
        continue;
      EXPECT_TRUE(Inside(w, din5008::kAddressZone, 1)) << Describe(w);
      address << w.text;
    }
    // A firm without a person has no surname to look for; its town is still checked.
    if (!expected[i].surname.isEmpty()) {
      EXPECT_TRUE(address.contains(LastWord(expected[i].surname))) << address.join(' ').toStdString();
    }
    EXPECT_TRUE(address.contains(LastWord(QString::fromStdString(marked[i][6])))) << address.join(' ').toStdString();
    const QString text = layout.value(static_cast<qsizetype>(i));
    EXPECT_TRUE(text.contains(expected[i].salutation)) << text.toStdString();
    EXPECT_TRUE(text.contains("Unser Sommerfest"));
    EXPECT_TRUE(text.contains("Ihre Anschrift: " + QString::fromStdString(marked[i][4]).trimmed())) << text.toStdString();
    // U+00AB is the opening «, so a single unfilled placeholder would show here.
    EXPECT_FALSE(text.contains(QChar(0x00AB))) << "every placeholder filled";
  }
}

TEST_F(Letters, ALongLetterGoesOnToTheNextPageBetweenLines) {
  std::ofstream out(dir_.file("lang.txt"));
  out << "Betreff: Bericht\n";
  // The leading line break leaves a blank line between paragraphs, and the numbered word "Absatz"
  // makes each one countable in the PDF.
  for (int i = 1; i <= 60; ++i) out << "\nAbsatz " << i << " mit etwas Text, der eine Zeile füllt, «Ort».\n";
  // Closed by hand, because the program reads the file while this stream is still in scope and
  // buffered text would be missing.
  out.close();
  const int marked = static_cast<int>(Chosen(true).size());
  Ran run = Korven({"--letter", Out("lang.txt"), "--marked", "--pdf", Out("lang.pdf")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const std::vector<Page> pages = WordBoxes(dir_.file("lang.pdf"));
  // Counted over the whole file, so this is a minimum of two pages on average; the counts below
  // show that the text is complete.
  ASSERT_GE(static_cast<int>(pages.size()), 2 * marked) << "letters of two pages or more";
  int letters = 0, paragraphs = 0;
  for (const Page& page : pages) {
    for (const Word& w : page) {
      EXPECT_LE(w.y1, din5008::kBottom + 0.5) << Describe(w) << ": below the text's end";
      // Either salutation contains exactly one of these two words, so the count equals the number
      // of letters, and a salutation repeated on a following page would raise it.
      if (w.text == "geehrte" || w.text == "geehrter") ++letters;
      if (w.text == "Absatz") ++paragraphs;
    }
  }
  EXPECT_EQ(letters, marked);
  EXPECT_EQ(paragraphs, marked * 60) << "every line once: none lost or repeated at a page's end";
}

TEST_F(Letters, TheOdtLettersOpenInLibreOfficeWithTheSameNamesAndSalutations) {
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "soffice fehlt (libreoffice-writer-nogui)";
  const std::vector<Expected> expected = ExpectedLetters(Chosen(true));
  Ran run = Korven({"--letter", Out("brief.txt"), "--sender", "Erika Muster", "--marked", "--odt", Out("briefe.odt")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  // A profile and a HOME of its own keep the run apart from the user's settings and from a
  // LibreOffice that is already open, which could otherwise take over the request.
  Ran lo = RunProgram("soffice", {"-env:UserInstallation=file://" + Out("lo"), "--headless", "--convert-to", "pdf",
                                  "--outdir", Out("lo-out"), Out("briefe.odt")},
                      {"HOME=" + Out("lo")});
  ASSERT_EQ(lo.exitCode, 0) << lo.err.toStdString();
  // The converter keeps the base name and changes the extension, so briefe.odt becomes briefe.pdf
  // in the output directory.
  const std::string pdf = dir_.file("lo-out/briefe.pdf");
  // Here the empty part after the last form feed is dropped, because the number of parts is
  // compared with the number of letters.
  const QStringList pages = RunProgram("pdftotext", {"-layout", QString::fromStdString(pdf), "-"}).out.split('\f', Qt::SkipEmptyParts);
  ASSERT_EQ(static_cast<size_t>(pages.size()), expected.size()) << "one page a letter";
  const std::vector<Page> boxes = WordBoxes(pdf);
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_TRUE(pages[static_cast<qsizetype>(i)].contains(expected[i].salutation)) << pages[static_cast<qsizetype>(i)].toStdString();
    if (expected[i].surname.isEmpty()) continue;
    // Writer puts the address where form B wants it too.
    bool found = false;
    // Compared as a whole word: "Hohenzollern-Sigmaringen" has no blank and comes back as one box.
    // The name must stand inside the zone, since it also occurs in the salutation further down.
    for (const Word& w : boxes[i])
      if (w.text == LastWord(expected[i].surname) && Inside(w, din5008::kAddressZone, 1)) found = true;
    EXPECT_TRUE(found) << expected[i].surname.toStdString();
  }
}

TEST_F(Letters, WrongRequestsSayWhatIsWrongAndWriteNothing) {
  // «Vornahme» is a deliberate misspelling of «Vorname», so the template names a field that does
  // not exist.
  std::ofstream(dir_.file("falsch.txt")) << "Guten Tag «Vornahme»,\n";
  // Code 2 goes with requests that are wrong in themselves, code 1 with a template that cannot be
  // read or filled. Label 25 is one past the 24 of "3x8", and nine rows of 37 mm need 333 mm where
  // A4 has 297. In the sender, "Æ" and "ø" exist in Windows-1252 and only the smiley does not.
  struct Case { QStringList args; int code; QString says; } cases[] = {
      {{"--labels", "4x9", "--pdf", Out("x.pdf")}, 2, "Unbekannter Etikettenbogen"},
      {{"--labels", "3x8", "--start", "25", "--pdf", Out("x.pdf")}, 2, "zwischen 1 und 24"},
      {{"--labels", "3x9:70x37", "--pdf", Out("x.pdf")}, 2, "passen nicht auf ein A4-Blatt"},
      {{"--envelope", "C4", "--pdf", Out("x.pdf")}, 2, "DL, C6 oder C5"},
      {{"--envelope", "DL", "--sender", "Ærøskøbing ☺", "--pdf", Out("x.pdf")}, 2, "Windows-1252"},
      {{"--letter", Out("falsch.txt"), "--pdf", Out("x.pdf")}, 1, "«Vornahme»"},
      {{"--letter", Out("fehlt.txt"), "--pdf", Out("x.pdf")}, 1, "Briefvorlage kann nicht gelesen werden"},
      {{"--labels", "3x8", "--odt", Out("x.odt")}, 2, "nur für Briefe"},
      {{"--labels", "3x8", "--group", "Nachbarn", "--pdf", Out("x.pdf")}, 2, "Keine solche Gruppe"},
  };
  for (const Case& c : cases) {
    Ran run = Korven(c.args);
    EXPECT_EQ(run.exitCode, c.code) << c.args.join(' ').toStdString() << "\n" << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(c.says)) << run.err.toStdString();
    // The cases share two output names, which works only as long as none of them leaves a file
    // behind.
    EXPECT_FALSE(std::filesystem::exists(dir_.file("x.pdf")) || std::filesystem::exists(dir_.file("x.odt")))
        << c.args.join(' ').toStdString();
  }
}

TEST_F(Letters, AGroupGetsItsCardsOnly) {
  Ran run = Korven({"--labels", "3x8", "--group", "3", "--pdf", Out("g.pdf")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const std::vector<Page> pages = WordBoxes(dir_.file("g.pdf"));
  // One sheet holds 24 labels, so a run that ignored the group would print the 63 cards on three
  // sheets and fail here.
  ASSERT_EQ(pages.size(), 1u);
  QStringList words;
  for (const Word& w : pages[0]) words << w.text;
  for (const char* name : {"Nordlicht", "Hohenzollern-Sigmaringen", "Schröder"}) EXPECT_TRUE(words.contains(name)) << name;
}

}  // namespace
}  // namespace print::ui
