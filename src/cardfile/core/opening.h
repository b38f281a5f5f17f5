// Opening, creating, saving and closing a card file.
//
// A card file is open in two work areas: its card table (with the .idl index in slot 1 and the
// switched-on .i1 … .i13 in slots 2 … 14) and its folder table (.ode in slot 1, .orx in slot 2,
// order 2). Every table operation of the card-file code first makes the handle's area current.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cardfile/core/host.h"
#include "cardfile/core/settings.h"
#include "engine/index_file.h"

namespace cardfile {

constexpr int kMaxCardFileWindows = 10;

// Why a card file could not be taken, where the string table has no text for it.
extern const char kFileHeldText[];      // another program holds it
extern const char kFileReadOnlyText[];  // we may not write it
extern const char kFileMissingText[];   // followed by the path
extern const char kSaveAsSelfText[];    // followed by the open card file's path

// One open table of a card file.
struct CardFileHandle {
  std::string directory;  // without the trailing "/"
  std::string name;       // base name without extension
  std::string extension;  // with the dot, "" when none
  int area = 0;           // work area 1 … 33, 0 while closed
  void* image = nullptr;
  uint16_t imageSize = 0;

  std::string Path() const { return directory + "/" + name + extension; }
  void Select() const;
};

// The open card file of one card-file window.
class CardFileSession {
 public:
  explicit CardFileSession(Host& host) : host_(host) {}
  ~CardFileSession();
  CardFileSession(const CardFileSession&) = delete;
  CardFileSession& operator=(const CardFileSession&) = delete;

  // The opening sequence: folder table, card table, settings, indexes, order. Returns false
  // only when the card table could not be opened (the window is not created then).
  bool Open(const std::string& path, bool newFlag);
  // Detaches and reattaches the card table's indexes; builds missing ones with a notice and
  // rebuilds all attached ones after an attaching error or when asked to.
  void AttachIndexes(const std::array<uint8_t, 13>& switches, bool rebuild);
  // Makes slot n the current order of the card table; message 2009 and the old order on failure.
  bool SelectOrder(int slot);
  // Opens the card table again in its own area; false when another process has it (code 5).
  bool ReopenExclusively();
  void ReopenShared();

  void Save();                             // flush both tables
  // Commits the card table and the folder table with their indexes (engine::CommitArea): every
  // user operation that writes cards calls it before it reports done. An index that could not
  // follow a card written since is named to the user (once).
  void CommitWork();
  bool SaveAs(const std::string& target);  // copies with their memo files; false when not copied
  // Closing: the settings are written; then both tables are closed.
  bool WriteSettingsFile();
  void Close();

  const std::string& BasePath() const { return basePath_; }
  std::string Path() const { return card_.Path(); }
  CardFileHandle& Card() { return card_; }
  CardFileHandle& Folder() { return folder_; }
  CardFileSettings& Settings() { return settings_; }
  bool NewFlag() const { return newFlag_; }
  bool IsOpen() const { return card_.area != 0; }

 private:
  void OpenFolderTable();
  bool OpenCardTable();
  void BuildIndexWithNotice(const std::string& file, const engine::KeyFunction& key);
  // Every file of the card file's set, named as a new one would be.
  std::vector<std::string> FileSet() const;
  // Builds several index files of the current area's table in one pass, with one notice
  // naming them all.
  void BuildIndexesWithNotice(const std::vector<engine::IndexToBuild>& indexes);

  Host& host_;
  std::string tablePath_;  // the card table, full path
  std::string basePath_;
  CardFileHandle card_;
  CardFileHandle folder_;
  CardFileSettings settings_;
  bool newFlag_ = false;
  std::vector<std::string> staleTold_;  // stale indexes the user was told about
};

// The card table Save as makes of the chosen name: its base path with ".dbf" in the letter case
// of the chosen extension.
std::string SaveAsTable(const std::string& chosen);

// The program-wide commands New, Open, Save and Save as and the checks before a file is taken.
class CardFileOpener {
 public:
  // openCount: how many card-file windows are open; openWindow: create one (path, new flag).
  CardFileOpener(Host& host, std::function<int()> openCount,
                 std::function<bool(const std::string&, bool)> openWindow)
      : host_(host), openCount_(std::move(openCount)), openWindow_(std::move(openWindow)) {}

  void New();   // command 101
  void Open();  // command 102
  static void Save(Host& host, CardFileSession& active);    // command 103
  static void SaveAs(Host& host, CardFileSession& active);  // command 104

  bool IsDBaseFile(const std::string& path, bool report);
  // A message when not: the missing file named, a held or read-only file said as such, 2018
  // for a file that is no card file.
  bool IsCardFileChecked(const std::string& path);
  bool IsAlreadyOpen(const std::string& path);      // message 2019 when it is
  // Both checks as the reopening of the last session's windows needs them.
  bool MayOpen(const std::string& path) { return IsCardFileChecked(path) && !IsAlreadyOpen(path); }

 private:
  bool LimitReached();

  Host& host_;
  std::function<int()> openCount_;
  std::function<bool(const std::string&, bool)> openWindow_;
};

}  // namespace cardfile
