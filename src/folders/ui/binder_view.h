// BinderView: the open ring binder inside the folder window, 430 × 292. The right page holds
// the document list, the left page the memo page or the info page; tabs at the edges switch
// the pages and two arrows scroll the list while held (up every 100 ms, down every 50 ms).
#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTimer>
#include <array>

#include "folders/core/binder.h"
#include "folders/ui/pictures.h"

namespace folders::ui {

// A tab or arrow drawn at the binder's edge.
class BinderTab : public QAbstractButton {
  Q_OBJECT
 public:
  BinderTab(TabPicture picture, const QString& name, QWidget* parent);
  TabPicture picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TabPicture picture_;
};

// The memo page: 499 characters as stored; Escape only beeps; a change is handed back when the
// edit loses the focus.
class MemoPage : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit MemoPage(QWidget* parent);
  void load(const QString& text);

 signals:
  void edited(const QString& text);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void limit();
  QString accepted_;
  bool limiting_ = false;
};

class BinderView : public QWidget {
  Q_OBJECT
 public:
  BinderView(Binder& binder, QWidget* parent);

  // Shows the binder's state: the list, the selection, the visible page and what it shows.
  void refresh();
  // Hands a pending change of the memo page to the binder.
  void commitMemo();

  QListWidget* list() const { return list_; }
  MemoPage* memo() const { return memo_; }
  QWidget* infoPage() const { return info_; }
  BinderTab* tab(TabPicture picture) const { return tabs_[static_cast<int>(picture)]; }
  QTimer* scrollTimer() { return &scroll_; }

 signals:
  void selectionChanged();
  void openRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void fillList();
  void showPage();
  void showSelected();
  void tabPressed(TabPicture picture);
  void startScrolling(int direction);
  void stopScrolling();
  void scrollOneLine();

  Binder& binder_;
  QListWidget* list_;
  MemoPage* memo_;
  QWidget* info_;
  std::array<QLabel*, 5> infoValues_{};
  std::array<BinderTab*, 6> tabs_{};
  QTimer scroll_;
  int direction_ = 0;  // -1 up, 1 down
  int ticks_ = 0;
  bool syncing_ = false;
};

}  // namespace folders::ui
