// Suche › Dubletten suchen … through the real frame: the scan's groups, the merge dialog, and
// what the window's list shows afterwards.
#include "cardfile/ui/duplicates_dialog.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <algorithm>
#include <array>
#include <functional>

#include "cardfile/core/schema.h"
#include "cardfile/ui/card_file_window.h"
#include "engine/work_area.h"
#include "main_window_fixture.h"
#include "unnamed_controls.h"
#include "shell/core/commands.h"

namespace {

using cardfile::CardImage;
using cardfile::ui::CardFileWidget;
using cardfile::ui::DuplicatesDialog;
using cardfile::ui::MergeDialog;


class DuplicatesUi : public FrameFixture {
 protected:
  // What the test does with each dialog the command opens, in order.
  std::vector<std::function<int(QDialog&)>> answers_;
  int dialogs_ = 0;

  void installMore(shell::MainWindow& main) override {
    cardfile::ui::InstallDuplicates(main, [this](QDialog& d) {
      const size_t at = static_cast<size_t>(dialogs_++);
      EXPECT_LT(at, answers_.size()) << d.windowTitle().toStdString();
      return at < answers_.size() ? answers_[at](d) : int(QDialog::Rejected);
    });
  }
  // A new card file in the frame with cards of (first name, surname, town), all listed.
  CardFileWidget& NewCardFile(std::initializer_list<std::array<const char*, 3>> cards) {
    main_->setUp();
    prompts_.queue(dir_.file("dubletten.dbf"));
    main_->frame().command(shell::CM_NEW);
    CardFileWidget* w = cardfile::ui::ActiveCardFileWidget(*main_);
    EXPECT_NE(w, nullptr);
    w->controller().Session().Card().Select();
    for (const auto& [first, name, town] : cards) {
      engine::ClearRecord();
      CardImage.Feld9 = first;
      CardImage.Feld10 = name;
      CardImage.Feld6 = town;
      engine::Append();
    }
    w->controller().ShowAll();
    return *w;
  }
  std::vector<std::string> ListedNames(CardFileWidget& w) {
    std::vector<std::string> names;
    auto& list = w.controller().List();
    for (int r = 0; r < list.Count(); ++r) names.push_back(std::string(list.At(r).fields[9]));
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(DuplicatesUi, AGroupIsMergedOnlyWhenTheUserConfirmsIt) {
  CardFileWidget& w = NewCardFile({{"Hans", "Meier", "Stuttgart"}, {"Hans", "Mayer", ""}, {"Hans", "Meier", "Hamburg"},
                                   {"Eva", "Schulz", "Ulm"}});
  main_->updatePopup(3);
  EXPECT_TRUE(main_->action(shell::CM_FIND_DUPLICATES)->isEnabled());
  // The first time the user looks at the group and cancels the merge dialog: nothing changes.
  answers_ = {
      [&](QDialog& d) {
        auto* dup = dynamic_cast<DuplicatesDialog*>(&d);
        EXPECT_NE(dup, nullptr);
        if (!dup) return int(QDialog::Rejected);
        EXPECT_EQ(Unnamed(dup), std::vector<std::string>{});
        QTreeWidget* tree = dup->tree();
        // The three who sound alike in one group, with why and with name, place and number.
        EXPECT_EQ(tree->topLevelItemCount(), 1);
        QTreeWidgetItem* group = tree->topLevelItem(0);
        EXPECT_EQ(group->text(0).toStdString(), "Gruppe 1 (Name): ähnlich klingender Name (Kölner Phonetik 67 068), 3 Karten");
        EXPECT_EQ(group->childCount(), 3);
        EXPECT_EQ(group->child(2)->text(0), "3");
        EXPECT_EQ(group->child(2)->text(1), "Hans Meier");
        EXPECT_EQ(group->child(2)->text(3), "Hamburg");
        EXPECT_TRUE(dup->mergeButton()->isEnabled());
        dup->mergeCurrent();  // the merge dialog: cancelled below
        EXPECT_EQ(dup->groupCount(), 1);
        EXPECT_FALSE(w.controller().Cards().Read(2)->deleted);
        dup->mergeCurrent();  // again: this time merged, leaving out the Hamburg Hans
        // The two left may still be looked at.
        EXPECT_EQ(dup->groupCount(), 1);
        EXPECT_EQ(tree->topLevelItem(0)->childCount(), 2);
        return int(QDialog::Rejected);
      },
      [&](QDialog& d) {
        EXPECT_NE(dynamic_cast<MergeDialog*>(&d), nullptr);
        return int(QDialog::Rejected);
      },
      [&](QDialog& d) {
        auto* merge = dynamic_cast<MergeDialog*>(&d);
        EXPECT_NE(merge, nullptr);
        if (!merge) return int(QDialog::Rejected);
        EXPECT_EQ(Unnamed(merge), std::vector<std::string>{});
        // Card 3 leaves the merge; card 1 stays and keeps its town, the name taken from card 1.
        merge->findChild<QRadioButton*>("keep0")->click();
        merge->findChild<QCheckBox*>("include2")->click();
        QRadioButton* meier = merge->findChild<QRadioButton*>("field10_0");
        EXPECT_EQ(meier->accessibleName(), "Name: Meier (Karte Nr. 1)");
        meier->click();
        EXPECT_FALSE(merge->findChild<QRadioButton*>("field6_2")->isEnabled());
        const QString memo = merge->memoPreview()->toPlainText();
        EXPECT_TRUE(memo.contains("Nr. 2 wurde in diese Karte übernommen")) << memo.toStdString();
        EXPECT_TRUE(memo.contains("Nicht übernommen: Name: Mayer (Nr. 2)")) << memo.toStdString();
        EXPECT_FALSE(memo.contains("Hamburg")) << memo.toStdString();
        EXPECT_TRUE(merge->mergeButton()->isEnabled());
        return int(QDialog::Accepted);
      },
  };
  main_->frame().command(shell::CM_FIND_DUPLICATES);
  EXPECT_EQ(dialogs_, 3);
  // The merged card left the list; the two who are not the same stay.
  EXPECT_EQ(ListedNames(w), (std::vector<std::string>{"Meier", "Meier", "Schulz"}));
  auto& cards = w.controller().Cards();
  EXPECT_TRUE(cards.Read(2)->deleted);
  EXPECT_FALSE(cards.Read(3)->deleted);
  EXPECT_EQ(std::string(cards.Read(1)->Feld6.str()).substr(0, 9), "Stuttgart");

  // Undeleting brings the card back into the list of all cards.
  ASSERT_TRUE(cards.SetDeleted(2, false));
  w.controller().ShowAll();
  EXPECT_EQ(ListedNames(w), (std::vector<std::string>{"Mayer", "Meier", "Meier", "Schulz"}));
}

TEST_F(DuplicatesUi, NoDuplicatesIsSaidAndNoDialogOpens) {
  NewCardFile({{"Hans", "Meier", "Stuttgart"}, {"Eva", "Schulz", "Ulm"}});
  main_->frame().command(shell::CM_FIND_DUPLICATES);
  EXPECT_EQ(dialogs_, 0);
  ASSERT_FALSE(prompts_.asked().empty());
  EXPECT_EQ(prompts_.asked().back().text, "Keine möglichen Dubletten gefunden (2 Karten verglichen).");
}

}  // namespace
