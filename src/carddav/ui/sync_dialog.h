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

// Where a password may be kept: the desktop's secret store (qtkeychain) in the program, a
// scripted one in tests.
struct PasswordStore {
  // The kept password, empty when there is none or no store answers.
  std::function<std::string(const std::string& url, const std::string& user)> read;
  // false with a German reason when the store did not take it.
  std::function<bool(const std::string& url, const std::string& user, const std::string& password, std::string* why)> keep;
  // Takes a kept password out again.
  std::function<void(const std::string& url, const std::string& user)> forget;
};
PasswordStore DesktopPasswordStore();

class SyncDialog : public QDialog {
  Q_OBJECT
 public:
  // run: does the sync with the options and transport, and shows its effect in the window.
  using Runner = std::function<SyncReport(const SyncOptions& options, Transport& transport)>;
  SyncDialog(std::string cardTablePath, exchange::CardLabels labels, Runner run, std::function<void()> help,
             PasswordStore passwords = DesktopPasswordStore(), QWidget* parent = nullptr);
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
  PasswordStore passwords_;
  std::string certificate_;
  SyncReport report_;
  bool running_ = false;
  bool cancel_ = false;
  bool hadKept_ = false;  // a password was kept when the dialog opened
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


}  // namespace carddav::ui
