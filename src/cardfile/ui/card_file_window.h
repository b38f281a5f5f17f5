// The card-file window (MDI document window, icon "DATEIKASTEN", title = the card table's full
// path): column headers titled with the field labels and the collection list below them. All
// logic is in CardFileController; this widget draws, forwards input and carries out what the
// frame asks of a card-file window.
#pragma once

#include <QHeaderView>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>
#include <functional>
#include <memory>

#include "cardfile/core/controller.h"
#include "cardfile/ui/collection_model.h"
#include "cardfile/ui/settings_dialogs.h"
#include "cardfile/ui/shell_host.h"
#include "shell/core/card_file_child.h"

namespace shell {
class FrameController;
}

namespace cardfile::ui {

class RecordFormDialog;

// Rows drawn as the list always looked: light gray, black text, inverted when selected, a gray
// and a white line at each column edge from column 2 on, text from 4 pixels after the edge.
class RowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class CardFileWidget : public QWidget, public shell::CardFileWindow {
  Q_OBJECT
 public:
  // frame: the main window's logic (null in some tests).
  CardFileWidget(shell::FrameController* frame, const std::string& startDirectory, QWidget* parent = nullptr);
  ~CardFileWidget() override;

  // The opening sequence; false when the card file could not be opened.
  bool open(const std::string& path, bool newFlag);

  // ---- shell::CardFileWindow ----
  int listSelectedCount() override { return controller_.List().SelectedCount(); }
  int listCount() override { return controller_.List().Count(); }
  bool deletedView() override { return controller_.DeletedView(); }
  std::string listTitle() override { return controller_.ListTitle(); }
  std::string fieldNameList() override;
  void indexSearch(const std::string& utf8Text) override { controller_.IndexSearch(utf8Text); }
  void addSearchLetter(char letter) override { controller_.AddSearchLetter(letter); }
  void removeSearchLetter() override { controller_.RemoveSearchLetter(); }
  void focusList() override;
  void deleteSelected() override { controller_.DeleteSelected(); }
  void undeleteSelected() override { controller_.UndeleteSelected(); }
  void selectAll() override { controller_.SelectAll(true); }
  void selectNone() override { controller_.SelectAll(false); }
  void markSelected() override { controller_.MarkSelected(true); }
  void unmarkSelected() override { controller_.MarkSelected(false); }
  void packMemos() override { controller_.PackMemos(); }
  void chooseFont() override;
  void editGroupNames() override { controller_.EditGroupNames(); }
  void editFieldLabels() override { thenColumns(&CardFileController::EditFieldLabels); }
  void chooseIndexes() override { thenColumns(&CardFileController::ChooseIndexes); }
  void chooseColumnCount() override { thenColumns(&CardFileController::ChooseColumnCount); }
  void chooseSecondRank() override { thenColumns(&CardFileController::ChooseSecondRank); }
  void search() override { controller_.Search(); }
  void continueSearch() override { controller_.ContinueSearch(); }
  void showAll() override { controller_.ShowAll(); }
  void showDeleted() override { controller_.ShowDeleted(); }
  void singleView() override { controller_.SingleView(); }
  void newRecord() override { controller_.NewRecord(); }
  void runSibling(shell::Sibling sibling) override;

  // A click on a column's header: the field it shows (column 1-based).
  void chooseColumnField(int column);
  // The list made anew with the quick search's key, the columns as the settings have them.
  void refresh() { thenColumns(&CardFileController::Refresh); }
  // The cards of this window's card file, for the window itself and for other windows.
  CardFile& cards() { return controller_.Cards(); }
  // The field labels as the window shows them.
  QStringList fieldLabels() const;

  CardFileController& controller() { return controller_; }
  QTableView* listView() const { return view_; }
  QHeaderView* header() const { return view_->horizontalHeader(); }
  CollectionModel* model() const { return model_; }
  // The window became the active one.
  void activated();
  // Opens the search dialog with this keyword as a keyword search (for other programs that
  // ask the active card file to search).
  void searchWithKeyword(const QString& keyword);

  // Called with each record form of every card-file window as it opens, before it is shown
  // (the folder spines go onto its area "folderSpines", printing adds its letter button); the
  // program adds one for each feature, set replaces them all.
  using FormOpenedHook = std::function<void(CardFileWidget& window, RecordFormDialog& form)>;
  static void setFormOpenedHook(FormOpenedHook hook);
  static void addFormOpenedHook(FormOpenedHook hook);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applyColumns();
  void viewportResized();
  void applyFont();
  void takeSelectionFromView();
  void giveSelectionToView();
  void sectionResized(int logical, int oldSize, int newSize);
  // The modal record form over state (controller's runForm): true for OK.
  bool runForm(FormState& state);

  void showHelp(int context);
  // The headers and rows follow what a settings dialog changed (titles, columns).
  void columnsChanged();
  // Runs a command of the card-file logic that may change titles or columns, then follows it.
  void thenColumns(void (CardFileController::*command)());

  ShellHost host_;
  shell::FrameController* frame_;
  CardFileController controller_;
  QtCardFileDialogs dialogs_;
  QTableView* view_ = nullptr;
  CollectionModel* model_ = nullptr;
  bool syncing_ = false;
  bool opened_ = false;
};

}  // namespace cardfile::ui
