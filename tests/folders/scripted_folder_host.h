// A FolderHost that records what it was asked to start and open. Prompts go through the
// installed prompt service (the fixture installs a scripted one).
#pragma once

#include <string>
#include <vector>

#include "folders/core/folder_host.h"

class ScriptedFolderHost : public folders::FolderHost {
 public:
  struct Started {
    std::string program;
    std::vector<std::string> arguments;
  };
  std::vector<Started> started;
  std::vector<std::string> desktopOpened;
  int waitDepth = 0;

  void SetWaitCursor(bool on) override { waitDepth += on ? 1 : -1; }
  void StartProgram(const std::string& program, const std::vector<std::string>& arguments) override {
    started.push_back({program, arguments});
  }
  bool desktopHasProgram = true;  // false: no program takes the file
  bool OpenWithDesktop(const std::string& path) override {
    desktopOpened.push_back(path);
    return desktopHasProgram;
  }
};
