// Datei › Synchronisieren…: the address book's URL and the user (kept in the card file's
// companion file), the password (from the desktop's secret store when the user let it be
// kept there), and the run with its progress and Abbrechen.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "carddav/core/dav_sync.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace carddav {
class QtTransport;
}

namespace carddav::ui {

class SyncDialog : public QDialog {
  Q_OBJECT
 public:
  // run: does the sync with the options and transport, and shows its effect in the window.
  using Runner = std::function<SyncReport(const SyncOptions& options, Transport& transport)>;
  SyncDialog(std::string cardTablePath, exchange::CardLabels labels, Runner run, std::function<void()> help,
             QWidget* parent = nullptr);
  ~SyncDialog() override;

  // The last run's report (tests).
  const SyncReport& report() const { return report_; }
  // Starts a run as the button does (tests).
  void synchronise();

 protected:
  void reject() override;

 private:
  void setRunning(bool running);
  bool progress(const std::string& text, long done, long total);
  void showResult();

  std::string path_;
  exchange::CardLabels labels_;
  Runner run_;
  std::string certificate_;
  SyncReport report_;
  bool running_ = false;
  bool cancel_ = false;
  QtTransport* transport_ = nullptr;
  QLineEdit* url_ = nullptr;
  QLineEdit* user_ = nullptr;
  QLineEdit* password_ = nullptr;
  QCheckBox* keep_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* start_ = nullptr;
  QPushButton* close_ = nullptr;
};

// The password kept for a user at an address book in the desktop's secret store; empty when
// none is kept or no store answers. Never written anywhere else.
std::string KeptPassword(const std::string& url, const std::string& user);
// false with a German reason when no secret store took it.
bool KeepPassword(const std::string& url, const std::string& user, const std::string& password, std::string* why);

}  // namespace carddav::ui
