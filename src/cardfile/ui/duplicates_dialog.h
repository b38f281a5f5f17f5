// Finding and merging duplicate cards in the active card-file window: Suche › Dubletten suchen ...
// scans the card file (with progress and Abbrechen), the result dialog lists the groups with
// their cards and why they were matched, and the merge dialog shows one group side by side to
// choose the values of the card that stays. The logic is the card-file core's (duplicates.h,
// merge.h); these windows only show it and ask.
#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cardfile/core/duplicates.h"
#include "cardfile/core/merge.h"
#include "cardfile/ui/duplicate_groups_model.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeView;

namespace shell {
class MainWindow;
}

namespace cardfile::ui {

using HelpFunction = std::function<void(int context)>;

// The groups of a scan. Cards are read through readCard as their rows come into view, so the
// dialog opens at once however many groups there are. mergeGroup runs the merge of the records
// of one group and gives what was written, or nothing when the user did not merge.
class DuplicatesDialog : public QDialog {
  Q_OBJECT
 public:
  using MergeGroup = std::function<std::optional<MergeOutcome>(const std::vector<int32_t>& records)>;
  DuplicatesDialog(DuplicateGroupsModel::ReadCard readCard, const DuplicateScan& scan, MergeGroup mergeGroup,
                   HelpFunction help, QWidget* parent = nullptr);

  QTreeView* tree() const { return tree_; }
  QPushButton* mergeButton() const { return merge_; }
  int groupCount() const { return model_->groupCount(); }
  // Merges the group of the current row (as the button does).
  void mergeCurrent();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void showSummary();
  int currentGroup() const;

  long scanned_ = 0;
  MergeGroup mergeGroup_;
  DuplicateGroupsModel* model_ = nullptr;
  QLabel* summary_ = nullptr;
  QTreeView* tree_ = nullptr;
  QPushButton* merge_ = nullptr;
  bool sized_ = false;
};

// One group side by side: which card stays, which are included, one value per field. Accepting it
// is the user's confirmation of the merge; the plan holds the choices.
class MergeDialog : public QDialog {
  Q_OBJECT
 public:
  MergeDialog(MergePlan& plan, const std::string& today, HelpFunction help, QWidget* parent = nullptr);

  QPushButton* mergeButton() const { return merge_; }
  QPlainTextEdit* memoPreview() const { return preview_; }

 private:
  void update();

  MergePlan& plan_;
  std::string today_;
  std::vector<std::vector<QWidget*>> valueButtons_;  // per field row, per card
  std::vector<QWidget*> includeBoxes_;
  QLabel* outcome_ = nullptr;
  QPlainTextEdit* preview_ = nullptr;
  QPushButton* merge_ = nullptr;
};

// Runs a modal dialog and gives its result (QDialog::exec in the program; tests answer it).
using DialogRunner = std::function<int(QDialog& dialog)>;

// Registers Suche › Dubletten suchen ... with the main window.
void WireDuplicates(shell::MainWindow& main, DialogRunner run = {});

}  // namespace cardfile::ui
