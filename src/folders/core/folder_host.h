// What the folder logic needs from the desktop around it: the three-button prompt, message
// boxes, the file chooser for a new document, the wait cursor and the start of programs.
// The program implements it over the shell's prompt service and QProcess; tests use a
// scripted one. Texts are UTF-8, paths as the file system takes them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace folders {

class FolderHost {
 public:
  virtual ~FolderHost() = default;

  // 1, 2 or 3 for the button pressed (Escape gives 2); an empty caption hides its button.
  virtual int Ask(const std::string& text, const std::string& button1, const std::string& button2,
                  const std::string& button3) = 0;
  // A box with the information icon and OK.
  virtual void Inform(const std::string& text, const std::string& caption) = 0;
  // The file-open chooser: pattern as the folder definition holds it ("*.odt", "*.*").
  virtual std::optional<std::string> ChooseDocument(const std::string& title, const std::string& pattern,
                                                    const std::string& directory) = 0;
  virtual void SetWaitCursor(bool on) = 0;
  virtual void Beep() = 0;
  // Starts a program with its arguments, each handed over as it stands (no shell between).
  // Whether it started is not asked.
  virtual void StartProgram(const std::string& program, const std::vector<std::string>& arguments) = 0;
  // Opens a file with the desktop's program for its kind.
  virtual void OpenWithDesktop(const std::string& path) = 0;
};

}  // namespace folders
