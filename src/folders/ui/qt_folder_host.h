// The folder logic's host in the desktop program: the wait cursor, QProcess for the folder's
// program and the desktop's own program for a folder without one.
#pragma once

#include "folders/core/folder_host.h"

namespace folders::ui {

class QtFolderHost : public FolderHost {
 public:
  void SetWaitCursor(bool on) override;
  void StartProgram(const std::string& program, const std::vector<std::string>& arguments) override;
  bool OpenWithDesktop(const std::string& path) override;
};

}  // namespace folders::ui
