// DLG_ORDNERAUSWAHL "Ordnerauswahl": the shelf with the four spines of a card file. In open
// mode a spine opens its folder for every card; in options mode it opens the folder's
// options.
#pragma once

#include <QDialog>
#include <functional>

#include "folders/ui/folder_spine.h"

namespace folders::ui {

enum class ShelfMode { kOpen, kOptions };

class ShelfDialog : public QDialog {
  Q_OBJECT
 public:
  // captions: the folder names; open: runs for a spine, returns the folder's new name (or
  // an empty string to keep it).
  ShelfDialog(ShelfMode mode, const std::array<QString, 4>& captions, std::function<QString(int)> open,
              QWidget* parent = nullptr);

  ShelfMode mode() const { return mode_; }
  FolderSpine* spine(int index) const { return row_->spine(index); }

 private:
  ShelfMode mode_;
  SpineRow* row_ = nullptr;
};

}  // namespace folders::ui
