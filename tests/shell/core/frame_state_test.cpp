/*
 * Checks the frame's state models without a controller or window. MenuEnabling and CommandEnabled
 * are computed from a ListState alone, and the test compares whole menus so that a missing or
 * additional item is noticed. ToolBarModel keeps one state per button, which changes through the
 * card file count, through direct setting and through press and release. StatusLine and the hint
 * functions only turn numbers into display text.
 */
#include "shell/core/frame_state.h"

#include <gtest/gtest.h>

#include <map>

#include "shell/core/commands.h"

namespace {

using namespace shell;

// Turns the list of items into a map, so that cases compare by command id whatever the order of
// the items.
std::map<int, bool> Enabled(int position, const ListState& s) {
  std::map<int, bool> m;
  for (auto [id, on] : MenuEnabling(position, s)) m[id] = on;
  return m;
}

TEST(MenuEnabling, WithoutACardFileEditSettingsAndSearchAreGrayed) {
  ListState none;
  none.clipboardFilled = true;  // even a filled clipboard does not help
  for (int position : {0, 1, 2, 3}) {
    auto items = Enabled(position, none);
    ASSERT_FALSE(items.empty()) << position;
    for (auto [id, on] : items) EXPECT_FALSE(on) << id;
  }
  // The sizes guard the loop above, which would not notice an item missing from the menu.
  EXPECT_EQ(Enabled(1, none).size(), 9u);
  EXPECT_EQ(Enabled(2, none).size(), 7u);
  EXPECT_EQ(Enabled(3, none).size(), 7u);  // 401 … 405, the birthdays (406) and the duplicate search (407)
  EXPECT_EQ(Enabled(0, none).size(), 7u);  // 103 … 108 and the sync (109); New, Open, setup and exit stay
  EXPECT_TRUE(CommandEnabled(CM_OPEN, none));
  // Enabled here means only that no menu rule grays the command. With no active window the
  // controller still does nothing when it receives it.
  EXPECT_TRUE(CommandEnabled(CM_NEW_RECORD, none));
  EXPECT_FALSE(CommandEnabled(CM_DELETE, none));
  EXPECT_FALSE(CommandEnabled(CM_BIRTHDAYS, none));
  EXPECT_FALSE(CommandEnabled(CM_SYNC, none));
}

TEST(MenuEnabling, EditMenuFollowsSelectionDeletedViewAndClipboard) {
  // The state values are, in order: active, selected, count, deleted view, clipboard filled. So
  // {true, 1, 3, true, true} is one of three deleted records selected with a filled clipboard: 209
  // is on, while 203 is off in spite of the clipboard.
  struct Case {
    const char* name;
    ListState state;
    std::map<int, bool> expected;
  } cases[] = {
      {"selection",
       {true, 2, 5, false, false},
       {{201, 1}, {202, 1}, {203, 0}, {204, 1}, {205, 1}, {206, 1}, {207, 1}, {208, 1}, {209, 0}}},
      {"selection, clipboard filled",
       {true, 2, 5, false, true},
       {{201, 1}, {202, 1}, {203, 1}, {204, 1}, {205, 1}, {206, 1}, {207, 1}, {208, 1}, {209, 0}}},
      {"selection in the deleted records",
       {true, 1, 3, true, true},
       {{201, 0}, {202, 0}, {203, 0}, {204, 0}, {205, 1}, {206, 1}, {207, 1}, {208, 1}, {209, 1}}},
      {"nothing selected, clipboard filled",
       {true, 0, 4, false, true},
       {{201, 0}, {202, 0}, {203, 1}, {204, 0}, {205, 1}, {206, 0}, {207, 0}, {208, 0}, {209, 0}}},
      {"empty list",
       {true, 0, 0, true, false},
       {{201, 0}, {202, 0}, {203, 0}, {204, 0}, {205, 0}, {206, 0}, {207, 0}, {208, 0}, {209, 0}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Enabled(1, c.state), c.expected) << c.name;
  // An active window with an empty list is enough for these three menus; they do not look at
  // selection or count.
  ListState active{true, 0, 0, false, false};
  for (int position : {0, 2, 3})
    for (auto [id, on] : Enabled(position, active)) EXPECT_TRUE(on) << id;
}

TEST(ToolBar, StartsAsTheTableSaysAndFollowsTheCardFileCount) {
  ToolBarModel bar;
  // State 0 is enabled, 2 is disabled and 3 marks a gap, which has command 0 and an empty hint.
  const uint8_t initial[18] = {0, 3, 0, 0, 0, 2, 2, 2, 0, 0, 0, 0, 0, 0, 3, 2, 2, 2};
  const int commands[18] = {1903, 0, 1905, 1924, 1907, 202, 203, 204, 404, 403, 401, 402, 108, 105, 0, 1967, 1954, 1955};
  for (int i = 0; i < 18; ++i) {
    EXPECT_EQ(bar.button(i).state, initial[i]) << i;
    EXPECT_EQ(bar.button(i).command, commands[i]) << i;
  }
  EXPECT_EQ(bar.hint(0), "Eingabefeld löschen");
  EXPECT_EQ(bar.hint(1), "");
  EXPECT_EQ(bar.hint(17), "Aufruf von Sunmeadow´s Eilbriefprogramm");

  // Gaps keep state 3, and button 3 (command 1924) stays enabled because it works without a card
  // file.
  bar.disableCardFileButtons();
  const uint8_t closed[18] = {2, 3, 2, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 2, 2, 2};
  for (int i = 0; i < 18; ++i) EXPECT_EQ(bar.button(i).state, closed[i]) << i;

  // The first card file does not enable everything: 6 and 7 (203, 204) and 11 (402) stay disabled,
  // and so do the sibling buttons 15 to 17, which do not depend on the count.
  bar.countChanged(0, 1);
  const uint8_t one[18] = {0, 3, 0, 0, 0, 0, 2, 2, 0, 0, 0, 2, 0, 0, 3, 2, 2, 2};
  for (int i = 0; i < 18; ++i) EXPECT_EQ(bar.button(i).state, one[i]) << i;

  // Button 11 serves as a probe: countChanged(0, 1) leaves it disabled, so if 1 to 2 or 2 to 1
  // applied the defaults again, the enabled state set here would be lost.
  bar.setState(11, kToolEnabled);
  bar.countChanged(1, 2);  // a second window changes nothing
  EXPECT_EQ(bar.button(11).state, kToolEnabled);
  bar.countChanged(2, 1);
  EXPECT_EQ(bar.button(11).state, kToolEnabled);
  bar.countChanged(1, 0);
  for (int i = 0; i < 18; ++i) EXPECT_EQ(bar.button(i).state, closed[i]) << i;
}

TEST(ToolBar, PressAndReleaseGiveTheCommandOnlyOverTheSameEnabledButton) {
  ToolBarModel bar;
  EXPECT_TRUE(bar.press(2));
  EXPECT_EQ(bar.button(2).state, kToolPressed);
  EXPECT_EQ(bar.release(2), 1905);
  EXPECT_EQ(bar.button(2).state, kToolEnabled);

  EXPECT_TRUE(bar.press(3));
  // The result is 0, meaning no command, but the button pressed before must still spring back, or
  // it would stay drawn as pressed.
  EXPECT_EQ(bar.release(4), 0);  // moved off before releasing
  EXPECT_EQ(bar.button(3).state, kToolEnabled);

  EXPECT_FALSE(bar.press(5));  // disabled
  EXPECT_FALSE(bar.press(1));  // gap
  EXPECT_EQ(bar.release(5), 0);
  // Setting is refused for an index past the 18 buttons and for a state above 3.
  EXPECT_FALSE(bar.setState(18, 0));
  EXPECT_FALSE(bar.setState(0, 4));
  // Each button takes 26 units: 0 to 25 belong to button 0 and 26 starts button 1. The bar ends at
  // 18 * 26 = 468, where -1 is returned, as for negative positions.
  EXPECT_EQ(ToolBarModel::indexAt(0), 0);
  EXPECT_EQ(ToolBarModel::indexAt(25), 0);
  EXPECT_EQ(ToolBarModel::indexAt(26), 1);
  EXPECT_EQ(ToolBarModel::indexAt(18 * 26), -1);
  EXPECT_EQ(ToolBarModel::indexAt(-1), -1);
}

TEST(StatusLine, CountsAreShownOnlyWhenGreaterThanZero) {
  StatusLine s;
  EXPECT_EQ(s.hint, "Menü aktiv");
  EXPECT_EQ(s.selectedText(), "");
  EXPECT_EQ(s.countText(), "");
  s.selected = 3;
  s.count = 1234;
  EXPECT_EQ(s.selectedText(), "     3 /");
  EXPECT_EQ(s.countText(), "    1234");
  // Negative counts are treated like zero and leave the field blank.
  s.selected = -1;
  EXPECT_EQ(s.selectedText(), "");
}

TEST(MenuHints, ComeFromTheStringTable) {
  EXPECT_EQ(MenuHint(180), "Setup für Modem");
  EXPECT_EQ(MenuHint(0), "");
  // An id without a text gives an empty hint instead of an error.
  EXPECT_EQ(MenuHint(12345), "");
  EXPECT_FALSE(PopupHint(0).empty());
  EXPECT_EQ(PopupHint(6), "");
}

}  // namespace
