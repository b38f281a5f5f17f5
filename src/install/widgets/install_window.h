// The installer's one window: the picture from INSTALL.INI at the top, the source and target
// edits, Start/Stop/EXIT and, while copying, the status line and the cyclist riding from
// "START" to "ZIEL". The work itself is the Installer's; the window shows it.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "install/core/installer.h"
#include "install/widgets/disk_dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace install {

class InstallWindow : public QWidget, public InstallerUi {
  Q_OBJECT
 public:
  // sourceDir: where the installer found INSTALL.INI (the first disk).
  InstallWindow(InstallIni ini, const std::string& sourceDir, InstallerDialogs& dialogs, QWidget* parent = nullptr);
  ~InstallWindow() override;

  // The desktop menu standing in for the Program Manager; null until connected.
  void setMenu(DesktopMenu* menu);

  Installer& installer() { return *installer_; }
  Phase phase() const { return phase_; }
  int shownPercent() const { return shownPercent_; }
  bool progressMode() const { return progressMode_; }
  QLineEdit* sourceEdit() const { return source_; }
  QLineEdit* targetEdit() const { return target_; }
  QPushButton* startButton() const { return start_; }
  QPushButton* stopButton() const { return stop_; }
  QPushButton* exitButton() const { return exit_; }
  QLabel* statusLine() const { return status_; }

  // Start (500), Stop (501), EXIT (502).
  void startInstallation();
  void stopCopying();
  void exitInstaller();

  // InstallerUi
  void messageBox(std::string_view text, std::string_view caption, BoxIcon icon) override;
  std::optional<std::string> askForDisk(int disk, const std::string& proposed) override;
  void processMessages() override;
  void setPhase(Phase phase) override;
  void showStatus(std::string_view text) override;
  void waitForProgress() override;
  bool runProgram(const std::string& path) override;

 signals:
  void finished();  // the installer ends (EXIT, or the desktop acknowledged an entry)

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void placeControls();
  void tick();
  void showHelp();
  int x0() const { return (width() - 400) / 2; }
  int cyclistX() const;

  InstallerDialogs& dialogs_;
  std::unique_ptr<Installer> installer_;
  QImage picture_;
  QLabel* sourceLabel_;
  QLineEdit* source_;
  QLabel* targetLabel_;
  QLineEdit* target_;
  QLabel* status_;
  QPushButton* start_;
  QPushButton* stop_;
  QPushButton* exit_;
  QTimer progressTimer_;
  Phase phase_ = Phase::kInput;
  bool progressMode_ = false;
  bool busy_ = false;
  bool closeWhenIdle_ = false;
  bool ending_ = false;
  int shownPercent_ = 1;
  int frame_ = 0;
};

// The start of the installer: the "bwcc.dll" check, INSTALL.INI from sourceDir, the window
// (shown maximised) and the desktop menu standing in for the Program Manager. Null after the
// message that ends the installer.
std::unique_ptr<InstallWindow> OpenInstaller(const std::string& sourceDir, InstallerDialogs& dialogs,
                                             std::optional<DesktopMenu>* menu);

}  // namespace install
