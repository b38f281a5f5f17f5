// INSTALL.INI, the control file on the first installation disk: what to create, copy, run,
// register, write into SUNMEADW.INI and delete. Read once at start-up through the profile
// reader, so section and key names match without regard to case.
//
//   [INFO]              BITMAP, NAME, GRUPPE, DISK (> 0), UVERZEICHNISSE (0-50)
//   [HAUPTVERZEICHNIS]  0 = proposed target directory
//   [VERZEICHNISSE]     1 … n = subdirectory, appended to the target ("/DRIVER")
//   [DISK1] … [DISKn]   file = directory number          files to copy from that disk
//   [EINBINDEN]         file = directory number          program items of the product group
//   [Autostart]         file = directory number          items of the group "AUTOSTART"
//   [AUSFUEHREN]        file = directory number          programs to run after copying
//   [LOESCHEN]          file = directory number          files to delete at the end
//   [INIEINTRAEGE]      key = directory number           SUNMEADW.INI "PROGRAMME" entries
//
// Directory numbers: 0 = target, 1 … n = the subdirectories, −1 = the system directory; a
// missing or unreadable number is 0.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace install {

enum class ItemKind { kCopy = 0, kRun = 1, kProgramItem = 2, kDelete = 3, kSettingsEntry = 4, kAutostart = 5 };

struct InstallItem {
  ItemKind kind = ItemKind::kCopy;
  std::string name;
  int disk = 0;       // copy items only
  int directory = 0;  // −1 … number of subdirectories
};

constexpr int kSystemDirectoryNumber = -1;
constexpr int kMaxSubdirectories = 50;

struct InstallIni {
  std::string bitmap;         // picture at the top of the window, in the source directory
  std::string name;           // window caption
  std::string group;          // menu group of the program items
  std::string mainDirectory;  // proposed target
  int diskCount = 0;
  int subdirCount = 0;
  // "VERZEICHNISSE" 1 … n, each beginning with "/"; a missing key stays empty and is reported
  // when the directories are created.
  std::vector<std::optional<std::string>> subdirectories;
  std::vector<InstallItem> copyItems;       // disk 1 upwards, in file order within a disk
  std::vector<InstallItem> finishingItems;  // EINBINDEN, LOESCHEN, AUSFUEHREN, INIEINTRAEGE, Autostart
};

struct IniProblem {
  enum Kind {
    kNone,
    kMissingOrFaulty,  // a required value is missing or out of range
    kLeavesTarget,     // a file or directory name that would reach outside its directory
    kNoSuchDirectory,  // a directory number without a directory
  } kind = kNone;
  std::string entry;  // "SECTION/key" of the offending entry
};

// Reads sourceDir/INSTALL.INI (found without regard to case). Values that are not UTF-8 are
// taken as Windows-1252.
IniProblem ReadInstallIni(const std::string& sourceDir, InstallIni* ini);

// The German message for a problem (the first kind is the installer's fixed text).
std::string IniProblemText(const IniProblem& problem);

// True when a name from INSTALL.INI stays inside the directory it is joined to: relative, no
// ".." component. Backslashes count as separators.
bool StaysInside(const std::string& name);

}  // namespace install
