#include "cardfile/core/collection.h"

#include <gtest/gtest.h>

namespace {

using cardfile::Collection;
using cardfile::CompareTexts;
using cardfile::ListEntry;

// Pairs in ascending order (Windows-1252 bytes).
TEST(CollationOrder, GermanNamesSortAsUsersExpect) {
  struct Case {
    const char* lower;
    const char* higher;
  } cases[] = {
      {"Affe", "\xC4rger"},           // Ä is an A with its accent (unlike the index fold)
      {"Arger", "\xC4rger"},
      {"\xC4rger", "Arm"},
      {"meier", "Meier"},             // case breaks ties only, lower first
      {"Meier", "Meierhof"},
      {"Meierhof", "Meier-Hofer"},    // the hyphen does not count at first
      {"Meier-Hof", "Meierhofer"},
      {"M\xFC" "ller", "Muller2"},    // Müller by its letters, not after z
      {"Muller", "M\xFC" "ller"},     // the accent breaks the tie
      {"Stra\xDF" "e", "Strasser"},   // ß as ss
      {"\xE9" "clair", "Zander"},     // é by its letter
  };
  for (const auto& c : cases) {
    EXPECT_LT(CompareTexts(c.lower, c.higher), 0) << "case " << (&c - cases);
    EXPECT_GT(CompareTexts(c.higher, c.lower), 0) << c.higher << " > " << c.lower;
  }
  EXPECT_LT(CompareTexts("  ", "0"), 0);  // blanks before digits
  EXPECT_LT(CompareTexts("9", "A"), 0);   // digits before letters
  EXPECT_EQ(CompareTexts("Otto", "Otto"), 0);
}

ListEntry Entry(const char* name, const char* first, int32_t record) {
  ListEntry e;
  e.fields.Set(9, name);   // field 10
  e.fields.Set(8, first);  // field 9
  e.record = record;
  return e;
}

std::vector<int32_t> Records(const Collection& c) {
  std::vector<int32_t> out;
  for (int i = 0; i < c.Count(); ++i) out.push_back(c.At(i).record);
  return out;
}

// Rows sort by column 1's field followed by the second-rank field; equals keep insertion order,
// whether they arrive one by one or in a fill.
TEST(CollectionRows, SortByColumnOneThenSecondRank) {
  for (bool fill : {false, true}) {
    Collection c;
    c.SetSortFields(10, 9);
    if (fill) c.BeginFill();
    c.Add(Entry("Schulz", "Anna", 1));
    c.Add(Entry("Meier", "Otto", 2));
    c.Add(Entry("Meier", "Hans", 3));
    c.Add(Entry("Meier", "Hans", 4));
    c.Add(Entry("Abel", "Emil", 5));
    if (fill) c.EndFill();
    EXPECT_EQ(Records(c), (std::vector<int32_t>{5, 3, 4, 2, 1})) << "fill " << fill;
  }
}

TEST(CollectionRows, SelectionAndCaretFollowRemovals) {
  Collection c;
  c.SetSortFields(10, 9);
  for (int i = 0; i < 5; ++i) c.Add(Entry(std::string(1, static_cast<char>('A' + i)).c_str(), "", i + 1));
  c.SetSelected(1, true);
  c.SetSelected(3, true);
  c.SetCaret(4);
  EXPECT_EQ(c.SelectedRows(), (std::vector<int>{1, 3}));
  c.Remove(3);
  EXPECT_EQ(c.SelectedRows(), (std::vector<int>{1}));
  EXPECT_EQ(c.Caret(), 3);  // still on record 5
  EXPECT_EQ(c.At(c.Caret()).record, 5);
  c.SelectAll(true);
  EXPECT_EQ(c.SelectedCount(), 4);
  c.Replace(0, Entry("Z", "", 1));  // re-sorted to the end, unselected
  EXPECT_EQ(Records(c), (std::vector<int32_t>{2, 3, 5, 1}));
  EXPECT_EQ(c.RowOfRecord(1), 3);
  EXPECT_EQ(c.RowOfRecord(9), -1);
}

}  // namespace
