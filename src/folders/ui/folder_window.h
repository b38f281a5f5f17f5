// DLG_ORDNER: the folder window, caption = the folder's name. Six command buttons on the left
// (Bearbeiten 302, Einfügen 300, Entnehmen 301, Memo 303, Memo ⇄ Info 304, Löschen 305) and OK,
// the ring binder on the right.
#pragma once

#include <QDialog>
#include <QToolButton>
#include <array>
#include <memory>

#include "folders/core/binder.h"
#include "folders/ui/binder_view.h"

namespace folders::ui {

class FolderWindow : public QDialog {
  Q_OBJECT
 public:
  FolderWindow(FolderTable& table, FolderHost& host, const BinderSetup& setup, QWidget* parent = nullptr);
  ~FolderWindow() override;

  Binder& binder() { return binder_; }
  BinderView* view() const { return view_; }
  QToolButton* button(int id) const;

  // A command button (FolderButton) enabled or disabled through the binder.
  void enableButton(int index, bool enable, bool override);

  void done(int result) override;

 private:
  void command(int index);
  void showButtons();

  Binder binder_;
  BinderView* view_;
  std::array<QToolButton*, 7> buttons_{};  // by index 1..6
};

}  // namespace folders::ui
