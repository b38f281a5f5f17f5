// The folder logic's host in the desktop program: the shell's prompt service, QProcess for
// the folder's program and the desktop's own program for a folder without one.
#pragma once

#include "folders/core/folder_host.h"

namespace folders::ui {

class QtFolderHost : public FolderHost {
 public:
  int Ask(const std::string& text, const std::string& b1, const std::string& b2, const std::string& b3) override;
  void Inform(const std::string& text, const std::string& caption) override;
  std::optional<std::string> ChooseDocument(const std::string& title, const std::string& pattern,
                                            const std::string& directory) override;
  void SetWaitCursor(bool on) override;
  void Beep() override;
  void StartProgram(const std::string& program, const std::vector<std::string>& arguments) override;
  void OpenWithDesktop(const std::string& path) override;
};

// The chooser's filters for a folder's pattern: "*.*" and "*" mean every file (a name without
// a dot too); several patterns may stand apart by ";" or blanks.
std::vector<std::string> DocumentFilters(const std::string& pattern);

}  // namespace folders::ui
