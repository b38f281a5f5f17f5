// A Host that answers from queues and records what it was asked.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cardfile/core/host.h"

class ScriptedHost : public cardfile::Host {
 public:
  std::deque<int> askAnswers;                       // default 2 (Escape) when empty
  std::deque<std::optional<std::string>> files;     // default cancelled
  std::deque<bool> deleteAnswers;                   // default false
  std::deque<bool> confirmAnswers;                  // OK/Cancel boxes; default false (Cancel)
  std::vector<std::string> confirms;                // texts of Confirm
  std::vector<std::string> progress;                // texts of ShowProgress, in order
  std::vector<std::string> asked;                   // texts of Ask
  std::vector<std::string> boxes;                   // texts of MessageBox
  std::vector<std::string> notices;                 // texts of message windows, in order
  std::vector<std::string> dialogs;                 // titles of file choosers
  int deleteQuestions = 0;
  int openMessageWindows = 0;
  int waitDepth = 0;
  int beeps = 0;
  int keyAfter = -1;  // KeyPressWaiting turns true after this many calls (-1: never)
  int keyLooks = 0;
  std::function<void(int look)> onKeyLook;  // called at every look, counted from 1
  int waitDepthAtKeyLook = -1;  // the wait cursor's depth when keys were last looked for
  std::string searchText, listTitle;
  long selectedCount = 0, totalCount = 0;
  bool tool5 = false, tool7 = false, tool11 = false;

  int Ask(const std::string& text, const std::string&, const std::string&, const std::string&) override {
    asked.push_back(text);
    if (askAnswers.empty()) return 2;
    int a = askAnswers.front();
    askAnswers.pop_front();
    return a;
  }
  void MessageBox(const std::string& text, const std::string&, cardfile::Icon) override { boxes.push_back(text); }
  bool Confirm(const std::string& text, const std::string&, cardfile::Icon) override {
    confirms.push_back(text);
    if (confirmAnswers.empty()) return false;
    bool a = confirmAnswers.front();
    confirmAnswers.pop_front();
    return a;
  }
  void ShowProgress(const std::string& text) override { progress.push_back(text); }
  void OpenMessageWindow(const std::string& text) override {
    notices.push_back(text);
    ++openMessageWindows;
  }
  void CloseMessageWindow() override { --openMessageWindows; }
  bool ConfirmDelete() override {
    ++deleteQuestions;
    if (deleteAnswers.empty()) return false;
    bool a = deleteAnswers.front();
    deleteAnswers.pop_front();
    return a;
  }
  std::optional<std::string> ChooseFile(cardfile::FileDialogKind, const std::string& title, const std::string&,
                                        const std::string&, const std::string&) override {
    dialogs.push_back(title);
    if (files.empty()) return std::nullopt;
    auto f = files.front();
    files.pop_front();
    return f;
  }
  void SetWaitCursor(bool on) override { waitDepth += on ? 1 : -1; }
  void Beep() override { ++beeps; }
  bool KeyPressWaiting() override {
    ++keyLooks;
    waitDepthAtKeyLook = waitDepth;
    if (onKeyLook) onKeyLook(keyLooks);
    if (keyAfter < 0) return false;
    return keyAfter-- == 0;
  }
  int ScreenWidth() override { return 720; }
  std::string StartDirectory() override { return "."; }
  void SetSearchText(const std::string& t) override { searchText = t; }
  void ShowCounts(long s, long t) override {
    selectedCount = s;
    totalCount = t;
  }
  void ShowListTitle(const std::string& t) override { listTitle = t; }
  void SetToolButton(int index, bool enabled) override {
    if (index == 5) tool5 = enabled;
    if (index == 7) tool7 = enabled;
    if (index == 11) tool11 = enabled;
  }
};
