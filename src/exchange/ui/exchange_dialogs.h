// The dialogs of export and import: DLG_EXPORT "EXPORT", DLG_FELDER "Format Feldliste" and
// DLG_IMPORT "Import". Controls carry the numeric ids as their object names; what a dialog
// stores or runs lives in exchange/core.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "exchange/core/export_format.h"
#include "exchange/core/export_writers.h"
#include "exchange/core/import.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;

namespace exchange::ui {

// Texts of the dialogs' three-button prompts and help.
struct DialogServices {
  std::function<int(const std::string& text, const std::string& b1, const std::string& b2, const std::string& b3)> ask;
  std::function<void(int context)> help;
  std::function<std::string()> browse;  // the file chosen, "" when cancelled
};

class ExportDialog : public QDialog {
  Q_OBJECT
 public:
  ExportDialog(std::string iniPath, std::string driverDir, std::string startDirectory, CardLabels labels,
               DialogServices services, QWidget* parent = nullptr);
  void accept() override;

 private:
  void fillLists();
  void fillFieldLists(const std::string& select);
  void editFieldList(bool isNew);

  std::string iniPath_, driverDir_, startDirectory_;
  CardLabels labels_;
  DialogServices services_;
  QLineEdit* target_;
  QComboBox* formats_;
  QComboBox* lists_;
  QButtonGroup* source_;
  std::vector<QCheckBox*> groups_;
  QCheckBox* oem_;
};

class FieldListDialog : public QDialog {
  Q_OBJECT
 public:
  FieldListDialog(std::string iniPath, std::string driverDir, const std::string& listName,
                  const std::string& fileName, bool isNew, CardLabels labels, DialogServices services,
                  QWidget* parent = nullptr);
  void accept() override;

 private:
  static void Move(QListWidget* from, QListWidget* to);
  std::string iniPath_, driverDir_;
  CardLabels labels_;
  DialogServices services_;
  QListWidget* available_;
  QListWidget* chosen_;
  QLineEdit* name_;
  QLineEdit* file_;
  QCheckBox* yesNo_;
};

class ImportDialog : public QDialog {
  Q_OBJECT
 public:
  // run: appends the cards (the card-file window's part); its answer says whether it did.
  ImportDialog(std::string iniPath, CardLabels labels, DialogServices services,
               std::function<bool(const ImportPlan&, long cards, bool changesAccepted)> run, QWidget* parent = nullptr);
  void accept() override;

 private:
  void loadFields();
  void connectSelected();

  std::string iniPath_;
  CardLabels labels_;
  DialogServices services_;
  std::function<bool(const ImportPlan&, long cards, bool changesAccepted)> run_;
  std::vector<std::string> targetNames_;  // UTF-8
  ImportSource source_;
  Connections connections_{};
  QLineEdit* file_;
  QCheckBox* oem_;
  QListWidget* sources_;
  QListWidget* targets_;
  QListWidget* links_;
};

}  // namespace exchange::ui
