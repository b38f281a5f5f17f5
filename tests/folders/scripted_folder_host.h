// A FolderHost that answers from queues and records what it was asked and started.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "folders/core/folder_host.h"

class ScriptedFolderHost : public folders::FolderHost {
 public:
  struct Started {
    std::string program;
    std::vector<std::string> arguments;
  };
  std::deque<int> askAnswers;                    // 2 (Escape) when empty
  std::deque<std::optional<std::string>> files;  // cancelled when empty
  std::vector<std::string> asked, informed, choosers;
  std::vector<std::string> chooserPatterns, chooserDirectories;
  std::vector<Started> started;
  std::vector<std::string> desktopOpened;
  int waitDepth = 0, beeps = 0;

  int Ask(const std::string& text, const std::string& b1, const std::string& b2, const std::string&) override {
    asked.push_back(text + "|" + b1 + "|" + b2);
    if (askAnswers.empty()) return 2;
    int a = askAnswers.front();
    askAnswers.pop_front();
    return a;
  }
  void Inform(const std::string& text, const std::string& caption) override { informed.push_back(caption + ": " + text); }
  std::optional<std::string> ChooseDocument(const std::string& title, const std::string& pattern,
                                            const std::string& directory) override {
    choosers.push_back(title);
    chooserPatterns.push_back(pattern);
    chooserDirectories.push_back(directory);
    if (files.empty()) return std::nullopt;
    auto f = files.front();
    files.pop_front();
    return f;
  }
  void SetWaitCursor(bool on) override { waitDepth += on ? 1 : -1; }
  void Beep() override { ++beeps; }
  void StartProgram(const std::string& program, const std::vector<std::string>& arguments) override {
    started.push_back({program, arguments});
  }
  void OpenWithDesktop(const std::string& path) override { desktopOpened.push_back(path); }
};
