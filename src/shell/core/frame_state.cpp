/*
 * Derives from plain state what the user may do and read in the main window. Menu rules live in
 * one function, and the check for a single command looks its answer up there, so a menu item and
 * its command cannot disagree. The tool bar keeps its own button states, which callers change
 * through setState or a change in the window count; a click is a press followed by a release. The
 * status and hint functions only format numbers or fetch table strings.
 */
#include "shell/core/frame_state.h"

#include <cstdio>

#include "resources/message_texts.h"
#include "resources/strings.h"
#include "shell/core/commands.h"

namespace shell {

// The loops rely on the command ids of a group being consecutive, so a new id placed inside such a
// range follows the group's rule. An unknown position gives an empty list.
std::vector<std::pair<int, bool>> MenuEnabling(int position, const ListState& s) {
  std::vector<std::pair<int, bool>> items;
  switch (position) {
    case 0:
      for (int id = CM_SAVE; id <= CM_PRINT; ++id) items.emplace_back(id, s.active);
      items.emplace_back(CM_SYNC, s.active);
      break;
    case 1: {
      // Without an active window the whole id range is switched off, and the selection, count and
      // clipboard in s are not consulted.
      if (!s.active) {
        for (int id = CM_CUT; id <= CM_UNDELETE; ++id) items.emplace_back(id, false);
        break;
      }
      bool sel = s.selected > 0;
      bool cutCopyDelete = sel && !s.deletedView;
      items.emplace_back(CM_CUT, cutCopyDelete);
      items.emplace_back(CM_COPY, cutCopyDelete);
      // In the deleted view a selection blocks pasting: with a filled clipboard, selected = 0
      // enables the item and selected = 2 disables it.
      items.emplace_back(CM_PASTE, s.clipboardFilled && !(sel && s.deletedView));
      items.emplace_back(CM_DELETE, cutCopyDelete);
      items.emplace_back(CM_SELECT_ALL, s.count > 0);
      items.emplace_back(CM_SELECT_NONE, sel);
      items.emplace_back(CM_MARK, sel);
      items.emplace_back(CM_UNMARK, sel);
      items.emplace_back(CM_UNDELETE, sel && s.deletedView);
      break;
    }
    case 2:
      for (int id = CM_FONT; id <= CM_SECOND_RANK; ++id) items.emplace_back(id, s.active);
      break;
    case 3:
      for (int id = CM_SEARCH; id <= CM_SHOW_DELETED; ++id) items.emplace_back(id, s.active);
      items.emplace_back(CM_BIRTHDAYS, s.active);
      items.emplace_back(CM_FIND_DUPLICATES, s.active);
      break;
    default:
      break;
  }
  return items;
}

// Maps the id to its popup first, with the same ranges as MenuEnabling; a range changed in one
// place must be changed in the other.
bool CommandEnabled(int command, const ListState& state) {
  int position = command >= CM_SAVE && command <= CM_PRINT            ? 0
                 : command == CM_SYNC                                 ? 0
                 : command >= CM_CUT && command <= CM_UNDELETE        ? 1
                 : command >= CM_FONT && command <= CM_SECOND_RANK    ? 2
                 : command >= CM_SEARCH && command <= CM_SHOW_DELETED ? 3
                 : command == CM_BIRTHDAYS                            ? 3
                 : command == CM_FIND_DUPLICATES                      ? 3
                                                                      : -1;
  if (position < 0) return true;
  for (const auto& [id, enabled] : MenuEnabling(position, state))
    if (id == command) return enabled;
  // Reached by an id inside a range that the popup's list does not name; it counts as enabled.
  return true;
}

ToolBarModel::ToolBarModel() {
  struct Init {
    uint8_t state;
    int command;
  };
  static constexpr Init kInit[kToolButtons] = {
      {kToolEnabled, CM_CLEAR_SEARCH_CHAR}, {kToolGap, 0},
      {kToolEnabled, CM_NEW_RECORD},        {kToolEnabled, CM_DIAL},
      {kToolEnabled, CM_OPEN_FOLDER},       {kToolDisabled, CM_COPY},
      {kToolDisabled, CM_PASTE},            {kToolDisabled, CM_DELETE},
      {kToolEnabled, CM_SINGLE_VIEW},       {kToolEnabled, CM_SHOW_ALL},
      {kToolEnabled, CM_SEARCH},            {kToolEnabled, CM_SEARCH_NEXT},
      {kToolEnabled, CM_PRINT},             {kToolEnabled, CM_EXPORT},
      {kToolGap, 0},                        {kToolDisabled, CM_RUN_ETIKETTWERK},
      {kToolDisabled, CM_RUN_TAGWERKS},     {kToolDisabled, CM_RUN_EILBRIEF},
  };
  for (int i = 0; i < kToolButtons; ++i) {
    // Command 0 marks a gap and gives hint 0. Hint numbers follow the bar position, gaps included,
    // so button 2 has kFirstToolHint + 2 and moving a button changes its hint.
    buttons_[static_cast<size_t>(i)] = {kInit[i].state, kInit[i].command, kInit[i].command ? resources::kFirstToolHint + i : 0};
  }
}

bool ToolBarModel::setState(int index, int state) {
  if (index < 0 || index >= kToolButtons || state < kToolEnabled || state > kToolGap) return false;
  buttons_[static_cast<size_t>(index)].state = static_cast<uint8_t>(state);
  // Any other state cancels a press in progress, so the later release returns 0 instead of running
  // a command on a button that was just disabled.
  if (pressed_ == index && state != kToolPressed) pressed_ = -1;
  return true;
}

void ToolBarModel::disableCardFileButtons() {
  setState(kClearSearchLetterButton, kToolDisabled);
  setState(kNewRecordButton, kToolDisabled);
  // Places 4 to 13 hold no gap; running on to 14 would turn that gap into a disabled button.
  for (int i = kOpenFolderButton; i <= kExportButton; ++i) setState(i, kToolDisabled);
}

// Acts only on the steps to 0 and from 0 to 1. Going from 2 to 3 leaves the states alone, so a
// paste or delete button enabled meanwhile stays so.
void ToolBarModel::countChanged(int oldCount, int newCount) {
  if (newCount == 0 && oldCount != 0) {
    disableCardFileButtons();
  } else if (newCount == 1 && oldCount == 0) {
    // Paste, delete and "Suche fortsetzen" wait for a filled clipboard, a selection and a search.
    for (int i : {kClearSearchLetterButton, kNewRecordButton, kOpenFolderButton, kCopyButton, kSingleViewButton,
                  kShowAllButton, kSearchButton, kPrintButton, kExportButton})
      setState(i, kToolEnabled);
  }
}

bool ToolBarModel::press(int index) {
  if (index < 0 || index >= kToolButtons || buttons_[static_cast<size_t>(index)].state != kToolEnabled) return false;
  buttons_[static_cast<size_t>(index)].state = kToolPressed;
  pressed_ = index;
  return true;
}

int ToolBarModel::release(int indexUnderMouse) {
  if (pressed_ < 0) return 0;
  int index = pressed_;
  // Cleared before the result is decided, so a release elsewhere also ends the press and a second
  // release gives 0.
  pressed_ = -1;
  ToolButton& b = buttons_[static_cast<size_t>(index)];
  if (b.state == kToolPressed) b.state = kToolEnabled;
  return indexUnderMouse == index ? b.command : 0;
}

std::string ToolBarModel::hint(int index) const {
  if (index < 0 || index >= kToolButtons) return std::string();
  int id = buttons_[static_cast<size_t>(index)].hintId;
  return id ? std::string(resources::StringText(id)) : std::string();
}

int ToolBarModel::indexAt(int x) {
  // Needed because integer division rounds towards zero: x = -5 would give index 0. With cells 26
  // wide, x = 26 is index 1 and x = 468 is already off the bar.
  if (x < 0) return -1;
  int index = x / kToolCellWidth;
  return index < kToolButtons ? index : -1;
}

std::string StatusLine::selectedText() const {
  if (selected <= 0) return std::string();
  char buf[32];
  // Right-aligned in six places: 12 gives four spaces, then "12 /". The cast matches the argument
  // to %ld.
  std::snprintf(buf, sizeof buf, "%6ld /", static_cast<long>(selected));
  return buf;
}

std::string StatusLine::countText() const {
  if (count <= 0) return std::string();
  char buf[32];
  std::snprintf(buf, sizeof buf, "%8ld", static_cast<long>(count));
  return buf;
}

// Strings 0 to 5 belong to the popup positions, so a command id in that range gets no hint here.
std::string MenuHint(int commandId) { return commandId > 5 ? std::string(resources::StringText(commandId)) : ""; }
std::string PopupHint(int position) {
  return position >= 0 && position <= 5 ? std::string(resources::StringText(position)) : "";
}

}  // namespace shell
