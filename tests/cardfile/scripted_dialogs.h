// Card-file dialogs that answer from what a test sets and record what they were shown.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cardfile/core/dialogs.h"

// Stands in for the user in tests. A method that records its input does so first; then it returns
// false if its answer is unset, or copies the answer into the reference argument and returns true.
// Answers are not used up: one that is set serves every later call until the test changes it.
class ScriptedDialogs : public cardfile::CardFileDialogs {
 public:
  // Each answer: nullopt cancels; otherwise the dialog "OK"s with the value.
  std::optional<cardfile::SearchState> search;
  std::optional<std::array<std::string, cardfile::kGroupCount>> groupNames;
  std::optional<std::array<std::string, 12>> labels;
  std::optional<std::array<bool, cardfile::kIndexCount>> switches;
  std::optional<int> columnCount;
  std::optional<int> fieldChoice;
  std::optional<cardfile::LogFont> font;
  std::optional<int16_t> fontSize;  // written also when the font dialog is cancelled

  // What was shown.
  int searches = 0;
  cardfile::SearchState searchShown;
  // Written by both Search() and GroupNames(), so it holds the names from whichever ran last.
  std::array<std::string, cardfile::kGroupCount> groupNamesShown;
  std::array<int, 12> labelLimits{};
  std::array<std::string, cardfile::kIndexCount> indexTitles;
  std::string fieldCaption, oldLabel;
  std::vector<std::string> fieldLabels;
  // Stays at -1 until ChooseField() has run, and then holds the choice passed in.
  int fieldChoiceShown = -1;

  bool Search(cardfile::SearchState& state, const std::array<std::string, cardfile::kGroupCount>& names) override {
    ++searches;
    // Copied before the answer overwrites state, so the test sees what the dialog was opened with.
    searchShown = state;
    groupNamesShown = names;
    if (!search) return false;
    state = *search;
    return true;
  }
  bool GroupNames(std::array<std::string, cardfile::kGroupCount>& names) override {
    groupNamesShown = names;
    if (!groupNames) return false;
    names = *groupNames;
    return true;
  }
  bool FieldLabels(std::array<std::string, 12>& l, const std::array<int, 12>& limits) override {
    // Keeps the length limits but not the labels passed in.
    labelLimits = limits;
    if (!labels) return false;
    l = *labels;
    return true;
  }
  bool IndexSwitches(std::array<bool, cardfile::kIndexCount>& s,
                     const std::array<std::string, cardfile::kIndexCount>& titles) override {
    indexTitles = titles;
    if (!switches) return false;
    s = *switches;
    return true;
  }
  bool ColumnCount(int& count) override {
    // Records nothing; a test can see its effect only in the count.
    if (!columnCount) return false;
    count = *columnCount;
    return true;
  }
  bool ChooseField(const std::string& caption, const std::string& old, const std::vector<std::string>& l,
                   int& choice) override {
    fieldCaption = caption;
    oldLabel = old;
    fieldLabels = l;
    fieldChoiceShown = choice;
    if (!fieldChoice) return false;
    choice = *fieldChoice;
    return true;
  }
  bool ChooseFont(cardfile::LogFont& f, int16_t& size) override {
    // The size is written ahead of the cancel check, so with fontSize set and font unset the
    // caller gets false together with a changed size.
    if (fontSize) size = *fontSize;
    if (!font) return false;
    f = *font;
    return true;
  }
};
