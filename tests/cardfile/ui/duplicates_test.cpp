// Suche › Dubletten suchen ... through the real frame: the scan's groups, the merge dialog, and
// what the window's list shows afterwards.
#include "cardfile/ui/duplicates_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QPersistentModelIndex>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <set>

#include "cardfile/core/schema.h"
#include "cardfile/ui/card_file_window.h"
#include "engine/work_area.h"
#include "main_window_fixture.h"
#include "unnamed_controls.h"
#include "shell/core/commands.h"

namespace {

using cardfile::CardImage;
using cardfile::CardRecord;
using cardfile::DuplicateGroup;
using cardfile::ui::CardFileWidget;
using cardfile::ui::DuplicateGroupsModel;
using cardfile::ui::DuplicatesDialog;
using cardfile::ui::MergeDialog;

// Cards made up from their record numbers (Hans Meier<n>, Straße <n>), counting the reads.
struct FakeCards {
  int reads = 0;
  std::multiset<int32_t> asked;
  std::set<int32_t> unreadable;
  std::map<int32_t, std::string> surnames;  // instead of Meier<n>
  DuplicateGroupsModel::ReadCard reader() {
    return [this](int32_t r) -> std::optional<CardRecord> {
      ++reads;
      asked.insert(r);
      if (unreadable.count(r)) return std::nullopt;
      CardRecord c{};
      c.SetDisplayField(9, "Hans");
      c.SetDisplayField(10, surnames.count(r) ? surnames[r] : "Meier" + std::to_string(r));
      c.SetDisplayField(1, r % 2 ? "" : "M\xFCller GmbH");
      c.SetDisplayField(4, "Stra\xDF" "e " + std::to_string(r));
      c.SetDisplayField(5, "70173");
      c.SetDisplayField(6, "Stuttgart");
      return c;
    };
  }
};

std::vector<DuplicateGroup> ManyGroups(int groups, int cards) {
  std::vector<DuplicateGroup> out;
  for (int g = 0; g < groups; ++g) {
    DuplicateGroup d{cardfile::kRuleNames, {}, "gleicher Name"};
    for (int c = 1; c <= cards; ++c) d.records.push_back(g * cards + c);
    out.push_back(d);
  }
  return out;
}

QString Cell(const QAbstractItemModel& m, int group, int card, int column) {
  return m.index(card, column, m.index(group, 0)).data().toString();
}


class DuplicatesUi : public FrameFixture {
 protected:
  // What the test does with each dialog the command opens, in order.
  std::vector<std::function<int(QDialog&)>> answers_;
  int dialogs_ = 0;

  void wireMore(shell::MainWindow& main) override {
    cardfile::ui::WireDuplicates(main, [this](QDialog& d) {
      const size_t at = static_cast<size_t>(dialogs_++);
      EXPECT_LT(at, answers_.size()) << d.windowTitle().toStdString();
      return at < answers_.size() ? answers_[at](d) : int(QDialog::Rejected);
    });
  }
  // A new card file in the frame with cards of (first name, surname, town), all listed.
  struct NewCard {
    const char* first;
    const char* name;
    const char* town;
    const char* phone = "";
  };
  CardFileWidget& NewCardFile(std::initializer_list<NewCard> cards) {
    main_->setUp();
    prompts_.queue(dir_.file("dubletten.dbf"));
    main_->frame().command(shell::CM_NEW);
    CardFileWidget* w = cardfile::ui::ActiveCardFileWidget(*main_);
    EXPECT_NE(w, nullptr);
    w->controller().Session().Card().Select();
    for (const NewCard& c : cards) {
      engine::ClearRecord();
      CardImage.Feld9 = c.first;
      CardImage.Feld10 = c.name;
      CardImage.Feld6 = c.town;
      CardImage.Feld13 = c.phone;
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
  // Three who sound alike and were reached at one number, and one who is someone else.
  CardFileWidget& w = NewCardFile({{"Hans", "Meier", "Stuttgart", "0711 4711"}, {"Hans", "Mayer", "", "0711 4711"},
                                   {"Hans", "Meier", "Hamburg", "0711 4711"}, {"Eva", "Schulz", "Ulm"}});
  main_->updatePopup(3);
  EXPECT_TRUE(main_->action(shell::CM_FIND_DUPLICATES)->isEnabled());
  // The first time the user looks at the group and cancels the merge dialog: nothing changes.
  answers_ = {
      [&](QDialog& d) {
        auto* dup = dynamic_cast<DuplicatesDialog*>(&d);
        EXPECT_NE(dup, nullptr);
        if (!dup) return int(QDialog::Rejected);
        EXPECT_EQ(Unnamed(dup), std::vector<std::string>{});
        const QAbstractItemModel* tree = dup->tree()->model();
        // The three who sound alike in one group, with why and with name, place and number.
        EXPECT_EQ(tree->rowCount(), 1);
        const QModelIndex group = tree->index(0, 0);
        EXPECT_EQ(group.data().toString().toStdString(), "Gruppe 1 (Name): ähnlich klingender Name (Kölner Phonetik 67 068); gleiche Telefonnummer 07114711, 3 Karten");
        EXPECT_EQ(tree->rowCount(group), 3);
        EXPECT_EQ(tree->index(2, 0, group).data().toString(), "3");
        EXPECT_EQ(tree->index(2, 1, group).data().toString(), "Hans Meier");
        EXPECT_EQ(tree->index(2, 3, group).data().toString(), "Hamburg");
        EXPECT_TRUE(dup->mergeButton()->isEnabled());
        dup->mergeCurrent();  // the merge dialog: cancelled below
        EXPECT_EQ(dup->groupCount(), 1);
        EXPECT_FALSE(w.controller().Cards().Read(2)->deleted);
        dup->mergeCurrent();  // again: this time merged, leaving out the Hamburg Hans
        // The two left may still be looked at.
        EXPECT_EQ(dup->groupCount(), 1);
        EXPECT_EQ(tree->rowCount(tree->index(0, 0)), 2);
        EXPECT_EQ(tree->index(0, 0).data().toString().toStdString(),
                  "Gruppe 1 (Name): ähnlich klingender Name (Kölner Phonetik 67 068); gleiche Telefonnummer 07114711, 2 Karten");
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

TEST(DuplicateGroupsModel, ReadsEachCardOnceWhenAskedAndFollowsAMerge) {
  FakeCards fake;
  fake.unreadable = {6};
  DuplicateGroupsModel model({{cardfile::kRuleNames, {1, 2, 3}, "gleicher Name"},
                              {cardfile::kRulePhones, {2, 4}, "gleiche Telefonnummer 0711123456"},
                              {cardfile::kRuleCompany, {5, 6}, "gleiche Firma, PLZ und Straße"}},
                             fake.reader());
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  ASSERT_EQ(model.rowCount(), 3);
  ASSERT_EQ(model.columnCount(), 5);
  QStringList headers;
  for (int c = 0; c < model.columnCount(); ++c) headers << model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
  EXPECT_EQ(headers, (QStringList{"Nr.", "Name", "Firma", "PLZ Ort", "Straße"}));
  EXPECT_EQ(model.index(1, 0).data().toString().toStdString(),
            "Gruppe 2 (Telefon): gleiche Telefonnummer 0711123456, 2 Karten");
  // Titles and numbers need no card.
  EXPECT_EQ(Cell(model, 0, 2, 0), "3");
  EXPECT_EQ(fake.reads, 0);

  EXPECT_EQ(Cell(model, 0, 1, 1), "Hans Meier2");
  EXPECT_EQ(Cell(model, 0, 1, 2), "Müller GmbH");  // from Windows-1252
  EXPECT_EQ(Cell(model, 0, 1, 3), "70173 Stuttgart");
  EXPECT_EQ(Cell(model, 0, 0, 2), "");
  EXPECT_EQ(Cell(model, 0, 1, 4), "Straße 2");
  EXPECT_EQ(fake.reads, 2);
  // Card 2 again, in the next group: kept from the first read.
  EXPECT_EQ(Cell(model, 1, 0, 1), "Hans Meier2");
  EXPECT_EQ(fake.reads, 2);
  // A card that cannot be read says so, and is not tried again on the next paint.
  EXPECT_EQ(Cell(model, 2, 1, 1), "(Karte nicht lesbar)");
  EXPECT_EQ(Cell(model, 2, 1, 4), "");
  EXPECT_EQ(fake.reads, 3);

  // Card 2 was merged into card 1, which took another name. The telephone group has one card
  // left and goes; the company group moves up and is numbered anew.
  EXPECT_EQ(Cell(model, 0, 0, 1), "Hans Meier1");
  const QPersistentModelIndex six = model.index(1, 0, model.index(2, 0));
  fake.surnames[1] = "Mayer";
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  model.merged({2}, 1);
  ASSERT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.index(0, 0).data().toString().toStdString(), "Gruppe 1 (Name): gleicher Name, 2 Karten");
  EXPECT_EQ(model.index(1, 0).data().toString().toStdString(),
            "Gruppe 2 (Firma): gleiche Firma, PLZ und Straße, 2 Karten");
  EXPECT_EQ(Cell(model, 0, 1, 0), "3");
  ASSERT_TRUE(six.isValid());
  EXPECT_EQ(six.parent().row(), 1);
  EXPECT_EQ(six.data().toString(), "6");
  EXPECT_EQ(model.groupOf(six), 1);
  // Views are told of the kept card's row and show what it holds now.
  const QModelIndex one = model.index(0, 1, model.index(0, 0));
  EXPECT_TRUE(std::any_of(changed.begin(), changed.end(), [&](const QList<QVariant>& args) {
    return args[0].toModelIndex().parent() == one.parent() && args[0].toModelIndex().row() == 0;
  }));
  EXPECT_EQ(one.data().toString(), "Hans Mayer");

  // A merge that empties every group leaves none.
  model.merged({1, 5}, std::nullopt);
  EXPECT_EQ(model.rowCount(), 0);
}

class DuplicatesDialogTest : public ::testing::Test {
 protected:
  FakeCards fake_;
  std::vector<std::vector<int32_t>> merged_;  // what the dialog asked to merge
  std::optional<cardfile::MergeOutcome> outcome_;
  std::unique_ptr<DuplicatesDialog> Make(std::vector<DuplicateGroup> groups, long cards) {
    cardfile::DuplicateScan scan;
    scan.groups = std::move(groups);
    scan.cards = cards;
    return std::make_unique<DuplicatesDialog>(fake_.reader(), scan, [this](const std::vector<int32_t>& records) {
      merged_.push_back(records);
      return outcome_;
    }, nullptr);
  }
};

TEST_F(DuplicatesDialogTest, ReadsOnlyTheCardsOnScreen) {
  auto dialog = Make(ManyGroups(2000, 3), 6000);
  EXPECT_EQ(fake_.reads, 0);
  EXPECT_EQ(dialog->groupCount(), 2000);
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  QCoreApplication::processEvents();
  // The first groups stand open on screen, their cards read; nothing further down.
  const int onScreen = fake_.reads;
  EXPECT_GT(onScreen, 0);
  EXPECT_LT(onScreen, 60);
  QTreeView* tree = dialog->tree();
  EXPECT_TRUE(tree->isExpanded(tree->model()->index(1999, 0)));

  EXPECT_EQ(fake_.asked.count(3000), 0u);

  tree->scrollToBottom();
  QCoreApplication::processEvents();
  EXPECT_EQ(fake_.asked.count(6000), 1u);
  EXPECT_EQ(fake_.asked.count(3000), 0u);
  EXPECT_LT(fake_.reads, 2 * onScreen + 10);
}

TEST_F(DuplicatesDialogTest, EnterOnACardMergesItsGroupAndTheListFollows) {
  auto dialog = Make({{cardfile::kRuleNames, {1, 2}, "gleicher Name"},
                      {cardfile::kRulePhones, {1, 2, 3}, "gleiche Telefonnummer 0711123456"},
                      {cardfile::kRuleCompany, {4, 5}, "gleiche Firma, PLZ und Straße"}},
                     5);
  EXPECT_EQ(Unnamed(dialog.get()), std::vector<std::string>{});
  EXPECT_EQ(dialog->tree()->objectName(), "groups");
  EXPECT_EQ(dialog->tree()->verticalScrollBar()->accessibleName(), "Mögliche Dubletten senkrecht blättern");
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  QTreeView* tree = dialog->tree();
  const QAbstractItemModel& m = *tree->model();
  // The first group is current, so the button can merge it.
  EXPECT_EQ(tree->currentIndex(), m.index(0, 0));
  EXPECT_TRUE(dialog->mergeButton()->isEnabled());
  tree->setCurrentIndex({});
  EXPECT_FALSE(dialog->mergeButton()->isEnabled());

  // Enter on a group opens or closes it and merges nothing; on a card it merges the card's group.
  tree->setFocus();
  tree->setCurrentIndex(m.index(1, 0));
  EXPECT_TRUE(dialog->mergeButton()->isEnabled());
  QTest::keyClick(tree, Qt::Key_Return);
  EXPECT_TRUE(merged_.empty());
  tree->setCurrentIndex(m.index(2, 3, m.index(1, 0)));
  outcome_ = cardfile::MergeOutcome{true, 1, {2, 3}, {}, {}};
  QTest::keyClick(tree, Qt::Key_Return);
  ASSERT_EQ(merged_, (std::vector<std::vector<int32_t>>{{1, 2, 3}}));
  // Both groups of card 1 are gone; the one left is current and numbered 1.
  ASSERT_EQ(m.rowCount(), 1);
  EXPECT_EQ(m.index(0, 0).data().toString().toStdString(), "Gruppe 1 (Firma): gleiche Firma, PLZ und Straße, 2 Karten");
  EXPECT_EQ(dialog->findChild<QLabel*>()->text().left(39), "1 Gruppe möglicher Dubletten unter 5 Ka");
  EXPECT_EQ(tree->currentIndex(), m.index(0, 0));
  EXPECT_TRUE(dialog->mergeButton()->isEnabled());

  // A double click on a card merges too; a merge the user cancels changes nothing.
  outcome_.reset();
  const QModelIndex five = m.index(1, 1, m.index(0, 0));
  const QRect cell = tree->visualRect(five);
  // A widget receives a double click as press, release, double click.
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(merged_.size(), 1u);
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, cell.center());
  ASSERT_EQ(merged_.size(), 2u);
  EXPECT_EQ(merged_[1], (std::vector<int32_t>{4, 5}));
  EXPECT_EQ(m.rowCount(), 1);
  outcome_ = cardfile::MergeOutcome{true, 4, {5}, {}, {}};
  dialog->mergeCurrent();
  EXPECT_EQ(m.rowCount(), 0);
  EXPECT_FALSE(dialog->mergeButton()->isEnabled());
}

}  // namespace
