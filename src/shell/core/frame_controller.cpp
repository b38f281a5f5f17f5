/*
 * Routes commands from menus, keys and the tool bar, and passes state from the card-file windows
 * back to the frame. A command goes to a registered handler, to the active window or to the view;
 * quick-search input is queued for the active window instead of being run at once. Changes to the
 * tool bar and status line are stored here first and then announced to the view, which reads them
 * back. The view may be null: the state is still kept, and the announcements are skipped.
 */
#include "shell/core/frame_controller.h"

#include <algorithm>

#include "platform/busy.h"
#include "resources/help_contexts.h"
#include "shell/core/commands.h"
#include "shell/core/deferred_call.h"

namespace shell {
namespace {

// The table's lambdas capture nothing, so they convert to plain function pointers and the table
// can be constexpr.
struct Forwarding {
  int command;
  void (*call)(CardFileWindow& window);
};

// Commands that the active card-file window carries out. Import, print and the folders come with
// their parts of the program (command handlers); without them those commands do nothing.
constexpr Forwarding kForwarded[] = {
    {CM_PACK_MEMOS, [](CardFileWindow& w) { w.packMemos(); }},
    {CM_DELETE, [](CardFileWindow& w) { w.deleteSelected(); }},
    {CM_SELECT_ALL, [](CardFileWindow& w) { w.selectAll(); }},
    {CM_SELECT_NONE, [](CardFileWindow& w) { w.selectNone(); }},
    {CM_MARK, [](CardFileWindow& w) { w.markSelected(); }},
    {CM_UNMARK, [](CardFileWindow& w) { w.unmarkSelected(); }},
    {CM_UNDELETE, [](CardFileWindow& w) { w.undeleteSelected(); }},
    {CM_FONT, [](CardFileWindow& w) { w.chooseFont(); }},
    {CM_GROUP_NAMES, [](CardFileWindow& w) { w.editGroupNames(); }},
    {CM_FIELD_NAMES, [](CardFileWindow& w) { w.editFieldLabels(); }},
    {CM_INDEX, [](CardFileWindow& w) { w.chooseIndexes(); }},
    {CM_COLUMN_COUNT, [](CardFileWindow& w) { w.chooseColumnCount(); }},
    {CM_SECOND_RANK, [](CardFileWindow& w) { w.chooseSecondRank(); }},
    {CM_SEARCH, [](CardFileWindow& w) { w.search(); }},
    {CM_SEARCH_NEXT, [](CardFileWindow& w) { w.continueSearch(); }},
    {CM_SHOW_ALL, [](CardFileWindow& w) { w.showAll(); }},
    {CM_SINGLE_VIEW, [](CardFileWindow& w) { w.singleView(); }},
    {CM_SHOW_DELETED, [](CardFileWindow& w) { w.showDeleted(); }},
    {CM_NEW_RECORD, [](CardFileWindow& w) { w.newRecord(); }},
    {CM_RUN_TAGWERKS, [](CardFileWindow& w) { w.runSibling(Sibling::kTagwerks); }},
    {CM_RUN_EILBRIEF, [](CardFileWindow& w) { w.runSibling(Sibling::kEilbrief); }},
    {CM_RUN_ETIKETTWERK, [](CardFileWindow& w) { w.runSibling(Sibling::kEtikettwerk); }},
};

}  // namespace

FrameController::FrameController(FrameView* view) : view_(view) {}

void FrameController::setCommandHandler(int command, CommandHandler handler) {
  // An empty handler removes the entry, so whatever command() finds in the map can be called.
  if (handler)
    handlers_[command] = std::move(handler);
  else
    handlers_.erase(command);
}

void FrameController::callActiveLater(std::function<void(CardFileWindow&)> f) {
  // The target is the window active now, not the one active when the call runs. Its life token
  // guards the raw pointer captured below.
  CardFileWindow* active = activeCardFile();
  if (!active) return;
  CallLater(active->lifeToken(), [active, f = std::move(f)] { f(*active); });
}

void FrameController::command(int id) {
  // A command runs to its end (its dialogs closed) before a call from outside runs.
  platform::WorkScope work;
  // Handlers are looked up first, so one registered for an id in the table or the switch below
  // takes its place.
  if (auto it = handlers_.find(id); it != handlers_.end()) {
    it->second();
    return;
  }
  for (const Forwarding& f : kForwarded) {
    if (f.command == id) {
      // With no active window the command ends here without effect; it does not fall through to
      // the switch.
      if (CardFileWindow* active = activeCardFile()) f.call(*active);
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
      // Takes the same queued path as letterSearch, rather than changing the search from inside
      // the command.
      callActiveLater([](CardFileWindow& w) { w.removeSearchLetter(); });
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
  // command() does not check the enabled state itself, so a shortcut has to be tested here against
  // the state of this moment.
  if (!CommandEnabled(id, listState())) return;
  command(id);
}

ListState FrameController::listState() {
  ListState s;
  s.clipboardFilled = clipboardFilled_;
  CardFileWindow* active = activeCardFile();
  // Without a window the clipboard flag is the one value filled in; the rest keep their defaults.
  if (!active) return s;
  s.active = true;
  s.selected = active->listSelectedCount();
  s.count = active->listCount();
  s.deletedView = active->deletedView();
  return s;
}

void FrameController::setHint(const std::string& hint) {
  // An unchanged hint is not announced, so repeated hover calls over one button cause no status
  // update.
  if (status_.hint == hint) return;
  status_.hint = hint;
  if (view_) view_->statusChanged();
}

void FrameController::setToolState(int index, int state) {
  // setState stands first in the condition so that the model changes even without a view; the view
  // hears of it when setState reports true.
  if (toolBar_.setState(index, state) && view_) view_->toolButtonChanged(index);
}

void FrameController::dialFromForm(const FormDial& dial) {
  if (formDial_) formDial_(dial);
}

void FrameController::letterSearch(char letter) {
  // Lower-case letters and characters outside A to Z are dropped before anything is queued.
  if (letter < 'A' || letter > 'Z') return;
  callActiveLater([letter](CardFileWindow& w) { w.addSearchLetter(letter); });
}

void FrameController::indexSearch(const std::string& utf8Text) {
  // The text is captured by value, because the caller's string may be gone when the call runs.
  callActiveLater([utf8Text](CardFileWindow& w) { w.indexSearch(utf8Text); });
}

void FrameController::focusList() {
  if (CardFileWindow* active = activeCardFile()) active->focusList();
}

void FrameController::setSearchText(const std::string& utf8Text) {
  if (view_) view_->setSearchText(utf8Text);
}

void FrameController::showCounts(long selected, long total) {
  status_.selected = static_cast<int32_t>(selected);
  status_.count = static_cast<int32_t>(total);
  if (view_) view_->statusChanged();
}

void FrameController::showListTitle(const std::string& utf8Title) {
  status_.listTitle = utf8Title;
  if (view_) view_->statusChanged();
}

void FrameController::enableTool(int index, bool enabled) {
  if (index >= 0 && index < kToolButtons) setToolState(index, enabled ? kToolEnabled : kToolDisabled);
}

void FrameController::cardFileOpened() { cardFileCountChanged(cardFileCount_ + 1); }

void FrameController::cardFileClosed() { cardFileCountChanged(cardFileCount_ - 1); }

void FrameController::cardFileCountChanged(int count) {
  const int old = cardFileCount_;
  // The count stays within 0 and kMaxCardFiles: a close at 0 leaves 0, an open at 10 leaves 10.
  // The old count is saved first because the tool bar is given both.
  cardFileCount_ = std::clamp(count, 0, kMaxCardFiles);
  toolBar_.countChanged(old, cardFileCount_);
  if (view_)
    for (int i = 0; i < kToolButtons; ++i) view_->toolButtonChanged(i);
}

void FrameController::setUp() {
  toolBar_.disableCardFileButtons();
  if (view_)
    for (int i = 0; i < kToolButtons; ++i) view_->toolButtonChanged(i);
}

void FrameController::readSiblings(const std::string& iniPath) {
  SiblingEntries e = ReadSiblingEntries(iniPath);
  // Entries that are absent leave their button as it is; nothing is disabled here. The import path
  // is replaced on each read, found or not.
  if (e.etikettwerk) setToolState(kEtikettwerkButton, kToolEnabled);
  if (e.tagwerks) setToolState(kTagwerksButton, kToolEnabled);
  if (e.eilbrief) setToolState(kEilbriefButton, kToolEnabled);
  siblingImportPath_ = e.importPath;
}

std::vector<WindowRecord> FrameController::readLayout(const std::string& path) {
  KvCfgContents contents = ReadKvCfg(path);
  // If the modem record cannot be read, the window records are discarded too and the present modem
  // settings stay.
  if (!contents.modemRead) return {};
  modem_ = contents.modem;
  return contents.windows;
}

int FrameController::writeLayout(const std::string& path, const std::vector<WindowRecord>& windows) {
  return WriteKvCfg(path, modem_, windows);
}

void FrameController::toolPress(int index) {
  // press runs before the view is tested, so the model follows the mouse with or without a view.
  if (toolBar_.press(index) && view_) view_->toolButtonChanged(index);
}

void FrameController::toolRelease(int index) {
  // Read before release, which may change it. The button to redraw is the one that was pressed,
  // which can differ from the one under the mouse now.
  int pressed = toolBar_.pressedIndex();
  int cmd = toolBar_.release(index);
  if (pressed >= 0 && view_) view_->toolButtonChanged(pressed);
  // Runs last, so the view has been told about the button before a command opens a dialog; 0 means
  // there is no command to run.
  if (cmd) command(cmd);
}

// A negative index means the mouse is over no button, and the empty string clears the hint.
void FrameController::toolHover(int index) { setHint(index < 0 ? std::string() : toolBar_.hint(index)); }

}  // namespace shell
