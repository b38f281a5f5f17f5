// install: brings Korven from its installation disks (directories DISK1, DISK2 …) onto the hard
// disk as INSTALL.INI on the first disk prescribes. It reads no arguments.
#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdio>
#include <string>

#include "install/widgets/disk_dialog.h"
#include "install/widgets/install_window.h"

int main(int argc, char** argv) {
  // The installer takes no arguments; asked for help or its version it says so instead of
  // starting (a desktop is not needed for that).
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::printf("Aufruf: korven-install\n"
                  "Installiert Korven von den Installationsdisketten: das Programm liegt auf der ersten Diskette\n"
                  "(DISK1) und liest dort INSTALL.INI. Es nimmt keine Argumente.\n");
      return 0;
    }
    if (a == "--version") {
      std::printf("korven-install 1.1\n");
      return 0;
    }
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("KORVEN Installation"));
  QTranslator qtTexts;
  if (qtTexts.load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qtTexts);

  install::QtInstallerDialogs dialogs;
  // The source is the directory of the program itself: the first disk.
  const std::string source = QCoreApplication::applicationDirPath().toStdString();
  std::optional<install::DesktopMenu> menu;
  std::unique_ptr<install::InstallWindow> window = install::OpenInstaller(source, dialogs, &menu);
  if (!window) return 1;
  return app.exec();
}
