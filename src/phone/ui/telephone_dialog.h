// DLG_TELEFON "Telefon": the five numbers of a card with a dial button each, the number box
// with its history, the keypad, Abheben, Auflegen, Aut.Wahl and Wählen, the drawn handset and
// the status line with the modem's answers. The dialler behind it owns the serial port while
// the dialog is open and reads the answers every 200 ms.
#pragma once

#include <QDialog>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>

#include "phone/core/desktop_dial.h"
#include "phone/core/dialler.h"
#include "phone/core/telephone.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace phone::ui {

class HandsetView;

struct TelephoneDialogOptions {
  std::function<void()> modemSetup;      // button "&s"
  std::function<void(int context)> help;  // button 998
  Dialler::DeviceOf deviceOf;             // port name → device
  DiallerTiming timing;
  int pollIntervalMs = 200;
  std::unique_ptr<SerialPort> port;       // the QSerialPort one unless given
  // Numbers go to the desktop as tel: URIs through openUri instead of to the modem; taking the
  // line, hanging up and redialling are the modem's and stay off.
  bool desktop = false;
  UriOpener openUri;
};

class TelephoneDialog : public QDialog, private DiallerHost {
  Q_OBJECT
 public:
  // card: whose numbers to show (nullptr: empty edits); chosenField 1 … 5 dials that number
  // at once, 100 ms after the dialog is shown.
  TelephoneDialog(ModemSettings& settings, const DialCard* card, int chosenField,
                  TelephoneDialogOptions options, QWidget* parent = nullptr);
  ~TelephoneDialog() override;

  void done(int result) override;

  Telephone& telephone() { return telephone_; }
  Dialler& dialler() { return dialler_; }
  QString statusText() const;
  bool handsetLifted() const { return telephone_.handsetLifted; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // DiallerHost
  void offHook() override;
  void status(const std::string& utf8) override;
  void busy() override;
  void lineLost() override;
  void waitWithMessages(uint32_t ms) override;
  uint32_t tickCount() override;

  QPushButton* button(int id, const QString& text, const QString& name = {});
  void readEdits();
  void showList();
  void showBuffer();
  void handsetChanged();
  void dialOnDesktop(ModemSettings& settings, const std::string& number);
  // Runs a dialler action; a close asked for meanwhile is carried out afterwards.
  void run(const std::function<void()>& action);

  TelephoneDialogOptions options_;
  std::unique_ptr<SerialPort> port_;
  Dialler dialler_;
  Telephone telephone_;
  QTimer poll_;
  std::array<QLineEdit*, 5> edits_{};
  QComboBox* box_ = nullptr;
  QLabel* status_ = nullptr;
  HandsetView* handset_ = nullptr;
  int running_ = 0;
  bool shownOnce_ = false;
  std::optional<int> closeAsked_;
};

}  // namespace phone::ui
