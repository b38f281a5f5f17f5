// The dialogs "Etiketten", "Umschläge" and "Briefe" offscreen: what their controls make of a
// request, what they refuse before printing, what they remember, and that a screen reader can
// name every control.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QSpinBox>
#include <fstream>

#include "base/charset.h"
#include "pdf_words.h"
#include "platform/prompt_service.h"
#include "print/ui/address_dialogs.h"
#include "temp_dir.h"

namespace print::ui {
namespace {

// Fixture that replaces what a dialog would ask the user with scripted answers. Prompts go to
// prompts_, the print dialog becomes a callback that counts its calls in printDialogs_, and the
// card choice a dialog passes on lands in chosen_. The callbacks hold a pointer to the fixture, so
// a dialog must not be used after its test ends.
class AddressDialogs : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetPromptService(&prompts_); }
  // The service is a global pointer to a member of this fixture, so it is cleared before prompts_
  // is destroyed.
  void TearDown() override { platform::SetPromptService(nullptr); }

  // Cards by surname and town, whatever the choice.
  CardSource Source(std::vector<std::pair<std::string, std::string>> cards) {
    CardSource s;
    s.groupNames.assign(10, "");
    // Index 1 is shown as "Gruppe 2" and reaches the cards callback as group 2: group numbers run
    // one ahead of this index.
    s.groupNames[1] = "Kunden";
    for (const char* l : StandardLabels()) s.labels.push_back(l);
    s.listCount = static_cast<int>(cards.size());
    // The cards are captured by value, here and again in fetch, so both callbacks stay usable
    // after the argument is gone.
    s.cards = [this, cards](CardChoice choice, int group) {
      chosen_ = {choice, group};
      CardsToPrint c;
      c.count = static_cast<int>(cards.size());
      c.description = "Test";
      c.fetch = [cards](int i, DataFieldValues* v) {
        // The range is checked before the casts to size_t below, where a negative position would
        // turn into a huge index.
        if (i < 0 || i >= static_cast<int>(cards.size())) return false;
        (*v)[7] = "Frau";
        (*v)[10] = base::Utf8ToCp1252(cards[static_cast<size_t>(i)].first);
        (*v)[6] = base::Utf8ToCp1252(cards[static_cast<size_t>(i)].second);
        (*v)[5] = "10115";
        return true;
      };
      return c;
    };
    return s;
  }
  // The print dialog answered with a PDF file.
  std::function<bool(QPrinter&)> ToPdf(const char* name) {
    // Only the pointer name is captured, so the caller must pass text that outlives the callback,
    // such as a literal.
    return [this, name](QPrinter& p) {
      p.setOutputFormat(QPrinter::PdfFormat);
      p.setOutputFileName(QString::fromStdString(dir_.file(name)));
      // Counts the call and accepts in one expression: the count is at least 1 after the
      // increment.
      return ++printDialogs_ > 0;
    };
  }
  static void ExpectAllNamed(QWidget& dialog) {
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
      // isVisibleTo asks whether the widget would show if the dialog did, which matters because
      // the tests never show it. Names starting with "qt_" belong to parts Qt builds inside its
      // own widgets, such as the line edit of a spin box.
      if (w->focusPolicy() != Qt::NoFocus && w->isVisibleTo(&dialog) && !w->objectName().startsWith("qt_")) {
        EXPECT_FALSE(w->accessibleName().isEmpty()) << dialog.objectName().toStdString() << ": "
                                                    << w->metaObject()->className() << " " << w->objectName().toStdString();
      }
    }
  }

  TempDir dir_;
  platform::ScriptedPromptService prompts_;
  QPrinter printer_{QPrinter::HighResolution};
  std::pair<CardChoice, int> chosen_{CardChoice::kList, 0};
  // Still 0 after print() means the request was refused before the print dialog was reached.
  int printDialogs_ = 0;
};

TEST_F(AddressDialogs, LabelsOnTheUsersOwnSheetFromItsFirstFreeLabel) {
  LabelsDialog dialog(printer_, Source({{"Müller", "Berlin"}, {"Schröder", "Kiel"}, {"Löffler", "Bremen"}}));
  ExpectAllNamed(dialog);
  EXPECT_EQ(dialog.request().sheet, StandardLabelSheets().front()) << "3 × 8 first";
  // An own sheet starts from the values shown and takes what is typed.
  dialog.sheets()->setCurrentIndex(dialog.sheets()->count() - 1);
  dialog.findChild<QSpinBox*>("101")->setValue(2);
  dialog.findChild<QSpinBox*>("102")->setValue(5);
  const double mm[] = {90, 50, 10, 20, 100, 52};
  // The object names 103 to 108 take the six values in order, so 108 gets 52, which comes back as
  // pitchY.
  for (int i = 0; i < 6; ++i) dialog.findChild<QDoubleSpinBox*>(QString::number(103 + i))->setValue(mm[i]);
  dialog.start()->setValue(3);
  // Three entries precede the groups, and the group at index 1 follows at 3 + 1.
  dialog.cardChoice()->setCurrentIndex(3 + 1);  // Gruppe 2: Kunden
  EXPECT_EQ(dialog.cardChoice()->currentText(), "Gruppe 2: Kunden");
  const LabelRequest r = dialog.request();
  EXPECT_EQ(r.sheet.columns, 2);
  EXPECT_EQ(r.sheet.rows, 5);
  EXPECT_DOUBLE_EQ(r.sheet.pitchY, 52);
  EXPECT_EQ(r.startLabel, 3);

  dialog.runPrintDialog = ToPdf("own.pdf");
  dialog.print();
  EXPECT_EQ(chosen_, std::make_pair(CardChoice::kGroup, 2));
  const std::vector<Page> pages = WordBoxes(dir_.file("own.pdf"));
  ASSERT_EQ(pages.size(), 1u);
  // Labels 1 and 2 (the first row) stay empty; "Frau Müller" is on label 3, at 10 mm + 0, 20 mm + 52.
  bool found = false;
  for (const Word& w : pages[0]) {
    // With two columns, label 3 opens the second row, whose top is 20 + 52 = 72 mm; half a
    // millimetre is allowed for the word boxes.
    EXPECT_GT(w.y0, 20 + 52 - 0.5) << Describe(w);
    if (w.text == "Müller") found = w.x0 > 10 && w.x0 < 10 + 90 && w.y0 < 20 + 2 * 52;
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(AddressDialogs, AnImpossibleSheetIsRefusedBeforeThePrintDialog) {
  LabelsDialog dialog(printer_, Source({{"Müller", "Berlin"}}));
  dialog.sheets()->setCurrentIndex(dialog.sheets()->count() - 1);
  dialog.findChild<QDoubleSpinBox*>("104")->setValue(60);  // 8 rows of 60 mm
  // The pitch grows with the height so that the labels do not overlap, leaving the page as the
  // obstacle: 8 × 60 = 480 mm against the 297 mm of A4.
  dialog.findChild<QDoubleSpinBox*>("108")->setValue(60);
  dialog.runPrintDialog = ToPdf("never.pdf");
  dialog.print();
  EXPECT_EQ(printDialogs_, 0);
  // Must stop the test when nothing was asked, because back() on an empty list is undefined.
  ASSERT_FALSE(prompts_.asked().empty());
  EXPECT_NE(prompts_.asked().back().text.find("A4"), std::string::npos) << prompts_.asked().back().text;
  EXPECT_NE(dialog.result(), QDialog::Accepted);
}

TEST_F(AddressDialogs, EnvelopesRefuseASenderLineTheCardFileCannotHoldAndRememberAGoodOne) {
  const std::string ini = dir_.file("KORVEN.INI");
  {
    // The inner scope destroys this dialog before the next one opens, so the sender line can only
    // come back through the INI file.
    EnvelopesDialog dialog(printer_, Source({{"Müller", "Berlin"}}), ini);
    ExpectAllNamed(dialog);
    // The telephone sign has no code in Windows-1252, while the middle dot and the umlauts used
    // elsewhere do.
    dialog.sender()->setText(QString::fromUtf8("Erika Muster ☎ 030 1234"));
    dialog.runPrintDialog = ToPdf("env.pdf");
    dialog.print();
    EXPECT_EQ(printDialogs_, 0);
    EXPECT_NE(prompts_.asked().back().text.find("Windows-1252"), std::string::npos);
    dialog.sender()->setText(QString::fromUtf8("Erika Muster · Hauptstr. 1 · 12345 Musterstadt"));
    dialog.sizes()->setCurrentIndex(1);  // C6
    EXPECT_EQ(dialog.request().size.kind, Envelope::kC6);
    // The same dialog prints after its refusal, so a refused attempt must leave it usable.
    dialog.print();
    EXPECT_EQ(printDialogs_, 1);
  }
  const std::vector<Page> pages = WordBoxes(dir_.file("env.pdf"));
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].front().text, "Erika");
  EnvelopesDialog again(printer_, Source({}), ini);
  EXPECT_EQ(again.sender()->text(), QString::fromUtf8("Erika Muster · Hauptstr. 1 · 12345 Musterstadt"));
  EXPECT_EQ(again.cardChoice()->currentIndex(), 1) << "an empty list offers all cards";
}

TEST_F(AddressDialogs, ALetterToOneCardAsOdtAndTheSettingsStay) {
  const std::string ini = dir_.file("KORVEN.INI");
  std::ofstream(dir_.file("vorlage.txt")) << "Betreff: Gruß an «Vorname»\n\nschön, dass es Sie gibt.\n";
  CardSource source = Source({});
  CardsToPrint one;
  one.count = 1;
  // The values are filled in for any position, but only position 0 reports a card, matching the
  // count of 1.
  one.fetch = [](int i, DataFieldValues* v) {
    (*v)[7] = "Herr";
    (*v)[9] = base::Utf8ToCp1252("Jörg");
    (*v)[10] = base::Utf8ToCp1252("Schröder");
    return i == 0;
  };
  source.oneCard = one;
  {
    LettersDialog dialog(printer_, source, ini);
    ExpectAllNamed(dialog);
    EXPECT_FALSE(dialog.cardChoice()->isEnabled()) << "the form's card only";
    EXPECT_EQ(dialog.windowTitle(), "Brief");
    dialog.templateFile()->setText(QString::fromStdString(dir_.file("vorlage.txt")));
    // The blank third line is dropped: the letter joins three parts with middle dots, and three
    // lines are remembered.
    dialog.sender()->setPlainText(QString::fromUtf8("Erika Muster\nHauptstr. 1\n\n12345 Musterstadt"));
    dialog.closing()->setText(QString::fromUtf8("Herzliche Grüße"));
    dialog.chooseOdt = [this] { return std::optional<std::string>(dir_.file("brief")); };
    dialog.saveOdt();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
  ASSERT_TRUE(std::filesystem::exists(dir_.file("brief.odt"))) << "the extension is added";
  // An ODT file is a zip archive; -p writes the named member to standard output, so nothing is
  // unpacked to disk.
  Ran content = RunProgram("unzip", {"-p", QString::fromStdString(dir_.file("brief.odt")), "content.xml"});
  // The salutation comes from values 7 and 10, "Herr" and "Schröder", and «Vorname» in the subject
  // from value 9, "Jörg".
  for (const char* said : {"Sehr geehrter Herr Schröder,", "Gruß an Jörg", "Herzliche Grüße", "Erika Muster · Hauptstr. 1 · 12345 Musterstadt"})
    EXPECT_TRUE(content.out.contains(QString::fromUtf8(said))) << said;
  LetterDefaults kept = ReadLetterDefaults(ini);
  EXPECT_EQ(kept.templatePath, dir_.file("vorlage.txt"));
  EXPECT_EQ(kept.sender, (std::vector<std::string>{"Erika Muster", "Hauptstr. 1", "12345 Musterstadt"}));
  EXPECT_EQ(kept.closing, "Herzliche Grüße");
  LettersDialog again(printer_, source, ini);
  EXPECT_EQ(again.sender()->toPlainText(), QString::fromUtf8("Erika Muster\nHauptstr. 1\n12345 Musterstadt"));
}

TEST_F(AddressDialogs, LettersWithAnUnknownPlaceholderOrNoTemplateAreNotWritten) {
  std::ofstream(dir_.file("falsch.txt")) << "Hallo «Rufname»\n";
  LettersDialog dialog(printer_, Source({{"Müller", "Berlin"}}), dir_.file("KORVEN.INI"));
  // A target is supplied up front, so a missing file later shows that the dialog refused, not that
  // the choice was cancelled.
  dialog.chooseOdt = [this] { return std::optional<std::string>(dir_.file("x.odt")); };
  // No template is set yet, so this first attempt meets the missing template; the second one meets
  // the placeholder.
  dialog.saveOdt();
  EXPECT_NE(prompts_.asked().back().text.find("Briefvorlage wählen"), std::string::npos);
  dialog.templateFile()->setText(QString::fromStdString(dir_.file("falsch.txt")));
  dialog.saveOdt();
  EXPECT_NE(prompts_.asked().back().text.find("«Rufname»"), std::string::npos) << prompts_.asked().back().text;
  dialog.runPrintDialog = ToPdf("x.pdf");
  // Printing has to refuse the same template as saving does, before its print dialog opens.
  dialog.print();
  EXPECT_EQ(printDialogs_, 0);
  EXPECT_FALSE(std::filesystem::exists(dir_.file("x.odt")));
  EXPECT_FALSE(std::filesystem::exists(dir_.file("x.pdf")));
}

}  // namespace
}  // namespace print::ui
