// "Brief…" in the record form of the program: a letter to the card the form shows, with what
// is typed into the form now, and nothing written to the card by it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <fstream>

#include "cardfile/core/schema.h"
#include "cardfile/ui/card_file_window.h"
#include "cardfile/ui/record_form_dialog.h"
#include "engine/work_area.h"
#include "main_window_fixture.h"
#include "pdf_words.h"
#include "print/ui/address_dialogs.h"
#include "print/ui/wiring.h"
#include "shell/core/commands.h"

namespace {

using cardfile::CardImage;
using cardfile::ui::CardFileWidget;
using cardfile::ui::RecordFormDialog;

// The tests run on the window fixture with the printing commands wired in. The form-opened hook is
// static on CardFileWidget, so TearDown clears it before the fixture's own teardown; otherwise it
// would outlive this test.
class FormLetter : public FrameFixture {
 protected:
  void wireMore(shell::MainWindow& main) override { print::ui::WirePrinting(main); }
  void TearDown() override {
    CardFileWidget::setFormOpenedHook({});
    FrameFixture::TearDown();
  }
};

TEST_F(FormLetter, TheLetterTakesTheFormsTypedValuesAndLeavesTheCardAlone) {
  main_->setUp();
  prompts_.queue(dir_.file("briefe.dbf"));
  main_->frame().command(shell::CM_NEW);
  CardFileWidget* w = cardfile::ui::ActiveCardFileWidget(*main_);
  ASSERT_NE(w, nullptr);
  // Selecting comes first: ClearRecord and Append take no work area, so they act on the selected
  // one.
  w->controller().Session().Card().Select();
  engine::ClearRecord();
  CardImage.Feld7 = "Frau";
  CardImage.Feld10 = "Adler";
  CardImage.Feld6 = "Kiel";
  engine::Append();
  w->controller().ShowAll();
  ASSERT_EQ(w->controller().List().Count(), 1);
  std::ofstream(dir_.file("vorlage.txt")) << "Betreff: Für «Vorname»\n\nHallo.\n";
  prompts_.queue(dir_.file("brief.odt"));  // the file chooser of "Als ODT speichern…"

  bool hadButton = false, hadDialog = false, tabBeforeOk = false;
  // Queued before EditRow because that call blocks in the modal form; the timer fires inside the
  // form's event loop. The captured locals stay alive until EditRow returns.
  QTimer::singleShot(0, [&] {
    auto* form = qobject_cast<RecordFormDialog*>(QApplication::activeModalWidget());
    if (!form) return;
    auto* letter = form->findChild<QPushButton*>("letterTab");
    hadButton = letter != nullptr;
    // Tab reaches it beside the form's other command buttons, before OK.
    QWidget* ok = form->findChild<QPushButton*>("1");
    // The focus chain is a ring, so the walk ends at OK or back at the form, and the flag is set
    // only if the button is met before OK.
    for (QWidget* w = form->nextInFocusChain(); letter && ok && w && w != form; w = w->nextInFocusChain()) {
      if (w == ok) break;
      if (w == letter) tabBeforeOk = true;
    }
    form->edit(108)->setText("Dr.");      // Titel
    form->edit(109)->setText("Ute");      // Vorname
    form->edit(110)->setText("Adlerin");  // Name, typed but not stored
    // Queued before the click for the same reason: the letters dialog is modal and blocks inside
    // click().
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<print::ui::LettersDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      hadDialog = true;
      dialog->templateFile()->setText(QString::fromStdString(dir_.file("vorlage.txt")));
      dialog->findChild<QPushButton*>("805")->click();
    });
    if (letter) letter->click();
    form->reject();
  });
  w->controller().Forms().EditRow(0);
  EXPECT_TRUE(hadButton);
  EXPECT_TRUE(tabBeforeOk);
  EXPECT_TRUE(hadDialog);
  ASSERT_TRUE(std::filesystem::exists(dir_.file("brief.odt")));
  print::ui::Ran content =
      print::ui::RunProgram("unzip", {"-p", QString::fromStdString(dir_.file("brief.odt")), "content.xml"});
  // "Frau" comes from the stored card, "Dr." and "Adlerin" from the typed fields, so this one line
  // proves the two are merged.
  EXPECT_TRUE(content.out.contains(QString::fromUtf8("Sehr geehrte Frau Dr. Adlerin,"))) << content.out.toStdString();
  EXPECT_TRUE(content.out.contains(QString::fromUtf8("Für Ute")));
  std::optional<cardfile::CardRecord> card = w->controller().Cards().Read(1);
  ASSERT_TRUE(card);
  // Six characters tell the names apart: the stored, blank-padded field gives "Adler ", while
  // "Adlerin" would give "Adleri".
  EXPECT_EQ(card->DisplayField(10).substr(0, 6), "Adler ") << "the form was cancelled: the card stays";
}

}  // namespace
