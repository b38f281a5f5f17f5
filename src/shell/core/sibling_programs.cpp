#include "shell/core/sibling_programs.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include "base/os.h"
#include "platform/profile.h"
#include "platform/x11_windows.h"
#include "resources/strings.h"
#include "shell/core/commands.h"
#include "platform/prompt_service.h"
#include "shell/core/sibling_entries.h"

namespace shell {
namespace {

constexpr SiblingProgram kSiblings[] = {
    {WM_RUN_TAGWERKS, "TAGWERKS", "TAGWERKS", "TAGWERKS", 2016, "KORVEN"},
    {WM_RUN_ETIKETTWERK, "Etikettwerk", "Etikettwerk", "EW", 2052, "Korven"},
    {WM_RUN_EILBRIEF, "Eilbrief", "Eilbrief", "E-Brief", 2025, "KORVEN"},
};
constexpr size_t kDirectoryChars = 80;

class Desktop : public SiblingDesktop {
 public:
  bool activateWindowTitled(const std::string& title) override { return platform::ActivateWindowTitled(title); }
  void start(const std::string& program, const std::string& directory) override {
    QProcess::startDetached(QString::fromStdString(program), QStringList(), QString::fromStdString(directory));
  }
};

}  // namespace

const SiblingProgram* SiblingForMessage(int message) {
  for (const SiblingProgram& s : kSiblings)
    if (s.message == message) return &s;
  return nullptr;
}

SiblingRun RunSibling(const SiblingProgram& sibling, const std::string& iniPath, SiblingDesktop& desktop) {
  std::string directory =
      platform::profile::GetString(iniPath, kSiblingSection, sibling.key, kSiblingMissing, kDirectoryChars + 1);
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
