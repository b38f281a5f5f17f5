// DLG_ORDNEROPTIONEN "Ordneroptionen": the four texts of one folder's definition.
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <functional>

#include "folders/core/folder_definition.h"

namespace folders::ui {

class FolderOptionsDialog : public QDialog {
  Q_OBJECT
 public:
  // help: opens the help at a context number (998 asks for 111).
  FolderOptionsDialog(cardfile::CardFileSettings& settings, int folder, std::function<void(int)> help,
                      QWidget* parent = nullptr);

  QLineEdit* edit(int id) const;

  void accept() override;

 private:
  cardfile::CardFileSettings& settings_;
  int folder_;
  QLineEdit* name_;
  QLineEdit* commandLine_;
  QLineEdit* extension_;
  QLineEdit* directory_;
};

}  // namespace folders::ui
