// The card-file window (MDI document window, icon "DATEIKASTEN", title = the card table's full
// path): column headers titled with the field labels and the collection list below them. All
// logic is in CardFileController; this widget draws, forwards input and answers the frame.
#pragma once

#include <QHeaderView>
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
  // frame: the main window's message target (null in some tests).
  CardFileWidget(shell::MessageTarget* frame, const std::string& startDirectory, QWidget* parent = nullptr);
  ~CardFileWidget() override;

  // The opening sequence; false when the card file could not be opened.
  bool open(const std::string& path, bool newFlag);

  intptr_t handleMessage(shell::Message& message) override;
  int listSelectedCount() override { return controller_.List().SelectedCount(); }
  int listCount() override { return controller_.List().Count(); }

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

  ShellHost host_;
  shell::MessageTarget* frame_;
  CardFileController controller_;
  QtCardFileDialogs dialogs_;
  QTableView* view_ = nullptr;
  CollectionModel* model_ = nullptr;
  bool syncing_ = false;
  bool opened_ = false;
};

}  // namespace cardfile::ui
