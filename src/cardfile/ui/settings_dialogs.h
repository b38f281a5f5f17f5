// The Qt dialogs of a card-file window: the search dialog and the settings dialogs. Each one
// opens with what the logic hands it and gives back what its controls hold; controls carry the
// numeric ids as their object names and an accessible name each.
#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "cardfile/core/dialogs.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QListWidget;

namespace cardfile::ui {

using HelpFunction = std::function<void(int context)>;

// DLG_STICHWORTSUCHE "Suche".
class SearchDialog : public QDialog {
  Q_OBJECT
 public:
  SearchDialog(const SearchState& state, const std::array<std::string, kGroupCount>& groupNames, HelpFunction help,
               QWidget* parent = nullptr);
  SearchState state() const;  // what the controls hold
  // A keyword from another program: into the keyword edit, as a keyword search.
  void takeKeyword(const QString& keyword);
  // The search dialog open now (of any card-file window), or nullptr.
  static SearchDialog* openNow();

 private:
  QLineEdit* keyword_;
  QButtonGroup* types_;
  QButtonGroup* actions_;
  std::array<QCheckBox*, kGroupCount> groups_{};
};

// DLG_GRUPPE "Gruppennamen" and DLG_FELDNAMEN "Feldnamen": one edit per name.
class NamesDialog : public QDialog {
  Q_OBJECT
 public:
  // firstId: the id of the first edit; current[i] beside edit i when showCurrent; help context.
  NamesDialog(const QString& objectName, const QString& caption, int firstId, const std::vector<std::string>& names,
              const std::vector<int>& maxLength, bool showCurrent, int helpContext, HelpFunction help,
              QWidget* parent = nullptr);
  std::vector<std::string> names() const;

 private:
  std::vector<QLineEdit*> edits_;
};

// DLG_INDEX "Indexauswahl".
class IndexDialog : public QDialog {
  Q_OBJECT
 public:
  IndexDialog(const std::array<bool, kIndexCount>& switches, const std::array<std::string, kIndexCount>& titles,
              QWidget* parent = nullptr);
  std::array<bool, kIndexCount> switches() const;

 private:
  std::array<QCheckBox*, kIndexCount> boxes_{};
};

// DLG_SPALTENANZAHL "Spaltenanzahl": OK takes only a count of 1 … 18.
class ColumnCountDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ColumnCountDialog(int count, QWidget* parent = nullptr);
  int count() const;
  void accept() override;

 private:
  QLineEdit* edit_;
};

// DLG_ANZEIGE: a list of field labels.
class FieldChoiceDialog : public QDialog {
  Q_OBJECT
 public:
  FieldChoiceDialog(const QString& caption, const std::string& oldLabel, const std::vector<std::string>& labels,
                    int choice, QWidget* parent = nullptr);
  int choice() const;

 private:
  QListWidget* list_;
};

// The dialogs as the card-file logic asks for them.
class QtCardFileDialogs : public CardFileDialogs {
 public:
  // parent: the window the dialogs open over; help opens the help window at a context.
  QtCardFileDialogs(QWidget* parent, HelpFunction help) : parent_(parent), help_(std::move(help)) {}

  bool Search(SearchState& state, const std::array<std::string, kGroupCount>& groupNames) override;
  bool GroupNames(std::array<std::string, kGroupCount>& names) override;
  bool FieldLabels(std::array<std::string, 12>& labels, const std::array<int, 12>& maxLength) override;
  bool IndexSwitches(std::array<bool, kIndexCount>& switches,
                     const std::array<std::string, kIndexCount>& titles) override;
  bool ColumnCount(int& count) override;
  bool ChooseField(const std::string& caption, const std::string& oldLabel, const std::vector<std::string>& labels,
                   int& choice) override;
  bool ChooseFont(LogFont& font, int16_t& size) override;

 private:
  QWidget* parent_;
  HelpFunction help_;
};

}  // namespace cardfile::ui
