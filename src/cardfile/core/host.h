// What the card-file logic needs from the frame around it: the wait cursor, the key watch of
// long fills, the main window's quick-search field, status line and tool bar. Questions, notices,
// message windows and file choosers go through the one prompt service, platform::Prompts().
// The desktop program implements the host over the main window; tests use a scripted one.
// All texts here are UTF-8 (message texts keep their "\r" line breaks).
#pragma once

#include <string>

#include "platform/prompt_service.h"
#include "resources/strings.h"

namespace cardfile {

// The frame's tool-bar buttons the card-file logic switches: copy and delete follow the
// selection, "Suche fortsetzen" comes on once a search has run.
enum class CardTool { kCopy, kDelete, kSearchNext };

class Host {
 public:
  virtual ~Host() = default;

  // How far a long run has come, shown in the status line ("" when it has ended).
  virtual void ShowProgress(const std::string& text) { (void)text; }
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
  virtual void EnableTool(CardTool tool, bool enabled) = 0;
};

// A frame with nobody at the screen, for command-line runs, benchmarks and fuzzing: no key is
// ever waiting and nothing is shown. (Its questions go to the quiet prompt service.)
class QuietHost : public Host {
 public:
  std::string startDirectory = ".";
  int screenWidth = 1024;

  void SetWaitCursor(bool) override {}
  void Beep() override {}
  bool KeyPressWaiting() override { return false; }
  int ScreenWidth() override { return screenWidth; }
  std::string StartDirectory() override { return startDirectory; }
  void SetSearchText(const std::string&) override {}
  void ShowCounts(long, long) override {}
  void ShowListTitle(const std::string&) override {}
  void EnableTool(CardTool, bool) override {}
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
