// DLG_WECHSEL, the disk-change dialog: asks for disk n and accepts OK only when the disk's
// marker file lies in the chosen directory. A set of disks copied to the hard disk lies in
// directories, so the dialog also names where the disk is, with a button to choose another.
#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <string_view>

#include "install/core/installer.h"

class QLineEdit;

namespace install {

class DiskChangeDialog : public QDialog {
  Q_OBJECT
 public:
  DiskChangeDialog(int disk, const QString& proposedDir, QWidget* parent = nullptr);
  QString directory() const;
  QLineEdit* directoryEdit() const { return directory_; }
  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  int disk_;
  QLineEdit* directory_;
};

// The modal questions of the installer window, so that tests can answer them from a script.
class InstallerDialogs {
 public:
  virtual ~InstallerDialogs() = default;
  virtual void messageBox(QWidget* parent, std::string_view text, std::string_view caption, BoxIcon icon) = 0;
  virtual std::optional<std::string> askForDisk(QWidget* parent, int disk, const std::string& proposed) = 0;
};

class QtInstallerDialogs : public InstallerDialogs {
 public:
  void messageBox(QWidget* parent, std::string_view text, std::string_view caption, BoxIcon icon) override;
  std::optional<std::string> askForDisk(QWidget* parent, int disk, const std::string& proposed) override;
};

// Message texts keep the old line breaks ("\r"); Qt breaks at "\n".
QString DisplayText(std::string_view text);

}  // namespace install
