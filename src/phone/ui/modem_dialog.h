// DLG_Modem "Modem": the modem type (from Modem.txt), the port, the command texts and pulse or
// tone dialling, and whether numbers are dialled by the modem or handed to the desktop. It edits
// the live settings; OK stores, Cancel changes nothing.
#pragma once

#include <QDialog>

#include "phone/core/desktop_dial.h"
#include "phone/core/modem_settings.h"

class QComboBox;
class QLineEdit;
class QRadioButton;

namespace phone::ui {

class ModemDialog : public QDialog {
  Q_OBJECT
 public:
  // iniPath: KORVEN.INI, where the choice between modem and desktop is kept.
  ModemDialog(ModemSettings& settings, std::string modemTypesPath, QWidget* parent = nullptr,
              std::string iniPath = {});

  void accept() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* addEdit(int id, int maxLength);
  void typeBoxLeft();

  ModemSettings& settings_;
  std::string typesPath_;
  QComboBox* type_ = nullptr;
  QComboBox* port_ = nullptr;
  QLineEdit* init_ = nullptr;
  QLineEdit* dial_ = nullptr;
  QLineEdit* escape_ = nullptr;
  QLineEdit* hangUp_ = nullptr;
  QLineEdit* pause_ = nullptr;
  QLineEdit* reset_ = nullptr;
  QLineEdit* areaCode_ = nullptr;
  QRadioButton* pulse_ = nullptr;
  QRadioButton* tone_ = nullptr;
  QRadioButton* viaModem_ = nullptr;
  QRadioButton* viaDesktop_ = nullptr;
  std::string iniPath_;
  bool desktopAtStart_ = false;
  bool typePicked_ = false;  // armed by picking a type; stays armed
};

}  // namespace phone::ui
