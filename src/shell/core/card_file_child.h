// What a card-file window offers the main window: the queries the menus and the status line
// ask, the quick search, and the commands of the menu, the tool bar and the accelerators. The
// frame reaches the active card-file window only through this interface; the card-file window
// of the program (cardfile/ui) and the tests' fakes implement it.
//
// A widget that is an MDI child of the main window and derives from this class is a
// card-file window for the main window (the frame finds it with dynamic_cast).
#pragma once

#include <memory>
#include <string>

#include "shell/core/deferred_call.h"
#include "shell/core/sibling_programs.h"

namespace shell {

// The kind byte of a card-file window's record in the layout file.
constexpr int kCardFileWindowKind = 0;

class CardFileWindow {
 public:
  CardFileWindow() = default;
  virtual ~CardFileWindow() = default;
  CardFileWindow(const CardFileWindow&) = delete;
  CardFileWindow& operator=(const CardFileWindow&) = delete;

  // ---- what the frame asks ----
  virtual int listSelectedCount() = 0;
  virtual int listCount() = 0;
  virtual bool deletedView() = 0;           // the list shows the deleted cards
  virtual std::string listTitle() = 0;      // UTF-8
  virtual std::string fieldNameList() = 0;  // the field labels joined by ";" (UTF-8)

  // ---- the quick search ----
  virtual void indexSearch(const std::string& utf8Text) = 0;
  virtual void addSearchLetter(char letter) = 0;
  virtual void removeSearchLetter() = 0;
  virtual void focusList() = 0;

  // ---- the commands ----
  virtual void deleteSelected() = 0;
  virtual void undeleteSelected() = 0;
  virtual void selectAll() = 0;
  virtual void selectNone() = 0;
  virtual void markSelected() = 0;
  virtual void unmarkSelected() = 0;
  virtual void packMemos() = 0;
  virtual void chooseFont() = 0;
  virtual void editGroupNames() = 0;
  virtual void editFieldLabels() = 0;
  virtual void chooseIndexes() = 0;
  virtual void chooseColumnCount() = 0;
  virtual void chooseSecondRank() = 0;
  virtual void search() = 0;
  virtual void continueSearch() = 0;
  virtual void showAll() = 0;
  virtual void showDeleted() = 0;
  virtual void singleView() = 0;
  virtual void newRecord() = 0;
  virtual void runSibling(Sibling sibling) = 0;

  // Calls deferred to this window (shell::CallLater) are dropped once it is gone.
  std::weak_ptr<void> lifeToken() const { return life_.watch(); }

 private:
  LifeToken life_;
};

}  // namespace shell
