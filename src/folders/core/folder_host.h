// What the folder logic needs from the desktop around it beyond prompts (those go through
// platform::Prompts()): the wait cursor, the beep and the start of programs. The program
// implements it over QProcess and the desktop services; tests use a scripted one. Paths are
// as the file system takes them.
#pragma once

#include <string>
#include <vector>

namespace folders {

class FolderHost {
 public:
  virtual ~FolderHost() = default;

  virtual void SetWaitCursor(bool on) = 0;
  // Starts a program with its arguments, each handed over as it stands (no shell between).
  // Whether it started is not asked.
  virtual void StartProgram(const std::string& program, const std::vector<std::string>& arguments) = 0;
  // Opens a file with the desktop's program for its kind; false when no program took it.
  virtual bool OpenWithDesktop(const std::string& path) = 0;
};

}  // namespace folders
