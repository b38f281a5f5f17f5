// "Geburtstage" in the Suche menu: a small dialog asks how many days ahead (and whether the
// program shows the list once a day when it starts), then the active card-file window lists the
// cards whose birthday falls in that time, in date order with the age they turn.
#pragma once

#include <QDialog>
#include <functional>

#include "cardfile/core/birthdays.h"

class QCheckBox;
class QSpinBox;

namespace shell {
class MainWindow;
}

namespace cardfile::ui {


class BirthdayDialog : public QDialog {
  Q_OBJECT
 public:
  BirthdayDialog(const BirthdayListSettings& settings, std::function<void(int)> help, QWidget* parent = nullptr);
  // The settings with what the controls hold (the day last shown at start stays).
  BirthdayListSettings settings() const;

 private:
  BirthdayListSettings settings_;
  QSpinBox* days_ = nullptr;
  QCheckBox* atStart_ = nullptr;
};

// The menu command; with a card-file window open at start and the setting on, the list shows
// there once a day.
void WireBirthdays(shell::MainWindow& main);
// The program has started and reopened its card files: shows the list when it is due today.
void ShowBirthdaysAtStart(shell::MainWindow& main);

}  // namespace cardfile::ui
