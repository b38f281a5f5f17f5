// A card-file window for the frame's tests: records each call it gets by name ("newRecord",
// "letterSearch K", "indexSearch Mü") and answers the queries the frame asks.
#pragma once

#include <QCoreApplication>
#include <algorithm>
#include <string>
#include <vector>

#include "shell/core/card_file_child.h"

// Queries answer from the public fields, which a test sets beforehand; commands do nothing but
// pass their name to got(). A call such as deleteSelected() therefore leaves selected and count as
// they were.
class FakeCardFileWindow : public shell::CardFileWindow {
 public:
  int listSelectedCount() override { return selected; }
  int listCount() override { return count; }
  bool deletedView() override { return deleted; }
  std::string listTitle() override { return title; }
  std::string fieldNameList() override { return fieldNames; }

  // The argument follows after one blank, and a test must compare with exactly that text. An empty
  // search is recorded as "indexSearch " with the blank kept.
  void indexSearch(const std::string& utf8Text) override { got("indexSearch " + utf8Text); }
  // The literal is made a std::string first, because adding a char to a plain literal would move
  // the pointer instead of appending the letter.
  void addSearchLetter(char letter) override { got(std::string("letterSearch ") + letter); }
  void removeSearchLetter() override { got("removeSearchLetter"); }
  void focusList() override { got("focusList"); }
  void deleteSelected() override { got("deleteSelected"); }
  void undeleteSelected() override { got("undeleteSelected"); }
  void selectAll() override { got("selectAll"); }
  void selectNone() override { got("selectNone"); }
  void markSelected() override { got("markSelected"); }
  void unmarkSelected() override { got("unmarkSelected"); }
  void packMemos() override { got("packMemos"); }
  void chooseFont() override { got("chooseFont"); }
  void editGroupNames() override { got("editGroupNames"); }
  void editFieldLabels() override { got("editFieldLabels"); }
  void chooseIndexes() override { got("chooseIndexes"); }
  void chooseColumnCount() override { got("chooseColumnCount"); }
  void chooseSecondRank() override { got("chooseSecondRank"); }
  void search() override { got("search"); }
  void continueSearch() override { got("continueSearch"); }
  void showAll() override { got("showAll"); }
  void showDeleted() override { got("showDeleted"); }
  void singleView() override { got("singleView"); }
  void newRecord() override { got("newRecord"); }
  // The recorded spelling is fixed here for each sibling and is not the name of the enum value.
  void runSibling(shell::Sibling sibling) override {
    switch (sibling) {
      case shell::Sibling::kTagwerks: got("runSibling TAGWERKS"); break;
      case shell::Sibling::kEtikettwerk: got("runSibling Etikettwerk"); break;
      case shell::Sibling::kEilbrief: got("runSibling Eilbrief"); break;
    }
  }

  // How many of the calls so far were this one.
  size_t calls(const std::string& call) const { return static_cast<size_t>(std::count(received.begin(), received.end(), call)); }

  // In order of arrival with repeats kept, so tests can check both sequence and number.
  std::vector<std::string> received;
  int selected = 0;
  int count = 0;
  bool deleted = false;
  std::string title = "Alle Datensätze";
  std::string fieldNames;

 protected:
  // Each recorded command passes through here, so a derived fake can react to it in one place. An
  // override has to call this one to keep the record.
  virtual void got(const std::string& call) { received.push_back(call); }
};

// Handles the events already waiting and returns; it does not wait for later ones.
inline void RunDeferredCalls() { QCoreApplication::processEvents(); }
