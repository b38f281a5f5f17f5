// What the card-file logic needs from the desktop around it: questions and notices, the file
// choosers, the wait cursor, the main window's quick-search field, status line and tool bar.
// The desktop program implements it over the shell's prompt service and frame; tests use a
// scripted one. All texts here are UTF-8 (message texts keep their "\r" line breaks).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "resources/strings.h"

namespace cardfile {

enum class Icon { Information, Stop, Question, Warning };
enum class FileDialogKind { New, Open, SaveAs };

class Host {
 public:
  virtual ~Host() = default;

  // The three-button prompt: 1, 2 or 3 for the button pressed; an empty caption hides its button.
  virtual int Ask(const std::string& text, const std::string& button1, const std::string& button2,
                  const std::string& button3) = 0;
  // A message box with caption and icon and an OK button.
  virtual void MessageBox(const std::string& text, const std::string& caption, Icon icon) = 0;
  // A message box with caption and icon and the buttons OK and Cancel: true for OK.
  virtual bool Confirm(const std::string& text, const std::string& caption, Icon icon) {
    (void)caption;
    (void)icon;
    return Ask(text, "OK", "Abbrechen", "") == 1;
  }
  // How far a long run has come, shown in the status line ("" when it has ended).
  virtual void ShowProgress(const std::string& text) { (void)text; }
  // The modeless message window shown during long work; one at a time.
  virtual void OpenMessageWindow(const std::string& text) = 0;
  virtual void CloseMessageWindow() = 0;
  // DLG_DATENLOESCHEN: true for OK.
  virtual bool ConfirmDelete() = 0;
  // A file chooser; the full path chosen, or nothing when cancelled.
  virtual std::optional<std::string> ChooseFile(FileDialogKind kind, const std::string& title,
                                                const std::string& filter, const std::string& directory,
                                                const std::string& initial) = 0;
  // Nested: the wait cursor shows while at least one On is not yet matched by an Off.
  virtual void SetWaitCursor(bool on) = 0;
  virtual void Beep() = 0;
  // A key press is waiting in the window's input queue (long fills stop early on it).
  virtual bool KeyPressWaiting() = 0;
  virtual int ScreenWidth() = 0;
  virtual std::string StartDirectory() = 0;

  // The main window around the card-file windows.
  virtual void SetSearchText(const std::string& text) = 0;
  virtual void ShowCounts(long selected, long total) = 0;
  virtual void ShowListTitle(const std::string& title) = 0;
  virtual void SetToolButton(int index, bool enabled) = 0;
};

// A host with nobody at the screen, for command-line runs, benchmarks and fuzzing: questions
// get the answer of Escape, nothing is confirmed or chosen, no key is ever waiting. The texts
// of questions and message boxes go to `say` when one is set; message windows are counted.
class QuietHost : public Host {
 public:
  std::string startDirectory = ".";
  int screenWidth = 1024;
  std::function<void(const std::string& text)> say;
  int messageWindows = 0;  // opened so far

  int Ask(const std::string& text, const std::string&, const std::string&, const std::string&) override {
    if (say) say(text);
    return 2;
  }
  void MessageBox(const std::string& text, const std::string&, Icon) override {
    if (say) say(text);
  }
  bool Confirm(const std::string&, const std::string&, Icon) override { return false; }
  void OpenMessageWindow(const std::string&) override { ++messageWindows; }
  void CloseMessageWindow() override {}
  bool ConfirmDelete() override { return false; }
  std::optional<std::string> ChooseFile(FileDialogKind, const std::string&, const std::string&, const std::string&,
                                        const std::string&) override {
    return std::nullopt;
  }
  void SetWaitCursor(bool) override {}
  void Beep() override {}
  bool KeyPressWaiting() override { return false; }
  int ScreenWidth() override { return screenWidth; }
  std::string StartDirectory() override { return startDirectory; }
  void SetSearchText(const std::string&) override {}
  void ShowCounts(long, long) override {}
  void ShowListTitle(const std::string&) override {}
  void SetToolButton(int, bool) override {}
};

// Wait cursor for the life of a scope.
class WaitCursor {
 public:
  explicit WaitCursor(Host& host) : host_(host) { host_.SetWaitCursor(true); }
  ~WaitCursor() { host_.SetWaitCursor(false); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  Host& host_;
};

// Message texts by string-table number (UTF-8), from the program's one string table.
inline std::string Text(int id) { return std::string(resources::StringText(id)); }

}  // namespace cardfile
