// install: brings Korven from its installation disks (directories DISK1, DISK2 …) onto the hard
// disk as INSTALL.INI on the first disk prescribes. It reads no arguments.
#include <QApplication>
#include <QLibraryInfo>
#include <QPushButton>
#include <QScreen>
#include <QTranslator>
#include <cstdio>

#include "install/core/install_ini.h"
#include "install/core/installer.h"
#include "install/core/program_manager.h"
#include "install/widgets/disk_dialog.h"
#include "install/widgets/install_window.h"
#include "platform/windirs.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("KORVEN Installation"));
  QTranslator qtTexts;
  if (qtTexts.load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qtTexts);

  install::QtInstallerDialogs dialogs;
  // The source is the directory of the program itself: the first disk.
  std::string source = QCoreApplication::applicationDirPath().toStdString();
  if (source.size() > 1 && source.back() == '/') source.pop_back();

  if (!install::ControlLibraryPresent(platform::SystemDirectory(), source)) {
    dialogs.messageBox(nullptr, install::kBwccMissingText, "FEHLER", install::BoxIcon::kStop);
    return 1;
  }
  install::InstallIni ini;
  install::IniProblem problem = install::ReadInstallIni(source, &ini);
  if (problem.kind != install::IniProblem::kNone) {
    dialogs.messageBox(nullptr, install::IniProblemText(problem), "Fehler", install::BoxIcon::kStop);
    return 1;
  }

  install::InstallWindow window(std::move(ini), source, dialogs);
  if (QScreen* screen = QApplication::primaryScreen()) window.setGeometry(screen->availableGeometry());
  window.showMaximized();

  std::string reason;
  std::optional<install::DesktopMenu> menu = install::DesktopMenu::Connect(&reason);
  if (!menu) {
    std::fprintf(stderr, "install: %s\n", reason.c_str());
    dialogs.messageBox(&window, "Keine Verbindung zum Program Manager.", "Fehler", install::BoxIcon::kExclamation);
    return 1;
  }
  window.setMenu(&*menu);
  window.startButton()->setFocus();
  return app.exec();
}
