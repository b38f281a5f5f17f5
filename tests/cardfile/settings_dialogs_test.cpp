#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cardfile/core/controller.h"
#include "cardfile/core/keys.h"
#include "cardfile/core/schema.h"
#include "engine/index_file.h"
#include "engine/work_area.h"
#include "scripted_dialogs.h"
#include "scripted_host.h"
#include "engine_test.h"

namespace {

using cardfile::CardFileController;
using cardfile::CardImage;

class CardFileSettingsDialogs : public EngineTest {
 protected:
  void TearDown() override {
    Close();
    EngineTest::TearDown();
  }
  // Creates the table only when path_ does not exist yet, so a second call in the same test
  // reopens the first one's files. With fill, Zell, Aachen and Mainz become records 1, 2 and 3,
  // which the searches below rely on. The window width of 700 differs from the host's screen width
  // of 720 on purpose: column widths depend on both.
  CardFileController& Open(bool fill = true) {
    w_ = std::make_unique<CardFileController>(host_);
    EXPECT_TRUE(w_->Open(path_, !std::filesystem::exists(path_)));
    w_->SetDialogs(&dialogs_);
    w_->SetWindowWidth(700);
    if (fill) {
      w_->Session().Card().Select();
      const char* towns[] = {"Zell", "Aachen", "Mainz"};
      for (const char* t : towns) {
        engine::ClearRecord();
        CardImage.Feld1 = std::string("Firma ") + t;
        CardImage.Feld3 = t;
        CardImage.Feld6 = t;
        engine::Append();
      }
      w_->Session().CommitWork();
    }
    return *w_;
  }
  // Closes as the window does: settings file written, tables closed.
  void Close() {
    // TearDown calls this even when a test has closed already or never opened, so a null
    // controller must be accepted.
    if (!w_) return;
    w_->CanClose();
    w_->Destroy();
    w_.reset();
  }
  // Turns index numbers 1 to 13 into the dialog's switches: {1, 6} sets elements 0 and 5. A number
  // outside that range would write past the array.
  std::array<bool, 13> Switches(std::initializer_list<int> on) {
    std::array<bool, 13> s{};
    for (int n : on) s[n - 1] = true;
    return s;
  }

  std::string path_ = dir_.file("einstellung.dbf");
  ScriptedHost host_;
  ScriptedDialogs dialogs_;
  std::unique_ptr<CardFileController> w_;
};

TEST_F(CardFileSettingsDialogs, NoIndexAtAllIsRefusedWith2053) {
  auto& w = Open();
  dialogs_.switches = Switches({});
  w.ChooseIndexes();
  ASSERT_EQ(host_.boxes().size(), 1u);
  EXPECT_EQ(host_.boxes()[0], "\rEs ist kein Index gew\xC3\xA4hlt!\rDie alten Einstellungen werden beibehalten!");
  EXPECT_TRUE(host_.confirms().empty());
  EXPECT_TRUE(w.Settings().IndexOn(1));
  EXPECT_EQ(dialogs_.indexTitles[12], "Geb. Datum");
  EXPECT_EQ(dialogs_.indexTitles[5], "Ort");
}

// Switching index 6 on asks 2007, builds ".i6" with a rebuild of all and keeps index 1; Cancel
// at the question changes nothing.
TEST_F(CardFileSettingsDialogs, SwitchingOnIndexSixBuildsIt) {
  auto& w = Open();
  const std::string i6 = cardfile::CardIndexPath(path_, 7);
  dialogs_.switches = Switches({1, 6});
  host_.prompts.queue(platform::kIdCancel);
  w.ChooseIndexes();
  ASSERT_EQ(host_.confirms().size(), 1u);
  EXPECT_EQ(host_.confirms()[0], "Sie haben die Indexe ver\xC3\xA4ndert.\rSoll reindiziert werden?");
  EXPECT_FALSE(w.Settings().IndexOn(6));
  EXPECT_FALSE(std::filesystem::exists(i6));

  host_.prompts.queue(platform::kIdOk);
  w.ChooseIndexes();
  EXPECT_TRUE(w.Settings().IndexOn(6));
  EXPECT_TRUE(std::filesystem::exists(i6));
  EXPECT_EQ(w.Settings().currentIndex, 1);
  EXPECT_EQ(engine::CurrentOrder(), 2);
  const std::vector<std::string> notices = host_.notices();
  EXPECT_NE(std::find(notices.begin(), notices.end(), cardfile::Text(2010)), notices.end());
  EXPECT_TRUE(host_.boxes().empty());
  // The new order works: column 1 on town through index 6.
  dialogs_.fieldChoice = 1;  // entries: Firma 1, Ort
  w.ChooseColumnField(1);
  EXPECT_EQ(dialogs_.fieldLabels, (std::vector<std::string>{"Firma 1", "Ort"}));
  EXPECT_EQ(w.Settings().currentIndex, 6);
  EXPECT_EQ(w.Settings().ColumnField(1), 6);
  w.IndexSearch("a");
  ASSERT_EQ(w.List().Count(), 1);
  EXPECT_EQ(w.List().At(0).record, 2);
}

// Switching off the current index 3 while 1 and 5 stay on makes index 1 current and column 1
// shows field 1.
TEST_F(CardFileSettingsDialogs, SwitchingOffTheCurrentIndex) {
  auto& w = Open();
  dialogs_.switches = Switches({1, 3, 5});
  host_.prompts.queue(platform::kIdOk);
  w.ChooseIndexes();
  dialogs_.fieldChoice = 1;  // Firma 1, Abteilung, PLZ
  w.ChooseColumnField(1);
  ASSERT_EQ(w.Settings().currentIndex, 3);
  ASSERT_EQ(w.Settings().ColumnField(1), 3);
  ASSERT_EQ(engine::CurrentOrder(), 4);

  dialogs_.switches = Switches({1, 5});
  host_.prompts.queue(platform::kIdOk);
  w.ChooseIndexes();
  EXPECT_EQ(w.Settings().currentIndex, 1);
  EXPECT_EQ(w.Settings().ColumnField(1), 1);
  w.Session().Card().Select();
  EXPECT_EQ(engine::CurrentOrder(), 2);
  EXPECT_TRUE(engine::IndexFileName(4).empty());  // .i3 no longer attached
  w.IndexSearch("firma m");
  EXPECT_EQ(w.List().Count(), 1);
}

// Columns: the count spreads them over the screen width; a column's field and the second rank
// are chosen from all 18 labels.
TEST_F(CardFileSettingsDialogs, ColumnsAndSecondRank) {
  auto& w = Open();
  dialogs_.columnCount = 4;
  w.ChooseColumnCount();
  const auto& s = w.Settings();
  EXPECT_EQ(s.columnCount, 4);
  EXPECT_EQ(s.columnsInUse, 4);
  EXPECT_EQ((std::vector<int>{s.columnX[0], s.columnX[1], s.columnX[2], s.columnX[3]}),
            (std::vector<int>{0, 180, 360, 540}));  // screen 720
  EXPECT_EQ(s.columnWidth[0], 180);
  EXPECT_EQ(s.columnWidth[3], 160);  // to the window's right edge at 700

  dialogs_.fieldChoice = 9;  // "Name"
  w.ChooseColumnField(3);
  EXPECT_EQ(dialogs_.fieldCaption, "Anzeige");
  EXPECT_EQ(dialogs_.oldLabel, "Abteilung");
  EXPECT_EQ(dialogs_.fieldLabels.size(), 18u);
  EXPECT_EQ(dialogs_.fieldChoiceShown, 2);
  EXPECT_EQ(w.ColumnTitle(3), "Name");
  // A column beyond the count has no title to click.
  dialogs_.fieldChoice = 0;
  w.ChooseColumnField(5);
  EXPECT_EQ(s.ColumnField(5), 5);

  dialogs_.fieldChoice = 5;  // "Ort"
  w.ChooseSecondRank();
  EXPECT_EQ(dialogs_.fieldCaption, "Listensortierung 2.Rang");
  EXPECT_EQ(dialogs_.fieldChoiceShown, 1);
  EXPECT_EQ(s.secondRank, 6);
}

// Group names and field labels: the label limits reach the dialog, and every change is in the
// settings file after closing and opening again.
TEST_F(CardFileSettingsDialogs, ChangesSurviveCloseAndReopen) {
  auto& w = Open();
  std::array<std::string, 10> groups;
  for (int g = 0; g < 10; ++g) groups[g] = "Kreis " + std::to_string(g + 1);
  groups[0] = "Kunden mit \xC3\x84rger";  // typed as UTF-8, stored as Windows-1252
  dialogs_.groupNames = groups;
  w.EditGroupNames();
  std::array<std::string, 12> labels;
  for (int f = 1; f <= 12; ++f) labels[f - 1] = w.Settings().Label(f);
  labels[5] = "Stadt";
  labels[9] = "Nachname";
  dialogs_.labels = labels;
  w.EditFieldLabels();
  EXPECT_EQ(dialogs_.labelLimits[5], 5);
  EXPECT_EQ(dialogs_.labelLimits[7], 5);
  EXPECT_EQ(dialogs_.labelLimits[11], 8);
  EXPECT_EQ(dialogs_.labelLimits[0], 15);
  dialogs_.columnCount = 6;
  w.ChooseColumnCount();
  dialogs_.switches = Switches({1, 10});
  host_.prompts.queue(platform::kIdOk);
  w.ChooseIndexes();
  dialogs_.fieldChoice = 1;
  w.ChooseColumnField(1);
  dialogs_.fieldChoice = 2;
  w.ChooseSecondRank();
  cardfile::LogFont font;
  font.SetFaceName("DejaVu Sans");
  font.height = 20;
  font.weight = 400;
  dialogs_.font = font;
  dialogs_.fontSize = 10;
  w.ChooseFont();
  Close();

  auto& again = Open(false);
  const auto& s = again.Settings();
  EXPECT_EQ(s.GroupName(1), "Kunden mit \xC4rger");
  EXPECT_EQ(s.GroupName(10), "Kreis 10");
  EXPECT_EQ(s.Label(6), "Stadt");
  EXPECT_EQ(s.Label(10), "Nachname");
  EXPECT_EQ(s.columnCount, 6);
  EXPECT_TRUE(s.IndexOn(10));
  EXPECT_EQ(s.currentIndex, 10);
  EXPECT_EQ(s.ColumnField(1), 10);
  EXPECT_EQ(s.secondRank, 3);
  EXPECT_EQ(s.font.FaceName(), "DejaVu Sans");
  EXPECT_EQ(s.font.height, 20);
  EXPECT_EQ(s.fontExtra, 10);
  again.Session().Card().Select();
  EXPECT_EQ(engine::CurrentOrder(), 11);
}

// A cancelled font dialog keeps the font but takes the size it showed last.
TEST_F(CardFileSettingsDialogs, CancelledFontKeepsTheFontAndTakesTheSize) {
  auto& w = Open();
  const cardfile::LogFont before = w.Settings().font;
  dialogs_.fontSize = 14;
  w.ChooseFont();
  EXPECT_EQ(w.Settings().fontExtra, 14);
  EXPECT_EQ(w.Settings().font.FaceName(), before.FaceName());
  EXPECT_EQ(w.Settings().font.height, before.height);
}

}  // namespace
