// The tool bar's phone button (1924) inside the real main window: the telephone dialog opens
// with the five numbers and the name of the active card-file window's current card.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "cardfile/core/schema.h"
#include "cardfile/ui/card_file_window.h"
#include "cardfile/ui/wiring.h"
#include "engine/work_area.h"
#include "app/telephone_wiring.h"
#include "phone/ui/telephone_dialog.h"
#include "pty_modem.h"
#include "shell/core/commands.h"
#include "platform/prompt_service.h"
#include "shell/widgets/main_window.h"
#include "main_window_fixture.h"
#include "temp_dir.h"

namespace {

using cardfile::CardImage;

class DialCommandTest : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    main_->setUp();
  }
  void wireMore(shell::MainWindow& main) override { phone::ui::WireTelephone(main); }
  // Runs command and returns what the telephone dialog showed: the five numbers and the name.
  std::vector<std::string> dialogTexts(int command) {
    std::vector<std::string> seen;
    QTimer::singleShot(50, [&] {
      auto* d = qobject_cast<phone::ui::TelephoneDialog*>(QApplication::activeModalWidget());
      if (!d) return;
      for (int id = 114; id <= 118; ++id)
        seen.push_back(d->findChild<QLineEdit*>(QString::number(id))->text().toStdString());
      auto* name = d->findChild<QLabel*>("name");
      seen.push_back(name ? name->text().toStdString() : "");
      d->reject();
    });
    main_->frame().command(command);
    return seen;
  }

};

TEST_F(DialCommandTest, ThePhoneButtonShowsTheCurrentCardsNumbers) {
  // No card-file window: the dialog opens with empty numbers.
  EXPECT_EQ(dialogTexts(shell::CM_DIAL), (std::vector<std::string>{"", "", "", "", "", ""}));

  prompts_.queue(dir_.file("karten.dbf"));
  main_->frame().command(shell::CM_NEW);
  cardfile::ui::CardFileWidget* w = cardfile::ui::ActiveCardFileWidget(*main_);
  ASSERT_NE(w, nullptr);
  w->controller().Session().Card().Select();
  for (const char* firm : {"Adler", "Berg"}) {
    engine::ClearRecord();
    CardImage.Feld1 = firm;
    CardImage.Feld9 = "J\xFCrgen";
    CardImage.Feld10 = firm[0] == 'B' ? "Berger" : "Adler";
    CardImage.Feld13 = firm[0] == 'B' ? "030 222" : "030 111";
    CardImage.Feld17 = "040 / 99";
    engine::Append();
  }
  w->showAll();
  cardfile::Collection& list = w->controller().List();
  ASSERT_EQ(list.Count(), 2);
  list.SelectAll(false);
  // Nothing selected: no card.
  EXPECT_FALSE(phone::ui::CurrentCard(*main_).has_value());
  list.SetSelected(1, true);
  list.SetCaret(1);
  EXPECT_EQ(dialogTexts(shell::CM_DIAL),
            (std::vector<std::string>{"030 222", "", "", "", "040 / 99", "Jürgen Berger"}));
}

// The record form's dial buttons: the dialog opens with the form's texts, dials the
// chosen field at once, and the focus goes back to the form afterwards.
TEST_F(DialCommandTest, TheFormsEntryPointDialsTheChosenFieldAtOnce) {
  PtyModem modem;
  WriteFileBytes(dir_.file("KORVEN.INI"), "[Ports]\r\nCOM1=" + modem.device() + "\r\n");
  // The form hands its texts as the program's text; the dialog shows them as typed, not
  // converted a second time ("WeiÃŸ").
  phone::DialCard card{{"030 111", "030 222", "", "", ""}, "Andreas Weiß"};
  bool dialled = false;
  std::string shownName;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    for (const std::string& c : modem.commands()) dialled = dialled || c == "AT DP 030222";
    if (auto* d = qobject_cast<phone::ui::TelephoneDialog*>(QApplication::activeModalWidget()); d && dialled) {
      if (auto* name = d->findChild<QLabel*>("name")) shownName = name->text().toStdString();
      d->reject();
    }
  });
  watch.start(20);
  bool backToForm = false;
  phone::ui::DialFromForm(*main_, card, 2, [&] { backToForm = true; });
  EXPECT_TRUE(dialled);
  EXPECT_EQ(shownName, "Andreas Weiß");
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(backToForm);
}

}  // namespace
