// `korven --print FORMAT.PDR --pdf OUT.pdf CARDFILE [--marked]`: the real program prints a
// sample card file to PDF, and poppler's tools read the PDF back.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>

#include "cardfile/core/card_indexes.h"
#include "cardfile/core/controller.h"
#include "cardfile/core/sample_data.h"
#include "base/charset.h"
#include "print/core/print_format.h"
#include "print/ui/print_values.h"
#include "scripted_host.h"
#include "engine_test.h"

namespace print::ui {
namespace {

struct Ran {
  int exitCode = -1;
  QString out, err;
};

Ran RunProgram(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(120000);
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
          QString::fromUtf8(p.readAllStandardError())};
}

int PdfPages(const std::string& pdf) {
  Ran info = RunProgram("pdfinfo", {QString::fromStdString(pdf)});
  QRegularExpressionMatch m = QRegularExpression(R"(Pages:\s+(\d+))").match(info.out);
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString PdfText(const std::string& pdf) {
  // Ligatures ("ffl" in "Löffler") come back as one character; compatibility form splits them.
  return RunProgram("pdftotext", {"-layout", QString::fromStdString(pdf), "-"}).out.normalized(QString::NormalizationForm_KC);
}

class PrintToPdf : public EngineTest {
 protected:
  // A card file of `count` sample cards, and a format with the name (field 10) and the town
  // (field 6) in its first row and an empty second row, whose block (590 + 1 for the last row)
  // is a little less than a fifth of the page.
  void MakeFiles(int count) {
    ASSERT_TRUE(cardfile::WriteSampleCardFile(dir_.file("adressen.dbf"), count));
    ASSERT_TRUE(cardfile::BuildCardFileIndexes(dir_.file("adressen.dbf"), {1, 2}, true));
    std::filesystem::create_directory(dir_.file("DRIVER"));
    PrintFormat f = CreateFormat(210, 297, 2, 2, {2100, 2970, 300, 250, 40});  // rows 590 apart
    f.defaultFont.SetFaceName("DejaVu Sans");
    f.defaultFont.height = -20;  // × 2100 / (5 × 210) = 40 units
    PlaceObject(f, 1, 1, "Name", 10);
    PlaceObject(f, 2, 1, "Ort", 6);
    std::string message;
    ASSERT_TRUE(SaveFormatFile(dir_.file("DRIVER"), "LISTE.PDR", f, &message)) << message;
  }

  // The names of the list's rows, in its order (all or the marked ones).
  std::vector<QString> ListedNames(bool marked) {
    ScriptedHost host;
    cardfile::CardFileController c(host);
    EXPECT_TRUE(c.Open(dir_.file("adressen.dbf"), false));
    c.ShowAll();
    std::vector<QString> names;
    for (int row : ListedRows(c.List(), marked))
      names.push_back(QString::fromStdString(base::Cp1252ToUtf8(std::string(c.List().At(row).fields[9]))));
    c.Destroy();
    engine::ResetEngine();
    return names;
  }

  Ran Print(const QStringList& extra = {}) {
    return RunProgram(KORVEN_PATH, QStringList{"--print", QString::fromStdString(dir_.file("DRIVER/LISTE.PDR")),
                                               "--pdf", QString::fromStdString(dir_.file("out.pdf")),
                                               QString::fromStdString(dir_.file("adressen.dbf"))} +
                                       extra);
  }
};

// Every name appears, each after the one before it.
void ExpectInOrder(const QString& text, const std::vector<QString>& names) {
  qsizetype at = 0;
  for (const QString& name : names) {
    qsizetype found = text.indexOf(name, at);
    ASSERT_GE(found, 0) << name.toStdString() << " missing after position " << at << " in:\n" << text.toStdString();
    at = found + name.size();
  }
}

TEST_F(PrintToPdf, TenCardsAtFiveAPageFillTwoPagesInTheListsOrder) {
  MakeFiles(10);
  std::vector<QString> names = ListedNames(false);
  ASSERT_EQ(names.size(), 10u);
  Ran run = Print();
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(PdfPages(dir_.file("out.pdf")), 2);
  QString text = PdfText(dir_.file("out.pdf"));
  ExpectInOrder(text, names);
  // The second page begins with the sixth card.
  QStringList pages = text.split('\f');
  ASSERT_GE(pages.size(), 2);
  EXPECT_TRUE(pages[1].contains(names[5])) << pages[1].toStdString();
  EXPECT_FALSE(pages[0].contains(names[5]));
}

TEST_F(PrintToPdf, ElevenCardsTakeAThirdPageForTheLastOne) {
  MakeFiles(11);
  std::vector<QString> names = ListedNames(false);
  ASSERT_EQ(Print().exitCode, 0);
  EXPECT_EQ(PdfPages(dir_.file("out.pdf")), 3);
  QStringList pages = PdfText(dir_.file("out.pdf")).split('\f');
  ASSERT_GE(pages.size(), 3);
  EXPECT_TRUE(pages[2].contains(names[10]));
  EXPECT_FALSE(pages[2].contains(names[9]));
}

TEST_F(PrintToPdf, MarkedPrintsOnlyTheMarkedCards) {
  MakeFiles(60);
  std::vector<QString> all = ListedNames(false);
  std::vector<QString> marked = ListedNames(true);
  ASSERT_GE(marked.size(), 1u) << "the sample marks about one card in twenty";
  ASSERT_LT(marked.size(), all.size());
  ASSERT_EQ(Print({"--marked"}).exitCode, 0);
  QString text = PdfText(dir_.file("out.pdf"));
  ExpectInOrder(text, marked);
  int pages = PdfPages(dir_.file("out.pdf"));
  EXPECT_EQ(pages, static_cast<int>((marked.size() + 4) / 5));
}

TEST_F(PrintToPdf, UnreadableFilesEndWithAGermanMessage) {
  MakeFiles(3);
  struct Case { QString format, cardFile, says; } cases[] = {
      {"DRIVER/FEHLT.PDR", "adressen.dbf", "FEHLT.PDR"},
      {"DRIVER/LISTE.PDR", "fehlt.dbf", "Kartei nicht gefunden"},
      {"DRIVER/LISTE.PDR", "DRIVER/LISTE.PDR", "Keine Kartei"},
  };
  for (const Case& c : cases) {
    Ran run = RunProgram(KORVEN_PATH, {"--print", QString::fromStdString(dir_.file(c.format.toStdString())), "--pdf",
                                       QString::fromStdString(dir_.file("out.pdf")),
                                       QString::fromStdString(dir_.file(c.cardFile.toStdString()))});
    EXPECT_EQ(run.exitCode, 1) << c.says.toStdString();
    EXPECT_TRUE(run.err.contains(c.says)) << run.err.toStdString();
    EXPECT_FALSE(std::filesystem::exists(dir_.file("out.pdf"))) << c.says.toStdString();
  }
  Ran usage = RunProgram(KORVEN_PATH, {"--print", "x.pdr"});
  EXPECT_EQ(usage.exitCode, 2);
  EXPECT_TRUE(usage.err.contains("Aufruf: korven --print")) << usage.err.toStdString();
}

}  // namespace
}  // namespace print::ui
