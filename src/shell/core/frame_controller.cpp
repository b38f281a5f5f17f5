/*
 * Routes commands and messages between the frame's widgets and the active card-file window, and
 * holds the state the widgets show. Menu items, accelerators and tool-bar clicks all end in
 * command(), which tries the registered handlers, then the forwarding table, then the frame's own
 * cases. State changes go into the tool-bar or status model first, and the view is told afterwards
 * so that it can read the new values. Both a null view and a missing active window are allowed;
 * the request then has no effect there.
 */
#include "shell/core/frame_controller.h"

#include "platform/busy.h"
#include "shell/core/commands.h"
#include "resources/help_contexts.h"

namespace shell {
namespace {

// One row of the table that maps a command to a message with fixed parameters. Two commands may
// share a message: CM_SEARCH and CM_SEARCH_NEXT both send WM_SEARCH and differ only in the
// parameters, 0, 0 against 1, 1.
struct Forwarding {
  int command;
  uint16_t message;
  intptr_t wParam;
  intptr_t lParam;
};

// Commands that become a message to the active card-file window.
constexpr Forwarding kForwarded[] = {
    {CM_IMPORT, WM_RUN_IMPORT, 0, 0},
    {CM_PACK_MEMOS, WM_PACK_MEMOS, 0, 0},
    {CM_PRINT, WM_PRINT, 0, 0},
    {CM_DELETE, WM_DELETE_SELECTED, 0, 0},
    {CM_SELECT_ALL, WM_SELECT_ALL, 0, 0},
    {CM_SELECT_NONE, WM_SELECT_NONE, 0, 0},
    {CM_MARK, WM_MARK_SELECTED, 0, 0},
    {CM_UNMARK, WM_UNMARK_SELECTED, 0, 0},
    {CM_UNDELETE, WM_UNDELETE_SELECTED, 0, 0},
    {CM_FONT, WM_CHOOSE_FONT, 0, 0},
    {CM_GROUP_NAMES, WM_EDIT_GROUP_NAMES, 0, 0},
    {CM_FIELD_NAMES, WM_EDIT_FIELD_LABELS, 0, 0},
    {CM_INDEX, WM_CHOOSE_INDEX, 0, 0},
    {CM_COLUMN_COUNT, WM_CHOOSE_COLUMN_COUNT, 0, 0},
    {CM_FOLDERS, WM_FOLDER_OPTIONS, 0, 0},
    {CM_SECOND_RANK, WM_CHOOSE_SECOND_RANK, 0, 0},
    {CM_SEARCH, WM_SEARCH, 0, 0},
    {CM_SEARCH_NEXT, WM_SEARCH, 1, 1},
    {CM_SHOW_ALL, WM_SHOW_ALL, 0, 0},
    {CM_SINGLE_VIEW, WM_SINGLE_VIEW, 0, 0},
    {CM_SHOW_DELETED, WM_SHOW_DELETED, 0, 0},
    {CM_NEW_RECORD, WM_NEW_RECORD, 0, 0},
    {CM_OPEN_FOLDER, WM_OPEN_FOLDER, 0, 0},
    {CM_RUN_TAGWERKS, WM_RUN_TAGWERKS, 0, 0},
    {CM_RUN_EILBRIEF, WM_RUN_EILBRIEF, 0, 0},
    {CM_RUN_ETIKETTWERK, WM_RUN_ETIKETTWERK, 0, 0},
};

}  // namespace

FrameController::FrameController(FrameView* view) : view_(view) {}

void FrameController::setCommandHandler(int command, CommandHandler handler) {
  // An empty handler removes the entry instead of being stored, so command() can call what it
  // finds without a check, and the id falls through to the table and the switch again.
  if (handler)
    handlers_[command] = std::move(handler);
  else
    handlers_.erase(command);
}

void FrameController::forward(uint16_t message, intptr_t wParam, intptr_t lParam) {
  CardFileWindow* active = activeCardFile();
  if (!active) return;
  send(active, message, wParam, lParam);
}

void FrameController::postToActive(Message message) {
  CardFileWindow* active = activeCardFile();
  if (!active) return;
  post(active, std::move(message));
}

void FrameController::command(int id) {
  // A command runs to its end (its dialogs closed) before a call from outside runs.
  platform::WorkScope work;
  // Handlers come first, so registering one for an id in the table or the switch replaces the
  // built-in behaviour.
  if (auto it = handlers_.find(id); it != handlers_.end()) {
    it->second();
    return;
  }
  for (const Forwarding& f : kForwarded) {
    if (f.command == id) {
      forward(f.message, f.wParam, f.lParam);
      return;
    }
  }
  switch (id) {
    case CM_EXIT:
      if (view_) view_->closeFrame();
      break;
    case CM_PRINTER_SETUP:
      if (view_) view_->printerSetup();
      break;
    case CM_HELP_INDEX:
      if (view_) view_->showHelp(resources::kHelpIndex);
      break;
    case CM_HELP_FUNCTIONS:
      if (view_) view_->showHelp(resources::kHelpFunctions);
      break;
    case CM_HELP_COMMANDS:
      if (view_) view_->showHelp(resources::kHelpCommands);
      break;
    case CM_HELP_KEYS:
      if (view_) view_->showHelp(resources::kHelpKeys);
      break;
    case CM_ABOUT:
      if (view_) view_->showAbout();
      break;
    case CM_CLEAR_SEARCH_CHAR:
      // The same message as the letter buttons send, but with no letter and lParam 1.
      postToActive(Message{WM_LETTER_SEARCH, 0, 1, {}});
      break;
    case CM_ARRANGE_ICONS:
    case CM_TILE:
    case CM_CASCADE:
    case CM_CLOSE_ALL:
      if (view_) view_->windowCommand(id);
      break;
    default:
      break;  // a command whose part of the program is not there
  }
}

void FrameController::accelerator(int id) {
  // A key press does not pass through a menu, so the enabling rule is checked here against the
  // state at this moment.
  if (!CommandEnabled(id, listState())) return;
  command(id);
}

ListState FrameController::listState() {
  ListState s;
  s.clipboardFilled = clipboardFilled_;
  CardFileWindow* active = activeCardFile();
  if (!active) return s;
  s.active = true;
  s.selected = active->listSelectedCount();
  s.count = active->listCount();
  // The selection counts are read directly, but the view of deleted records is asked for by
  // message; any answer other than 0 means yes.
  s.deletedView = send(active, WM_GET_DELETEDVIEW) != 0;
  return s;
}

void FrameController::setHint(const std::string& hint) {
  // Comparing first saves the view an update when the hint stays the same, as when the mouse moves
  // within one button.
  if (status_.hint == hint) return;
  status_.hint = hint;
  if (view_) view_->statusChanged();
}

void FrameController::setToolState(int index, int state) {
  if (toolBar_.setState(index, state) && view_) view_->toolButtonChanged(index);
}

intptr_t FrameController::handleMessage(Message& m) {
  switch (m.id) {
    case WM_COMMAND:
      command(static_cast<int>(m.wParam));
      return 0;
    case WM_FOCUS_LIST:
      forward(WM_FOCUS_LIST, m.wParam, m.lParam);
      return 0;
    case WM_LETTER_BUTTON:
      // Buttons count from 1, so 3 gives 'A' + 3 - 1 = 'C'; numbers outside 1 to 26 are dropped.
      if (m.wParam >= 1 && m.wParam <= 26) postToActive(Message{WM_LETTER_SEARCH, 'A' + m.wParam - 1, 0, {}});
      return 0;
    case WM_SET_SEARCH_TEXT:
      if (view_) view_->setSearchText(m.text);
      return 0;
    case WM_INDEX_SEARCH:
      postToActive(Message{WM_INDEX_SEARCH, m.wParam, m.lParam, m.text});
      return 0;
    case WM_CARDFILE_COUNT: {
      int old = cardFileCount_;
      // wParam 1 counts a window in, any other value counts one out. The result is held between 0
      // and kMaxCardFiles.
      cardFileCount_ = m.wParam == 1 ? cardFileCount_ + 1 : cardFileCount_ - 1;
      if (cardFileCount_ < 0) cardFileCount_ = 0;
      if (cardFileCount_ > kMaxCardFiles) cardFileCount_ = kMaxCardFiles;
      // Needs the count before and after, because only the steps from none to one and from some to
      // none switch buttons. It does not report which ones changed, so the view is told about each
      // button.
      toolBar_.countChanged(old, cardFileCount_);
      if (view_)
        for (int i = 0; i < kToolButtons; ++i) view_->toolButtonChanged(i);
      return 0;
    }
    case WM_SHOW_TOOL:
      // Only the low byte of lParam is the state. The index test here is coarse; setState rejects
      // what lies beyond the last button.
      if (m.wParam >= 0 && m.wParam <= 20) setToolState(static_cast<int>(m.wParam), static_cast<int>(m.lParam & 0xFF));
      return 0;
    case WM_SHOW_COUNTS:
      status_.selected = static_cast<int32_t>(m.wParam);
      status_.count = static_cast<int32_t>(m.lParam);
      if (view_) view_->statusChanged();
      return 0;
    case WM_GET_ACTIVE_CARDFILE:
      // Answered as a message target: what the asker sends it next is all it may do with it.
      m.object = static_cast<MessageTarget*>(activeCardFile());
      return activeCardFile() != nullptr;
    case WM_SHOW_LIST_TITLE: {
      std::string title;
      // The window writes its title into the text of the message it is sent, so the message must
      // be a variable that can be read afterwards. Without a window the title stays empty and
      // clears the old one.
      if (MessageTarget* window = ObjectOf<MessageTarget>(m)) {
        Message ask{WM_GET_LIST_TITLE, 0, 0, {}};
        send(window, ask);
        title = ask.text;
      }
      status_.listTitle = title;
      if (view_) view_->statusChanged();
      return 0;
    }
    case WM_DIAL_FIELD:
      if (dialField_) dialField_(m);
      return 0;
    case WM_SHOW_HINT:
      setHint(m.lParam < 0 ? std::string() : toolBar_.hint(static_cast<int>(m.lParam)));
      return 0;
    case WM_CLOSE:
      if (view_) view_->closeFrame();
      return 0;
    default:
      return 0;
  }
}

void FrameController::setUp() {
  // The model starts with most of these buttons enabled, so this must run before the first card
  // file is counted.
  toolBar_.disableCardFileButtons();
  if (view_)
    for (int i = 0; i < kToolButtons; ++i) view_->toolButtonChanged(i);
}

void FrameController::readSiblings(const std::string& iniPath) {
  SiblingEntries e = ReadSiblingEntries(iniPath);
  // These buttons start disabled and do not follow the card-file count. A sibling that is not
  // found leaves its button as it was.
  if (e.etikettwerk) setToolState(15, kToolEnabled);
  if (e.tagwerks) setToolState(16, kToolEnabled);
  if (e.eilbrief) setToolState(17, kToolEnabled);
  siblingImportPath_ = e.importPath;
}

std::vector<WindowRecord> FrameController::readLayout(const std::string& path) {
  KvCfgContents contents = ReadKvCfg(path);
  // When the modem record cannot be read, the current settings stay and no windows are returned.
  if (!contents.modemRead) return {};
  modem_ = contents.modem;
  return contents.windows;
}

int FrameController::writeLayout(const std::string& path, const std::vector<WindowRecord>& windows) {
  return WriteKvCfg(path, modem_, windows);
}

void FrameController::toolPress(int index) {
  if (toolBar_.press(index) && view_) view_->toolButtonChanged(index);
}

void FrameController::toolRelease(int index) {
  // Read before release(), which forgets the pressed button. The view must redraw that button even
  // when the mouse was let go elsewhere and no command follows.
  int pressed = toolBar_.pressedIndex();
  int cmd = toolBar_.release(index);
  if (pressed >= 0 && view_) view_->toolButtonChanged(pressed);
  if (cmd) send(this, WM_COMMAND, cmd);
}

void FrameController::toolHover(int index) {
  // The index travels in lParam, and -1 clears the hint.
  Message m{WM_SHOW_HINT, 0, index, {}};
  send(this, m);
}

}  // namespace shell
