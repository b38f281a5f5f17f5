// The main window's state that decides what the user may do: which menu items are enabled,
// the tool-bar buttons and their states, the status line's texts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace shell {

// What the menus depend on.
struct ListState {
  bool active = false;          // a card-file window is active
  int selected = 0;             // selected list entries
  int count = 0;                // list entries
  bool deletedView = false;     // the list shows the deleted records
  bool clipboardFilled = false; // the record clipboard holds records
};

// Enabled state of the items of the top-level popup at position (0 Datei, 1 Bearbeiten,
// 2 Einstellungen, 3 Suche); other positions have no items that depend on state.
std::vector<std::pair<int, bool>> MenuEnabling(int position, const ListState& state);
// Whether one command may run now: items of the four popups by the rule above, every other
// command always.
bool CommandEnabled(int command, const ListState& state);

enum ToolState : uint8_t { kToolEnabled = 0, kToolPressed = 1, kToolDisabled = 2, kToolGap = 3 };

struct ToolButton {
  uint8_t state = kToolEnabled;
  int command = 0;  // 0 for a gap
  int hintId = 0;   // string number of the hint, 0 for a gap
};

constexpr int kToolButtons = 18;
constexpr int kToolCellWidth = 26;

// The buttons by their place on the bar; 1 and 14 are gaps.
enum ToolButtonIndex : int {
  kClearSearchLetterButton = 0,
  kNewRecordButton = 2,
  kDialButton = 3,
  kOpenFolderButton = 4,
  kCopyButton = 5,
  kPasteButton = 6,
  kDeleteButton = 7,
  kSingleViewButton = 8,
  kShowAllButton = 9,
  kSearchButton = 10,
  kSearchNextButton = 11,
  kPrintButton = 12,
  kExportButton = 13,
  kEtikettwerkButton = 15,
  kTagwerksButton = 16,
  kEilbriefButton = 17,
};

class ToolBarModel {
 public:
  ToolBarModel();  // the initial states, before the frame disables what needs a card file

  const ToolButton& button(int index) const { return buttons_[static_cast<size_t>(index)]; }
  // Sets a state; false for an index outside the bar or a state that does not exist.
  bool setState(int index, int state);
  // With no card file open: every button that works on a card file is disabled (all but the
  // dialler and the sibling programs).
  void disableCardFileButtons();
  // The count of open card-file windows changed from oldCount to newCount.
  void countChanged(int oldCount, int newCount);

  // Mouse handling: a press on an enabled button shows it pressed; the release gives the
  // command when it happens over the same button, 0 otherwise. Disabled buttons and gaps
  // do not react.
  bool press(int index);
  int release(int indexUnderMouse);
  int pressedIndex() const { return pressed_; }

  // The hint of a button (UTF-8), empty for a gap or an index outside the bar.
  std::string hint(int index) const;
  // The button under x in the bar, −1 outside.
  static int indexAt(int x);

 private:
  std::array<ToolButton, kToolButtons> buttons_;
  int pressed_ = -1;
};

// The status line's four areas.
struct StatusLine {
  int32_t selected = 0;
  int32_t count = 0;
  std::string listTitle;
  std::string hint = "Menü aktiv";

  // "%6ld /" and "%8ld", each empty unless the number is greater than 0.
  std::string selectedText() const;
  std::string countText() const;
};

// The x positions of the four areas.
constexpr int kStatusSelectedX = 2, kStatusCountX = 46, kStatusTitleX = 112, kStatusHintX = 282;

// The hint for a highlighted menu item (the string with the command id) or a top-level popup
// (the string with its position); empty when the table has none.
std::string MenuHint(int commandId);
std::string PopupHint(int position);

}  // namespace shell
