// The export and import dialogs, offscreen: what OK stores, and an import through DLG_IMPORT.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <cstdlib>

#include "platform/driver_directory.h"
#include "exchange/ui/exchange_dialogs.h"
#include "platform/profile.h"
#include "temp_dir.h"

using namespace exchange;

namespace {

// Controls carry their numeric id as object name, so id 101 is looked up as "101", at any depth
// below the dialog. findChild gives null when the name or the type W does not match, so callers
// that dereference at once rely on both being right.
template <typename W>
W* Find(QWidget& d, int id) {
  return d.findChild<W*>(QString::number(id));
}

TEST(ExchangeDialogs, ExportStoresTheChoice) {
  TempDir dir;
  const std::string ini = dir.file("KORVEN.INI");
  std::string driver = platform::PrepareDriverDirectory(dir.path(), KORVEN_DRIVER_SOURCE);
  std::vector<std::string> asked;
  ui::DialogServices s;
  // Each prompt text is noted, so an empty list after accept proves that OK went through without a
  // question.
  s.ask = [&](const std::string& text, const std::string&, const std::string&, const std::string&) {
    asked.push_back(text);
    return 1;
  };
  ui::ExportDialog d(ini, driver, dir.path(), CardLabels::Defaults(), s);
  auto* formats = Find<QComboBox>(d, 101);
  ASSERT_NE(formats, nullptr);
  EXPECT_EQ(formats->count(), 6);  // the shipped export formats
  EXPECT_GE(formats->findData(QStringLiteral("KALENDER.edr")), 0);  // the birthdays' calendar among them
  EXPECT_EQ(formats->currentData().toString().toStdString(), "ASCII1.edr");  // the default preselected
  // findData compares the spelling exactly, capitals included, and gives -1 for an unknown string,
  // which would clear the selection. That is why the extension is in capitals here.
  formats->setCurrentIndex(formats->findData(QStringLiteral("DBASE.EDR")));
  // A bare name is completed with the directory handed to the dialog, as the stored Dateiname
  // shows.
  Find<QLineEdit>(d, 100)->setText(QStringLiteral("karten.txt"));
  Find<QRadioButton>(d, 203)->setChecked(true);
  Find<QCheckBox>(d, 122)->setChecked(true);
  Find<QCheckBox>(d, 124)->setChecked(true);
  Find<QCheckBox>(d, 205)->setChecked(false);
  d.accept();
  EXPECT_TRUE(asked.empty());
  using platform::profile::GetString;
  // The dBase table's extension follows the letter case of the name typed (karten.dbf, karten.dbt).
  EXPECT_EQ(GetString(ini, "EXPORT", "Dateiname", "", 300), dir.path() + "/karten.dbf");
  EXPECT_EQ(GetString(ini, "EXPORT", "Exportformat", "", 300), "DBASE.EDR");
  EXPECT_EQ(GetString(ini, "EXPORT", "Ausgangsdaten", "", 300), "3");
  // Boxes 122 and 124 together store 5, which fits 1 + 4, one bit per box counted from 122.
  EXPECT_EQ(GetString(ini, "EXPORT", "Gruppen", "", 300), "5");
  EXPECT_EQ(GetString(ini, "EXPORT", "OEMKONVERT", "", 300), "0");

  // A directory that does not exist: prompt 2047, nothing stored, the dialog stays.
  ui::ExportDialog again(ini, driver, dir.path(), CardLabels::Defaults(), s);
  // isVisible is false for a dialog that was never shown. Without this call the check that the
  // dialog stays open would fail, and the screen reader loop would skip every control.
  again.show();
  Find<QLineEdit>(again, 100)->setText(QStringLiteral("/gibt/es/nicht/x.txt"));
  again.accept();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("Pfad existiert nicht"), std::string::npos);
  EXPECT_TRUE(again.isVisible());
  EXPECT_EQ(GetString(ini, "EXPORT", "Dateiname", "", 300), dir.path() + "/karten.dbf");

  // Every control has a name for screen readers.
  for (QWidget* w : again.findChildren<QWidget*>()) {
    // Hidden controls are skipped, and so are those with Qt::NoFocus, whose value is zero, because
    // they cannot take the focus.
    if (!w->isVisible() || !w->focusPolicy()) continue;
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QPushButton*>(w) ||
        qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))
      EXPECT_FALSE(QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name).isEmpty())
          << w->objectName().toStdString();
  }
}

TEST(ExchangeDialogs, ImportConnectsAndRuns) {
  TempDir dir;
  WriteFileBytes("quelle.txt", "Name,Ort\r\nM\xFCller;Bonn\r\nSchmidt;K\xF6ln\r\n");
  std::vector<ImportedCard> got;
  ui::DialogServices s;
  std::vector<std::string> asked;
  s.ask = [&](const std::string& text, const std::string&, const std::string&, const std::string&) {
    asked.push_back(text);
    return 2;
  };
  // The callback stands in for the real import. It reads the cards from the plan the dialog built,
  // so a wrong connection shows up in the card fields and not just in the list texts.
  ui::ImportDialog d(dir.file("KORVEN.INI"), CardLabels::Defaults(), s,
                     [&](const ImportPlan& plan, long cards, bool changesAccepted) {
                       std::string message;
                       EXPECT_TRUE(ReadImportCards(plan.source, plan.connections, plan.oem, plan.labels, &got, &message));
                       // The heading line is not a card: three lines in the file give two.
                       EXPECT_EQ(cards, 2);
                       // Both columns are connected and no value is too long, so there was nothing
                       // to confirm.
                       EXPECT_FALSE(changesAccepted);
                       return true;
                     });
  Find<QLineEdit>(d, 100)->setText(QString::fromStdString(dir.file("quelle.txt")));
  Find<QPushButton>(d, 103)->click();
  auto* sources = Find<QListWidget>(d, 106);
  auto* targets = Find<QListWidget>(d, 104);
  ASSERT_EQ(sources->count(), 2);
  EXPECT_EQ(targets->count(), 33);
  // Name -> "Name" (target 10), Ort -> "Ort" (target 6).
  sources->setCurrentRow(0);
  // Rows count from 0 and targets from 1, so target 10 is row 9, and its value is expected in
  // Feld10 below.
  targets->setCurrentRow(9);
  Find<QPushButton>(d, 107)->click();
  sources->setCurrentRow(1);
  targets->setCurrentRow(5);
  Find<QPushButton>(d, 107)->click();
  EXPECT_EQ(Find<QListWidget>(d, 108)->count(), 2);
  EXPECT_EQ(Find<QListWidget>(d, 108)->item(0)->text(), QStringLiteral("Name -> Name"));
  d.accept();
  ASSERT_EQ(got.size(), 2u);
  // Card text stays in Windows-1252, where the ü is the single byte FC.
  EXPECT_EQ(got[0].card.Feld10.str(), "M\xFCller");
  EXPECT_EQ(got[1].card.Feld6.str(), "K\xF6ln");
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(platform::profile::GetString(dir.file("KORVEN.INI"), "IMPORT", "Dateiname", "", 300),
            dir.file("quelle.txt"));
}

// A value too long for its field, and a column connected to nothing, are shown before anything is imported: "Abbrechen" goes back to
// the dialog with nothing imported, "Importieren" imports it cut.
TEST(ExchangeDialogs, ImportAsksBeforeCuttingAValue) {
  TempDir dir;
  WriteFileBytes(dir.file("lang.txt"), "Name,Ort\r\nMeier;Bonn\r\nSchmidt-Oberhausen-Gro\xDFkrotzenburg-Nord;K\xF6ln\r\n");
  std::vector<std::vector<ImportedCard>> runs;
  std::vector<std::string> asked;
  // The ask lambda captures this by reference, so the same dialog can be answered with 3,
  // "Abbrechen", first and with 1, "Importieren", later.
  int answer = 3;
  ui::DialogServices s;
  s.ask = [&](const std::string& text, const std::string& b1, const std::string&, const std::string& b3) {
    // The first and third button texts are joined to the prompt so that one comparison covers
    // wording and button order.
    asked.push_back(text + "|" + b1 + "|" + b3);
    return answer;
  };
  ui::ImportDialog d(dir.file("KORVEN.INI"), CardLabels::Defaults(), s,
                     [&](const ImportPlan& plan, long cards, bool changesAccepted) {
                       std::vector<ImportedCard> read;
                       std::string message;
                       EXPECT_TRUE(ReadImportCards(plan.source, plan.connections, plan.oem, plan.labels, &read, &message));
                       EXPECT_EQ(cards, static_cast<long>(read.size()));
                       // The callback is reached only after the question was answered with 1, so
                       // the changes count as accepted.
                       EXPECT_TRUE(changesAccepted);
                       runs.push_back(read);
                       return true;
                     });
  d.show();
  Find<QLineEdit>(d, 100)->setText(QString::fromStdString(dir.file("lang.txt")));
  Find<QPushButton>(d, 103)->click();
  Find<QListWidget>(d, 106)->setCurrentRow(0);  // Feld1 -> Name
  Find<QListWidget>(d, 104)->setCurrentRow(9);
  // Ort is left unconnected on purpose, which brings the second notice into the prompt.
  Find<QPushButton>(d, 107)->click();
  d.accept();
  ASSERT_EQ(asked.size(), 1u);
  // Both notices arrive in a single prompt. The name has 39 characters against the field's 30, and
  // "Datensatz 2" leaves the heading line uncounted. The prompt is UTF-8, although the file holds
  // the ß as the byte DF.
  EXPECT_EQ(asked[0],
            "Einige Werte passen nicht in ihr Kartenfeld:\r"
            "Spalte \"Ort\" ist mit keinem Kartenfeld verbunden; ihre Werte kommen als Zeilen in die Notiz\r"
            "Datensatz 2, Name: \"Schmidt-Oberhausen-Großkrotzenburg-Nord\" "
            "ist länger als 30 Zeichen und wird gekürzt\rSollen die Daten trotzdem so importiert werden?"
            "|Importieren|Abbrechen");
  EXPECT_TRUE(runs.empty());
  EXPECT_TRUE(d.isVisible());
  answer = 1;
  // The second accept works on the same dialog, so the connection made before the refusal must
  // have survived it.
  d.accept();
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_EQ(runs[0].size(), 2u);
  // "Schmidt-Oberhausen-" has 19 characters and "Großkrotzen" 11, which makes the 30 that fit.
  EXPECT_EQ(runs[0][1].card.Feld10.str(), "Schmidt-Oberhausen-Gro\xDFkrotzen");
  EXPECT_EQ(runs[0][1].memo, "Ort: K\xF6ln");  // the column left unconnected is kept
  EXPECT_FALSE(d.isVisible());
}

}  // namespace
