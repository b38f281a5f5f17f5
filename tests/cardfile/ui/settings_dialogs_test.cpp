/*
 * Drives the search and settings dialogs through their numbered controls, then compares what each
 * dialog shows with the values it was built from and what it hands back with the input made. The
 * dialog tests need no card file: each constructs its dialog from plain values, sets or clicks
 * controls and reads the result from an accessor. The last test opens a real card-file window
 * instead, where scripted answers stand in for the dialogs and the effect is read from the list's
 * model and header. That window depends on a prompt service installed before it is made and
 * removed after it is gone.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "cardfile/core/schema.h"
#include "cardfile/ui/card_file_window.h"
#include "cardfile/ui/settings_dialogs.h"
#include "engine/work_area.h"
#include "scripted_dialogs.h"
#include "shell/core/frame_controller.h"
#include "platform/prompt_service.h"
#include "engine_test.h"

namespace {

using cardfile::SearchAction;
using cardfile::SearchState;
using cardfile::SearchType;
using namespace cardfile::ui;

// Finds a control by its number, which the dialogs set as the object name. The result is null if
// no child has both that name and type T, and most callers dereference it unchecked, so a
// renumbered control crashes the test instead of failing it.
template <typename T = QWidget>
T* Control(QWidget& dialog, int id) {
  return dialog.findChild<T*>(QString::number(id));
}

// Every control a user can reach has a name a screen reader says.
void ExpectAllNamed(QWidget& dialog) {
  for (QWidget* w : dialog.findChildren<QWidget*>()) {
    // Controls that take no focus are passed over, and so are labels, even focusable ones.
    if (!w->focusPolicy() || qobject_cast<QLabel*>(w)) continue;
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    // A fatal failure leaves only this helper; the calling test goes on.
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->text(QAccessible::Name).isEmpty()) << dialog.objectName().toStdString() << " "
                                                        << w->metaObject()->className() << " "
                                                        << w->objectName().toStdString();
  }
}

std::array<std::string, 10> Groups() {
  std::array<std::string, 10> g;
  for (int i = 0; i < 10; ++i) g[i] = "Gruppe " + std::to_string(i + 1);
  // The literal is split because "ba" would otherwise be read as further hex digits of the escape.
  g[2] = "Fu\xC3\x9F" "ball";  // UTF-8, as the logic hands the names over
  return g;
}

TEST(SearchDialogTest, ShowsAndWritesBackTheState) {
  SearchState s;
  // The keyword is held in a single-byte encoding (FC is ü), unlike the group names, which are
  // UTF-8.
  s.keyword = "M\xFCller";
  s.type = SearchType::kGroupsAnd;
  s.action = SearchAction::kMark;
  s.groups[2] = true;
  int helpAsked = 0;
  SearchDialog d(s, Groups(), [&](int context) { helpAsked = context; });
  EXPECT_EQ(d.windowTitle(), "Suche");
  EXPECT_EQ(Control<QLineEdit>(d, 102)->text(), QString::fromUtf8("Müller"));
  EXPECT_EQ(Control<QLineEdit>(d, 102)->maxLength(), 20);
  EXPECT_TRUE(Control<QRadioButton>(d, 111)->isChecked());
  EXPECT_TRUE(Control<QRadioButton>(d, 109)->isChecked());
  // Group boxes are numbered 122 plus the index: groups[2] is 124, groups[9] is 131.
  EXPECT_EQ(Control<QCheckBox>(d, 124)->text(), QString::fromUtf8("Fußball"));
  EXPECT_TRUE(Control<QCheckBox>(d, 124)->isChecked());
  EXPECT_EQ(Control<QRadioButton>(d, 112)->text(), QString::fromUtf8("&Markierte Datensätze"));
  ExpectAllNamed(d);

  // Typing a keyword chooses the keyword search.
  QLineEdit* keyword = Control<QLineEdit>(d, 102);
  keyword->clear();
  QTest::keyClicks(keyword, QString::fromUtf8("Straße"));
  EXPECT_TRUE(Control<QRadioButton>(d, 104)->isChecked());
  Control<QRadioButton>(d, 106)->click();
  // Ticking a group after typing leaves the keyword search chosen, and the group ticked at the
  // start is still handed back.
  Control<QCheckBox>(d, 131)->click();
  SearchState out = d.state();
  EXPECT_EQ(out.keyword, "Stra\xDF" "e");
  EXPECT_EQ(out.type, SearchType::kKeyword);
  EXPECT_EQ(out.action, SearchAction::kNewCollection);
  EXPECT_TRUE(out.groups[2]);
  EXPECT_TRUE(out.groups[9]);

  Control<QPushButton>(d, 998)->click();
  EXPECT_EQ(helpAsked, 109);
}

TEST(SearchDialogTest, FirstSearchOffersANewCollection) {
  SearchDialog d(SearchState{}, Groups(), {});
  EXPECT_TRUE(Control<QRadioButton>(d, 104)->isChecked());
  EXPECT_TRUE(Control<QRadioButton>(d, 106)->isChecked());
}

TEST(SettingsDialogsTest, LabelsKeepTheirLengthLimits) {
  std::vector<std::string> labels;
  std::vector<int> limits;
  for (int f = 1; f <= 12; ++f) {
    labels.push_back(f == 6 ? "Ort" : "Feld " + std::to_string(f));
    // With f = 6 the index is 5, so the edit is 205; its limit of 5 lets "Haupt" through from
    // "Hauptstadt".
    limits.push_back(cardfile::kLabelSizes[f - 1] - 1);
  }
  int help = 0;
  NamesDialog d("DLG_FELDNAMEN", "Feldnamen", 200, labels, limits, true, 125, [&](int c) { help = c; });
  QLineEdit* town = Control<QLineEdit>(d, 205);
  ASSERT_NE(town, nullptr);
  // Typing must replace "Ort"; appended to it, only two more characters would fit.
  town->selectAll();
  QTest::keyClicks(town, "Hauptstadt");
  EXPECT_EQ(town->text(), "Haupt");
  // The spoken name keeps the old label even after the edit's text has changed.
  EXPECT_EQ(town->accessibleName(), "Neuer Name für Ort");
  EXPECT_EQ(d.names()[5], "Haupt");
  EXPECT_EQ(Control<QLineEdit>(d, 211)->maxLength(), 8);
  EXPECT_EQ(Control<QLineEdit>(d, 200)->maxLength(), 15);
  ExpectAllNamed(d);
  Control<QPushButton>(d, 998)->click();
  EXPECT_EQ(help, 125);
}

TEST(SettingsDialogsTest, ColumnCountTakesOnlyOneToEighteen) {
  for (const char* text : {"0", "19", ""}) {
    // Each text gets a fresh dialog starting from the valid 18, so a refusal can only come from
    // the text set here.
    ColumnCountDialog d(18);
    d.show();
    Control<QLineEdit>(d, 103)->setText(text);
    Control<QPushButton>(d, 1)->click();
    EXPECT_TRUE(d.isVisible()) << text;
    EXPECT_NE(d.result(), QDialog::Accepted) << text;
  }
  ColumnCountDialog d(18);
  d.show();
  EXPECT_EQ(Control<QLineEdit>(d, 103)->maxLength(), 2);
  Control<QLineEdit>(d, 103)->setText("7");
  Control<QPushButton>(d, 1)->click();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(d.count(), 7);
  ExpectAllNamed(d);
}

TEST(SettingsDialogsTest, IndexAndFieldChoice) {
  std::array<bool, 13> on{};
  on[0] = on[12] = true;
  std::array<std::string, 13> titles;
  for (int n = 0; n < 13; ++n) titles[n] = "Feld " + std::to_string(n + 1);
  IndexDialog index(on, titles);
  EXPECT_EQ(index.windowTitle(), "Indexauswahl");
  // Boxes are numbered 111 plus the index: 123 is switch 12, 116 is switch 5.
  EXPECT_TRUE(Control<QCheckBox>(index, 123)->isChecked());
  EXPECT_FALSE(Control<QCheckBox>(index, 116)->isChecked());
  Control<QCheckBox>(index, 116)->click();
  EXPECT_TRUE(index.switches()[5]);
  ExpectAllNamed(index);

  // The last argument is the zero-based row chosen at the start, here "Ort".
  FieldChoiceDialog choice("Anzeige", "Ort", {"Firma 1", "Ort", "Name"}, 1);
  EXPECT_EQ(Control<QLabel>(choice, 100)->text(), "Ort");
  EXPECT_EQ(Control<QLabel>(choice, 300)->text(), "Alter Feldname:");
  EXPECT_EQ(choice.choice(), 1);
  Control<QListWidget>(choice, 101)->setCurrentRow(2);
  EXPECT_EQ(choice.choice(), 2);
  ExpectAllNamed(choice);
}

// The window follows a change of its settings at once: column count, a column's title and the
// list font's row height.
class CardFileWindowSettings : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    platform::SetPromptService(&prompts_);
  }
  void TearDown() override {
    // The window goes first, while the prompt service and the scripted dialogs it points to still
    // exist; members are destroyed in reverse order, so dialogs_ would otherwise die before it.
    window_.reset();
    platform::SetPromptService(nullptr);
    EngineTest::TearDown();
  }
  platform::ScriptedPromptService prompts_;
  shell::FrameController frame_{nullptr};
  std::unique_ptr<CardFileWidget> window_;
  ScriptedDialogs dialogs_;
};

TEST_F(CardFileWindowSettings, ColumnsTitlesAndFontFollow) {
  window_ = std::make_unique<CardFileWidget>(&frame_, dir_.path());
  window_->resize(720, 300);
  ASSERT_TRUE(window_->open(dir_.file("fenster.dbf"), true));
  // The scripted answers must be in place before the first choose call, and each answer is set
  // just before the call that uses it.
  window_->controller().SetDialogs(&dialogs_);
  window_->show();
  dialogs_.columnCount = 3;
  window_->chooseColumnCount();
  EXPECT_EQ(window_->model()->columnCount(), 3);
  dialogs_.fieldChoice = 9;
  // A click on a column title opens the field choice of that column.
  emit window_->header()->sectionClicked(1);
  // Section numbers count from zero, so the second column has taken the chosen field's title.
  EXPECT_EQ(window_->model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Name");
  const int rowBefore = window_->listView()->verticalHeader()->defaultSectionSize();
  // Starts from a copy of the current font, so only the height differs.
  cardfile::LogFont font = window_->controller().Settings().font;
  font.height = -30;
  dialogs_.font = font;
  window_->chooseFont();
  // The rows take the new font's height.
  const int rowAfter = window_->listView()->verticalHeader()->defaultSectionSize();
  EXPECT_GT(rowAfter, rowBefore);
  EXPECT_EQ(rowAfter, QFontMetrics(window_->listView()->font()).height());
  // The title row grows with it: the titles are not cut.
  EXPECT_GE(window_->header()->height(), QFontMetrics(window_->header()->font()).height() + 6);
}

}  // namespace
