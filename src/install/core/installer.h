// The installation run: directories, measuring, copying with progress, run items, SUNMEADW.INI
// entries, menu entries and deletions, in the order INSTALL.INI and the user's Start ask for.
// The window supplies an InstallerUi; tests supply a scripted one.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "install/core/install_ini.h"
#include "install/core/program_manager.h"

namespace install {

enum class BoxIcon { kStop, kExclamation, kInformation };

// input → preparing → copying → finishing → done. A refused disk while measuring returns to
// input; a stop or a refused disk while copying stays in copying (the window's Stop then
// enables EXIT).
enum class Phase { kInput, kPreparing, kCopying, kFinishing, kDone };

class InstallerUi {
 public:
  virtual ~InstallerUi() = default;
  virtual void messageBox(std::string_view text, std::string_view caption, BoxIcon icon) = 0;
  // The disk-change dialog. proposed is where the disk is looked for first. The answer is the
  // directory holding the disk's marker, or nullopt when the user cancels.
  virtual std::optional<std::string> askForDisk(int disk, const std::string& proposed) = 0;
  // Lets pending events run (a click on Stop arrives here).
  virtual void processMessages() = 0;
  virtual void setPhase(Phase phase) = 0;
  virtual void showStatus(std::string_view text) = 0;
  // Returns when the progress picture has reached the run's current percentage.
  virtual void waitForProgress() = 0;
  // Starts the program and waits until it has ended; false when it could not be started.
  virtual bool runProgram(const std::string& path) = 0;
};

// "DISK<n>" (no extension) in dir, found without regard to case, of any kind of plain file.
bool DiskMarkerPresent(const std::string& dir, int disk);

// Starts path in its own directory and waits for its end: started runs once the program has
// started, pump repeatedly while waiting. False when the program could not be started.
bool RunProgramAndWait(const std::string& path, const std::function<void()>& started,
                       const std::function<void()>& pump);

// The installer's fixed texts.
extern const char kBwccMissingText[];   // message 2
extern const char kFinishedText[];      // message 3
std::string DiskRequestText(int disk);  // message 1
std::string IncompleteText(int failed);  // after copies that failed

// True when "bwcc.dll" lies in the system directory or in sourceDir.
bool ControlLibraryPresent(const std::string& systemDir, const std::string& sourceDir);

class Installer {
 public:
  Installer(InstallIni ini, InstallerUi& ui, DesktopMenu* menu);

  enum class Outcome {
    kFocusSource,      // the source edit is (nearly) empty
    kRefused,          // equal directories, a directory not created: back to input
    kBackToInput,      // a disk refused while measuring
    kCopyingStopped,   // Stop, or a disk refused while copying
    kIncomplete,       // files could not be copied: nothing finishing was done; EXIT ends
    kDone,             // finished; EXIT ends the installer
    kDoneEndInstaller  // finished and a menu entry was acknowledged: the installer ends
  };
  Outcome start(const std::string& sourceText, const std::string& targetText);

  void setMenu(DesktopMenu* menu) { menu_ = menu; }
  void requestStop() { stopRequested_ = true; }
  bool stopRequested() const { return stopRequested_; }
  int percent() const { return percent_; }  // 1-100
  int currentDisk() const { return currentDisk_; }
  uint64_t totalBytes() const { return totalBytes_; }
  uint64_t bytesCopied() const { return bytesCopied_; }
  const InstallIni& ini() const { return ini_; }
  // Where a directory number points for the current target (−1: the system directory).
  std::string directoryOf(int number) const;

 private:
  bool createDirectories();
  bool bringDisk(int disk);
  void measure();
  bool copyAll();
  enum class CopyResult { kCopied, kFailed, kStopped };
  CopyResult copyFile(const std::string& source, const std::string& target);
  void setPercent();
  void runItems();
  void writeSettingsEntries();
  bool registerMenuItems();
  void deleteFiles();
  std::string proposedDiskDirectory(int disk) const;

  InstallIni ini_;
  InstallerUi& ui_;
  DesktopMenu* menu_;
  std::string source_, target_;
  std::map<int, std::string> diskDirectories_;  // where each disk was found
  int currentDisk_ = 1;
  uint64_t totalBytes_ = 0, bytesCopied_ = 0;
  int percent_ = 1;
  bool stopRequested_ = false;
  int failedCopies_ = 0;
};

}  // namespace install
