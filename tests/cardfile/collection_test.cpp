#include "cardfile/core/collection.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using cardfile::Collection;
using cardfile::CompareTexts;
using cardfile::ListEntry;
using cardfile::ListRow;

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
      {"Mulle", "Mull\xE9"},          // an accent on the last letter still counts
      {"Meier", "MeieR"},             // and so does the case of the last letter
  };
  for (const auto& c : cases) {
    EXPECT_LT(CompareTexts(c.lower, c.higher), 0) << "case " << (&c - cases);
    EXPECT_GT(CompareTexts(c.higher, c.lower), 0) << c.higher << " > " << c.lower;
  }
  EXPECT_LT(CompareTexts("  ", "0"), 0);  // blanks before digits
  EXPECT_LT(CompareTexts("9", "A"), 0);   // digits before letters
  EXPECT_EQ(CompareTexts("Otto", "Otto"), 0);
}

// What the sort compares: column 1's text as the blank-padded field it comes from, then the
// second rank's text.
std::string SortText(const ListRow& r, int first, int second) {
  std::string text(r.fields[first - 1]);
  text.resize(cardfile::EntryTexts::kWidth[first - 1], ' ');
  return text + std::string(r.fields[second - 1]);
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
// whether they arrive one by one or in a fill. A column-1 text that ends stands before a longer
// one ("Meier" with any first name before "Meierhof"), as the blank-padded fields did.
TEST(CollectionRows, SortByColumnOneThenSecondRank) {
  for (bool fill : {false, true}) {
    Collection c;
    c.SetSortFields(10, 9);
    if (fill) c.BeginFill();
    c.Add(Entry("Schulz", "Anna", 1));
    c.Add(Entry("Meierhof", "Abel", 6));
    c.Add(Entry("Meier", "Otto", 2));
    c.Add(Entry("Meier", "Hans", 3));
    c.Add(Entry("Meier", "Hans", 4));
    c.Add(Entry("Abel", "Emil", 5));
    if (fill) c.EndFill();
    EXPECT_EQ(Records(c), (std::vector<int32_t>{5, 3, 4, 2, 6, 1})) << "fill " << fill;
  }
}

// A fill of many rows, with many equal sort texts, ends in the order that adding them one by
// one gives; a change of the sort fields re-sorts the listed rows.
TEST(CollectionRows, LargeFillMatchesAddingOneByOne) {
  const char* names[] = {"Meier", "Mayer", "M\xFC" "ller", "Mueller", "Abel", "", "Zorn", "meier"};
  const char* firsts[] = {"Anna", "Hans", "", "\xC4nne", "Otto"};
  Collection filled, added;
  for (Collection* c : {&filled, &added}) c->SetSortFields(10, 9);
  filled.BeginFill();
  for (int i = 0; i < 600; ++i) {
    ListEntry e = Entry(names[(i * 7) % 8], firsts[(i * 3) % 5], i + 1);
    filled.Add(e);
    added.Add(e);
  }
  filled.EndFill();
  ASSERT_EQ(filled.Count(), 600);
  EXPECT_EQ(Records(filled), Records(added));
  for (int i = 1; i < filled.Count(); ++i) {
    const ListRow a = filled.At(i - 1), b = filled.At(i);
    int order = CompareTexts(SortText(a, 10, 9), SortText(b, 10, 9));
    ASSERT_TRUE(order < 0 || (order == 0 && a.record < b.record)) << "row " << i;
  }
  filled.SetSortFields(9, 10);  // by first name now; equals keep the order they had
  for (int i = 1; i < filled.Count(); ++i) {
    const ListRow a = filled.At(i - 1), b = filled.At(i);
    int order = CompareTexts(SortText(a, 9, 10), SortText(b, 9, 10));
    ASSERT_TRUE(order < 0 || (order == 0 && a.record < b.record)) << "row " << i;
  }
}

// A long fill is sorted in pieces with pauses in between (the window paints meanwhile); the
// order is the one a single sort gives, equal texts still in the order their rows came. The
// row count leaves an odd run at the end of each merge pass.
TEST(CollectionRows, SortInPiecesGivesTheOrderOfOneSort) {
  const char* names[] = {"Meier", "Mayer", "M\xFC" "ller", "Mueller", "Abel", "", "Zorn", "meier", "Meier-Hof"};
  const char* firsts[] = {"Anna", "Hans", "", "\xC4nne", "Otto", "Emil", "Jo"};
  const int rows = static_cast<int>(3 * Collection::kSortPiece + 123);
  Collection whole, pieces;
  for (Collection* c : {&whole, &pieces}) {
    c->SetSortFields(10, 9);
    c->BeginFill();
  }
  for (int i = 0; i < rows; ++i) {
    // Numbers in the first names make most sort texts differ, the rest repeat.
    std::string first = std::string(firsts[(i * 3) % 7]) + (i % 5 == 0 ? "" : std::to_string((i * 7919) % 1000));
    ListEntry e = Entry(names[(i * 13) % 9], first.c_str(), i + 1);
    whole.Add(e);
    pieces.Add(e);
  }
  whole.EndFill();
  int pauses = 0;
  pieces.EndFill([&] { ++pauses; });
  EXPECT_GE(pauses, 4 + 2);  // four pieces sorted, then at least one pause in each merge pass
  ASSERT_EQ(pieces.Count(), rows);
  EXPECT_EQ(Records(pieces), Records(whole));
  for (int i = 1; i < pieces.Count(); ++i) {
    const ListRow a = pieces.At(i - 1), b = pieces.At(i);
    int order = CompareTexts(SortText(a, 10, 9), SortText(b, 10, 9));
    ASSERT_TRUE(order < 0 || (order == 0 && a.record < b.record)) << "row " << i;
  }
}

// Each text has room for its field's width in the card image: a longer one is cut there.
// A list in an order of its own (the birthdays ahead, by date) keeps the order its rows came in,
// through a fill, single adds, a replaced row and a new sort field, until it is cleared.
TEST(CollectionRows, AddedOrderKeptUntilCleared) {
  Collection c;
  c.SetSortFields(10, 9);
  c.KeepAddedOrder();
  c.BeginFill();
  c.Add(Entry("Zeh", "Anna", 1));
  c.Add(Entry("Adam", "Bert", 2));
  c.EndFill();
  c.Add(Entry("Meier", "Carl", 3));
  EXPECT_EQ(Records(c), (std::vector<int32_t>{1, 2, 3}));
  c.SetSelected(0, true);
  c.Replace(0, Entry("Aal", "Anna", 1));  // would sort first
  EXPECT_EQ(Records(c), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(c.At(0).fields[9], "Aal");
  EXPECT_TRUE(c.Selected(0));
  c.SetSortFields(9, 10);
  EXPECT_EQ(Records(c), (std::vector<int32_t>{1, 2, 3}));

  c.Clear();
  EXPECT_FALSE(c.KeepsAddedOrder());
  c.Add(Entry("Adam", "Zora", 1));
  c.Add(Entry("Zeh", "Anna", 2));
  EXPECT_EQ(Records(c), (std::vector<int32_t>{2, 1}));  // sorted by first name again
}

TEST(CollectionRows, EntryTextsKeepTheirFieldWidths) {
  ListEntry e;
  e.fields.Set(0, std::string(40, 'x'));
  e.fields.Set(4, "12345678");  // postcode, 7 wide
  e.fields.Set(17, "24.12.1960");
  e.fields.Set(9, "Meier");
  EXPECT_EQ(e.fields[0], std::string(30, 'x'));
  EXPECT_EQ(e.fields[4], "1234567");
  EXPECT_EQ(e.fields[17], "24.12.1960");
  EXPECT_EQ(e.fields[9], "Meier");
  EXPECT_EQ(e.fields[8], "");
  e.fields.Set(9, "Li");
  EXPECT_EQ(e.fields[9], "Li");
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

// A run of neighbouring rows leaves at once; the caret stays on its record, or moves to the row
// that took the run's place.
TEST(CollectionRows, RemovingARunOfRows) {
  struct Case {
    int caret;
    int caretAfter;
  } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 2}};
  for (const Case& k : cases) {
    Collection c;
    c.SetSortFields(10, 9);
    for (int i = 0; i < 6; ++i) c.Add(Entry(std::string(1, static_cast<char>('A' + i)).c_str(), "", i + 1));
    c.SetSelected(2, true);
    c.SetSelected(5, true);
    c.SetCaret(k.caret);
    c.RemoveRun(1, 3);
    EXPECT_EQ(Records(c), (std::vector<int32_t>{1, 5, 6}));
    EXPECT_EQ(c.Caret(), k.caretAfter) << "caret " << k.caret;
    EXPECT_EQ(c.SelectedRows(), std::vector<int>{2});
  }
}

}  // namespace
