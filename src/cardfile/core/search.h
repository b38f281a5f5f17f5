// The search of a card-file window: by keyword, by group membership (any or all of the ticked
// groups) or by the mark flag, one hit after the other in the card table's current order.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace cardfile {

enum class SearchType { kKeyword = 1, kGroupsOr = 2, kGroupsAnd = 3, kMarked = 4 };
enum class SearchAction {
  kNone = 0,           // no search has run yet
  kNewCollection = 1,  // "In Kollektion neu"
  kAddToCollection,    // "In Kollektion alt"
  kShowEach,           // "Einzeln zeigen"
  kMark,               // "Datensätze markieren"
  kUnmark,             // "Markierung löschen"
};

constexpr size_t kKeywordMax = 20;

// What the search dialog shows and writes back; kept by the window while it is open.
struct SearchState {
  std::string keyword;  // Windows-1252, at most kKeywordMax characters
  SearchType type = SearchType::kKeyword;
  SearchAction action = SearchAction::kNone;
  std::array<bool, 10> groups{};  // group 1 … 10 ticked

  // The keyword in UTF-8 for the dialog; the setter keeps at most kKeywordMax characters.
  std::string KeywordUtf8() const;
  void SetKeywordUtf8(std::string_view utf8);
};

// The list title of a search of this type ("Stichwortsuche", "Gruppensuche", "Markierte
// Datensätze"), UTF-8.
std::string SearchListTitle(SearchType type);

// A walk over cards that do not match asks whether to stop after this many of them, so that a
// key press reaches it.
constexpr int kSearchLookEvery = 256;

}  // namespace cardfile
