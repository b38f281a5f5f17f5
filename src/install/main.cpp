// install: brings Korven from its installation disks (directories DISK1, DISK2 …) onto the hard
// disk as INSTALL.INI on the first disk prescribes. It reads no arguments.
#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "install/widgets/disk_dialog.h"
#include "install/widgets/install_window.h"

int main(int argc, char** argv) {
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
