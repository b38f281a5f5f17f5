/*
 * Brings a companion program forward or starts it, using a fixed table and the directory
 * registered in the INI file. RunSibling makes the decisions and leaves window and process work to
 * the SiblingDesktop it is given, so another implementation can stand in for the session's own.
 */
#include "shell/core/sibling_programs.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include "base/os.h"
#include "platform/profile.h"
#include "platform/x11_windows.h"
#include "resources/message_texts.h"
#include "resources/strings.h"
#include "platform/prompt_service.h"
#include "shell/core/sibling_entries.h"

namespace shell {
namespace {

// Key, window title and program file are separate columns because they can differ, as with
// Etikettwerk and EW.
constexpr SiblingProgram kSiblings[] = {
    {Sibling::kTagwerks, "TAGWERKS", "TAGWERKS", "TAGWERKS", resources::kMsgTagwerksMissing, "KORVEN"},
    {Sibling::kEtikettwerk, "Etikettwerk", "Etikettwerk", "EW", resources::kMsgEtikettwerkMissing, "Korven"},
    {Sibling::kEilbrief, "Eilbrief", "Eilbrief", "E-Brief", resources::kMsgEilbriefMissing, "KORVEN"},
};
constexpr size_t kDirectoryChars = 80;

class Desktop : public SiblingDesktop {
 public:
  bool activateWindowTitled(const std::string& title) override { return platform::ActivateWindowTitled(title); }
  void start(const std::string& program, const std::string& directory) override {
    // The result is dropped, so kStarted means that a start was requested, not that it succeeded.
    QProcess::startDetached(QString::fromStdString(program), QStringList(), QString::fromStdString(directory));
  }
};

}  // namespace

const SiblingProgram& SiblingOf(Sibling sibling) {
  for (const SiblingProgram& s : kSiblings)
    if (s.sibling == sibling) return s;
  // A value without a row falls back to the first one, so the reference is always valid.
  return kSiblings[0];
}

SiblingRun RunSibling(Sibling which, const std::string& iniPath, SiblingDesktop& desktop) {
  const SiblingProgram& sibling = SiblingOf(which);
  std::string directory =
      platform::profile::GetString(iniPath, kSiblingSection, sibling.key, kSiblingMissing, kDirectoryChars + 1);
  // Checked before the window search: an unregistered program is reported missing even while it
  // runs. The comparison is exact, including case.
  if (directory == kSiblingMissing) {
    platform::Prompts().messageBox(resources::StringText(sibling.missingText), sibling.caption, platform::BoxButtons::kOk,
                         platform::BoxIcon::kInformation);
    return SiblingRun::kMissing;
  }
  if (desktop.activateWindowTitled(sibling.windowTitle)) return SiblingRun::kActivated;
  while (directory.size() > 1 && (directory.back() == '/' || directory.back() == '\\')) directory.pop_back();
  // The program's file may be named in another letter case than the old system wrote it.
  desktop.start(base::os::ResolveCase(directory + "/" + sibling.program), directory);
  return SiblingRun::kStarted;
}

SiblingDesktop& SessionDesktop() {
  static Desktop desktop;
  return desktop;
}

}  // namespace shell
