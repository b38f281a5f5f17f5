// DLG_BENUTZEREINGABE "Personendaten": the record form. It shows one card's FormState and
// hands every decision to the card-file window's logic through its Actions; the controls keep
// the numbers of the transfer table as their object names ("101" … "138", "301" … "312",
// "7110" … "7114").
#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <string>

#include "cardfile/core/form_controller.h"
#include "cardfile/core/settings.h"

class QAbstractButton;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace cardfile::ui {

class RecordFormDialog : public QDialog {
  Q_OBJECT
 public:
  struct Actions {
    std::function<int64_t(FormStep step)> navigate;  // a step to another card of the list
    // The birthday rule and message 2036; completed() shows the completed date before asking.
    std::function<bool(FormData& data, const std::function<void()>& completed)> confirmOk;
    std::function<bool()> openMemo;                  // the memo sheet; true when it wrote
    std::function<void()> runCalendar;               // the appointment planner
    std::function<void(int field)> dial;             // dials phone field 1 … 5
  };

  RecordFormDialog(FormState& state, const CardFileSettings& settings, Actions actions, QWidget* parent = nullptr);

  // The texts of the five phone edits (UTF-8) and whose they are: for the dialler.
  std::array<std::string, 5> phoneNumbers() const;
  std::string personName() const;

  QLineEdit* edit(int id) const;
  QWidget* folderSpines() const { return spines_; }

  // A button of another feature beside Memo and Kalender (printing's "Brief…").
  void addCommandButton(QPushButton* button);

  // Controls → state.data and state.data → controls.
  void takeData();
  void showData();

 public slots:
  void accept() override;

 private:
  void step(FormStep step);
  void showFlags();
  // The edit of display field n (1 … 17) as typed, without surrounding blanks.
  QString fieldText(int field) const;

  FormState& state_;
  Actions actions_;
  std::array<QLineEdit*, kFormEdits> edits_{};
  QCheckBox* reminder_ = nullptr;
  std::array<QCheckBox*, 10> groups_{};
  QCheckBox* marked_ = nullptr;
  QRadioButton* business_ = nullptr;
  QRadioButton* private_ = nullptr;
  QPushButton* previous_ = nullptr;
  QPushButton* next_ = nullptr;
  QPushButton* first_ = nullptr;
  QPushButton* last_ = nullptr;
  QWidget* spines_ = nullptr;
  QHBoxLayout* commands_ = nullptr;
};

}  // namespace cardfile::ui
