// A Host for tests: records what the card-file logic shows in the frame, and installs the one
// scripted prompt service for its life, so questions, boxes, message windows and file choosers
// are answered from one queue (`prompts.queue(…)`, in the order they are asked) and recorded
// there. The readers below sort that record by kind.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cardfile/core/host.h"
#include "platform/prompt_service.h"

class ScriptedHost : public cardfile::Host {
 public:
  using Kind = platform::ScriptedPromptService::Kind;

  platform::ScriptedPromptService prompts;

  std::vector<std::string> progress;  // texts of ShowProgress, in order
  int waitDepth = 0;
  int beeps = 0;
  int keyAfter = -1;  // KeyPressWaiting turns true after this many calls (-1: never)
  int keyLooks = 0;
  std::function<void(int look)> onKeyLook;  // called at every look, counted from 1
  int waitDepthAtKeyLook = -1;  // the wait cursor's depth when keys were last looked for
  std::string searchText, listTitle;
  long selectedCount = 0, totalCount = 0;
  bool copyTool = false, deleteTool = false, searchNextTool = false;

  // Texts of the three-button prompts.
  std::vector<std::string> asked() const { return prompts.textsOf(Kind::kAsk); }
  // Texts of the boxes with OK only, and of those with OK and Cancel.
  std::vector<std::string> boxes() const { return BoxTexts(platform::BoxButtons::kOk); }
  std::vector<std::string> confirms() const { return BoxTexts(platform::BoxButtons::kOkCancel); }
  // Texts of the message windows, in the order opened.
  std::vector<std::string> notices() const { return prompts.textsOf(Kind::kOpenMessageWindow); }
  // Titles of the file choosers.
  std::vector<std::string> dialogs() const { return prompts.textsOf(Kind::kChooseFile); }
  int deleteQuestions() const { return static_cast<int>(prompts.textsOf(Kind::kConfirmDelete).size()); }
  int openMessageWindows() const { return static_cast<int>(prompts.openWindows().size()); }

  void ShowProgress(const std::string& text) override { progress.push_back(text); }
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
  void EnableTool(cardfile::CardTool tool, bool enabled) override {
    if (tool == cardfile::CardTool::kCopy) copyTool = enabled;
    if (tool == cardfile::CardTool::kDelete) deleteTool = enabled;
    if (tool == cardfile::CardTool::kSearchNext) searchNextTool = enabled;
  }

 private:
  std::vector<std::string> BoxTexts(platform::BoxButtons buttons) const {
    std::vector<std::string> texts;
    for (const auto& a : prompts.asked())
      if (a.kind == Kind::kMessageBox && a.boxButtons == buttons) texts.push_back(a.text);
    return texts;
  }

  platform::PromptServiceScope installed_{prompts};
};
