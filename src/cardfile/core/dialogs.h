// The dialogs of a card-file window that change its search state and its settings. The logic
// hands each dialog what it shows and takes back what the user chose; the desktop program
// implements them with Qt dialogs, tests with scripted answers. Texts are UTF-8 (the search
// state's keyword stays Windows-1252 and is read through its UTF-8 accessors).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "cardfile/core/search.h"
#include "cardfile/core/settings.h"

namespace cardfile {

class CardFileDialogs {
 public:
  virtual ~CardFileDialogs() = default;

  // DLG_STICHWORTSUCHE "Suche": opens with the state and the group names as the texts of the
  // group boxes; on OK writes the state back and answers true.
  virtual bool Search(SearchState& state, const std::array<std::string, kGroupCount>& groupNames) = 0;
  // DLG_GRUPPE "Gruppennamen": the ten names, at most 20 characters each.
  virtual bool GroupNames(std::array<std::string, kGroupCount>& names) = 0;
  // DLG_FELDNAMEN "Feldnamen": the labels of display fields 1 … 12; maxLength[i] characters
  // may be typed into label i.
  virtual bool FieldLabels(std::array<std::string, 12>& labels, const std::array<int, 12>& maxLength) = 0;
  // DLG_INDEX "Indexauswahl": the thirteen switches, each titled (labels of fields 1 … 12 and 18).
  virtual bool IndexSwitches(std::array<bool, kIndexCount>& switches,
                             const std::array<std::string, kIndexCount>& titles) = 0;
  // DLG_SPALTENANZAHL "Spaltenanzahl": a count of 1 … 18.
  virtual bool ColumnCount(int& count) = 0;
  // DLG_ANZEIGE: a list of labels with *choice (0-based) selected, the old label beside it;
  // caption "Anzeige" or "Listensortierung 2.Rang". On OK *choice is the chosen entry.
  virtual bool ChooseField(const std::string& caption, const std::string& oldLabel,
                           const std::vector<std::string>& labels, int& choice) = 0;
  // The font dialog with the list font and its extra value (the size shown in its size box).
  // True on OK; the size is written whenever its choice changed, also on Cancel.
  virtual bool ChooseFont(LogFont& font, int16_t& size) = 0;
};

}  // namespace cardfile
