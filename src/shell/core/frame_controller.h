// The main window's logic without its widgets: it turns menu commands, accelerators and
// tool-bar clicks into calls on the active card-file window, takes what the card-file windows
// show in the frame, keeps the tool bar, the status line and the menu state, and reads and
// writes the layout file. The widgets show what it holds and report what the user does.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "shell/core/card_file_child.h"
#include "shell/core/dde_service.h"
#include "shell/core/frame_state.h"
#include "shell/core/kv_cfg.h"
#include "phone/core/modem_settings.h"
#include "shell/core/sibling_entries.h"

namespace shell {

// What the controller asks of the frame's widgets.
class FrameView {
 public:
  virtual ~FrameView() = default;
  virtual void setSearchText(const std::string& text) = 0;  // caret at the end, focus to the field
  virtual void toolButtonChanged(int index) = 0;
  virtual void statusChanged() = 0;
  virtual void closeFrame() = 0;  // the frame is asked to close (later, through the event loop)
  virtual void showHelp(int context) = 0;
  virtual void showAbout() = 0;
  virtual void printerSetup() = 0;
  virtual void windowCommand(int command) = 0;  // arrange icons, tile, cascade, close all
};

constexpr int kMaxCardFiles = 10;

// A record form's dial button (beside one of its five phone edits): what the form shows now,
// and the way back to the form once the call has been handed on.
struct FormDial {
  int field = 0;  // 1 … 5
  std::array<std::string, 5> numbers;
  std::string name;
  std::function<void()> backToForm;
};

class FrameController : public DdeFrame {
 public:
  explicit FrameController(FrameView* view);

  // The active card-file window, or nullptr (set by the frame's widgets).
  void setActiveWindowProvider(std::function<CardFileWindow*()> provider) { activeProvider_ = std::move(provider); }
  CardFileWindow* activeCardFile() const override { return activeProvider_ ? activeProvider_() : nullptr; }

  // Commands whose dialogs other parts of the program bring (new, open, save, export, the
  // record clipboard, modem, dialler, …). A command without a handler does nothing.
  using CommandHandler = std::function<void()>;
  void setCommandHandler(int command, CommandHandler handler);
  // The dialling of a record form's phone field; without a handler nothing is dialled.
  using FormDialHandler = std::function<void(const FormDial& dial)>;
  void setFormDialHandler(FormDialHandler handler) { formDial_ = std::move(handler); }
  void dialFromForm(const FormDial& dial);

  // A menu command, accelerator or tool-bar command.
  void command(int id);
  // An accelerator: the command runs only when its menu item would be enabled now.
  void accelerator(int id);

  // ---- the quick search: the letter bar's letters ('A' … 'Z') and the search field's text
  // go to the active card-file window later, from the event loop (shell/core/deferred_call.h).
  void letterSearch(char letter);
  void indexSearch(const std::string& utf8Text);
  // The Tab key in the search field: the focus goes to the active window's list.
  void focusList();

  // ---- what the card-file windows show in the frame ----
  void setSearchText(const std::string& utf8Text) override;
  void showCounts(long selected, long total);
  void showListTitle(const std::string& utf8Title);
  // A tool-bar button (ToolButtonIndex) enabled or disabled; other indexes are ignored.
  void enableTool(int index, bool enabled);
  // A card-file window opened or closed: the buttons that need one follow the count.
  void cardFileOpened();
  void cardFileClosed();

  // The state the menus depend on, asked of the active window now.
  ListState listState();
  bool clipboardFilled() const { return clipboardFilled_; }
  void setClipboardFilled(bool filled) { clipboardFilled_ = filled; }

  int cardFileCount() const { return cardFileCount_; }
  const ToolBarModel& toolBar() const { return toolBar_; }
  ToolBarModel& toolBar() { return toolBar_; }
  const StatusLine& status() const { return status_; }
  void setHint(const std::string& hint);

  ModemSettings& modem() { return modem_; }
  const std::string& siblingImportPath() const { return siblingImportPath_; }

  // Start: the buttons that need a card file are disabled.
  void setUp();
  // Reads SUNMEADW.INI: enables the buttons of the siblings present, and sets the
  // reminder program's import path.
  void readSiblings(const std::string& iniPath);
  // Reads the layout file: the modem settings replace the defaults when the first record is
  // readable; the window records come back for the frame to reopen.
  std::vector<WindowRecord> readLayout(const std::string& path);
  // Writes the layout file from the modem settings and the given windows (top-most first).
  int writeLayout(const std::string& path, const std::vector<WindowRecord>& windows);

  // The tool-bar mouse: a press and a release over the bar (index −1 = outside the buttons).
  void toolPress(int index);
  void toolRelease(int index);
  void toolHover(int index);  // −1 when the mouse leaves the bar

 private:
  // Calls f on the active window later, if it still exists then.
  void callActiveLater(std::function<void(CardFileWindow&)> f);
  void setToolState(int index, int state);
  void cardFileCountChanged(int count);

  FrameView* view_;
  std::function<CardFileWindow*()> activeProvider_;
  std::map<int, CommandHandler> handlers_;
  FormDialHandler formDial_;
  ToolBarModel toolBar_;
  StatusLine status_;
  ModemSettings modem_;
  std::string siblingImportPath_;
  int cardFileCount_ = 0;
  bool clipboardFilled_ = false;
};

}  // namespace shell
