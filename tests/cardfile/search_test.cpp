#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cardfile/core/controller.h"
#include "cardfile/core/schema.h"
#include "engine/work_area.h"
#include "scripted_dialogs.h"
#include "scripted_host.h"
#include "engine_test.h"

namespace {

using cardfile::CardFileController;
using cardfile::CardImage;
using cardfile::SearchAction;
using cardfile::SearchState;
using cardfile::SearchType;

struct Card {
  const char* name;  // field 10, Windows-1252
  std::vector<int> groups = {};
  bool marked = false;
  bool deleted = false;
  const char* info = "";  // field 11
};

class CardFileSearch : public EngineTest {
 protected:
  void TearDown() override {
    if (w_) w_->Destroy();
    w_.reset();
    EngineTest::TearDown();
  }
  CardFileController& Open(const std::vector<Card>& cards) {
    w_ = std::make_unique<CardFileController>(host_);
    EXPECT_TRUE(w_->Open(dir_.file("suche.dbf"), true));
    w_->SetDialogs(&dialogs_);
    w_->Session().Card().Select();
    for (const Card& c : cards) {
      engine::ClearRecord();
      CardImage.Feld1 = c.name;
      CardImage.Feld10 = c.name;
      CardImage.Feld11 = c.info;
      for (int g : c.groups) CardImage.SetGroup(g, true);
      CardImage.Markieren = c.marked;
      CardImage.deleted = c.deleted;
      engine::Append();
    }
    return *w_;
  }
  // Runs a new search through the (scripted) dialog.
  void Run(SearchType type, SearchAction action, const std::string& keyword = "", std::vector<int> groups = {}) {
    SearchState s;
    s.type = type;
    s.action = action;
    s.keyword = keyword;
    for (int g : groups) s.groups[g - 1] = true;
    dialogs_.search = s;
    w_->Search();
  }
  std::vector<int> ListedRecords() const {
    std::vector<int> out;
    for (int i = 0; i < w_->List().Count(); ++i) out.push_back(w_->List().At(i).record);
    std::sort(out.begin(), out.end());
    return out;
  }
  bool MarkedOnDisk(int32_t record) {
    w_->Session().Card().Select();
    engine::GO(record);
    return CardImage.Markieren;
  }

  ScriptedHost host_;
  ScriptedDialogs dialogs_;
  std::unique_ptr<CardFileController> w_;
};

// Umlauts of the Windows character set are found in either letter case, in any field, and a
// collection search asks nothing at its end.
TEST_F(CardFileSearch, KeywordWithUmlautsFindsEveryLetterCase) {
  Open({{"M\xFCller GmbH"}, {"M\xDCLLER"}, {"Mueller"}, {"Schmidt", {}, false, false, "bei m\xFCller"}, {"Maier"}});
  Run(SearchType::kKeyword, SearchAction::kNewCollection, "m\xFCller");
  EXPECT_EQ(ListedRecords(), (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(host_.listTitle, "Stichwortsuche");
  EXPECT_TRUE(host_.asked().empty());
  EXPECT_TRUE(host_.searchNextTool);
  EXPECT_EQ(host_.totalCount, 3);
  EXPECT_EQ(host_.waitDepth, 0);
  // The upper-case keyword finds the same cards.
  Run(SearchType::kKeyword, SearchAction::kNewCollection, "M\xDCLLER");
  EXPECT_EQ(ListedRecords(), (std::vector<int>{1, 2, 4}));
}

// Groups: AND with none ticked lists every card (deleted ones as found), OR with none ticked
// finds nothing; ticked groups as the words say.
TEST_F(CardFileSearch, GroupSearches) {
  Open({{"A", {1, 3}}, {"B", {1}}, {"C", {3}}, {"D", {}}, {"E", {1, 3}, false, true}});
  struct Case {
    SearchType type;
    std::vector<int> groups;
    std::vector<int> found;
  } cases[] = {
      {SearchType::kGroupsAnd, {}, {1, 2, 3, 4, 5}},
      {SearchType::kGroupsOr, {}, {}},
      {SearchType::kGroupsAnd, {1, 3}, {1, 5}},
      {SearchType::kGroupsOr, {1, 3}, {1, 2, 3, 5}},
      {SearchType::kGroupsOr, {10}, {}},
  };
  for (const Case& c : cases) {
    Run(c.type, SearchAction::kNewCollection, "", c.groups);
    EXPECT_EQ(ListedRecords(), c.found) << static_cast<int>(c.type) << " groups " << c.groups.size();
    EXPECT_EQ(host_.listTitle, "Gruppensuche");
  }
  EXPECT_TRUE(host_.asked().empty());
}

TEST_F(CardFileSearch, ContinueBeforeAnySearchSays2026) {
  Open({{"A"}});
  w_->ContinueSearch();
  ASSERT_EQ(host_.asked().size(), 1u);
  EXPECT_EQ(host_.asked()[0], "\rEs wurde noch kein Stichwort eingegeben!");
  EXPECT_EQ(dialogs_.searches, 0);
  EXPECT_FALSE(host_.searchNextTool);
  // A cancelled dialog runs nothing either, so continuing still has no search.
  w_->Search();
  EXPECT_EQ(dialogs_.searches, 1);
  w_->ContinueSearch();
  EXPECT_EQ(host_.asked().size(), 2u);
}

// Marking the hits writes them and keeps the list's rows and title, its rows showing the new
// marks; unmarking clears them again.
TEST_F(CardFileSearch, MarkAndUnmarkKeepTheListAndShowTheMarks) {
  auto& w = Open({{"A", {2}}, {"B", {}}, {"C", {2}}});
  w.ShowAll();
  ASSERT_EQ(w.List().Count(), 3);
  Run(SearchType::kGroupsOr, SearchAction::kMark, "", {2});
  EXPECT_TRUE(MarkedOnDisk(1));
  EXPECT_FALSE(MarkedOnDisk(2));
  EXPECT_TRUE(MarkedOnDisk(3));
  EXPECT_EQ(w.List().Count(), 3);
  for (int row = 0; row < 3; ++row)
    EXPECT_EQ(w.List().At(row).marked, w.List().At(row).record != 2) << row;
  EXPECT_EQ(host_.listTitle, "Alle Datens\xC3\xA4tze");
  EXPECT_TRUE(host_.asked().empty());
  // The marked cards are what a mark search finds; then unmark them all.
  Run(SearchType::kMarked, SearchAction::kNewCollection);
  EXPECT_EQ(ListedRecords(), (std::vector<int>{1, 3}));
  EXPECT_EQ(host_.listTitle, "Markierte Datens\xC3\xA4tze");
  Run(SearchType::kMarked, SearchAction::kUnmark);
  EXPECT_FALSE(MarkedOnDisk(1));
  EXPECT_FALSE(MarkedOnDisk(3));
  EXPECT_EQ(ListedRecords(), (std::vector<int>{1, 3}));
  for (int row = 0; row < 2; ++row) EXPECT_FALSE(w.List().At(row).marked) << row;
  EXPECT_EQ(host_.listTitle, "Markierte Datens\xC3\xA4tze");
}

// Showing each hit: the form sees every hit in turn and 2022 ends the run; a cancel ends it at
// once, and "Suche fortsetzen" goes on from the record after the current one.
TEST_F(CardFileSearch, ShowEachHitThenContinue) {
  auto& w = Open({{"Hans"}, {"Otto"}, {"Hanna"}, {"Hansi"}});
  std::vector<int> shown;
  bool cancelAtFirst = true;
  w.onShowSearchHit = [&](int32_t record) {
    shown.push_back(record);
    return cancelAtFirst;
  };
  Run(SearchType::kKeyword, SearchAction::kShowEach, "han");
  EXPECT_EQ(shown, (std::vector<int>{1}));
  EXPECT_TRUE(host_.asked().empty());  // cancelled: no 2022
  cancelAtFirst = false;
  w.ContinueSearch();
  EXPECT_EQ(shown, (std::vector<int>{1, 3, 4}));
  ASSERT_EQ(host_.asked().size(), 1u);
  EXPECT_EQ(host_.asked()[0], "\rKein (weiteres) Stichwort gefunden!");
  EXPECT_EQ(dialogs_.searches, 1);
  // A keyword that is nowhere: 2022 at once; with action 1 no message.
  Run(SearchType::kKeyword, SearchAction::kShowEach, "zz");
  EXPECT_EQ(host_.asked().size(), 2u);
  Run(SearchType::kKeyword, SearchAction::kNewCollection, "zz");
  EXPECT_EQ(host_.asked().size(), 2u);
  EXPECT_EQ(w.List().Count(), 0);
}

// Without a hook of its own the window shows each hit in its record form: a change made there is
// stored, and a cancel in the form ends the search.
TEST_F(CardFileSearch, ShowEachHitInTheRecordForm) {
  auto& w = Open({{"Hans"}, {"Otto"}, {"Hanna"}, {"Hansi"}});
  std::vector<std::string> shown;
  w.Forms().runForm = [&](cardfile::FormState& state) {
    shown.push_back(state.data.Field(cardfile::kFieldSurname));
    if (shown.size() == 2) return false;  // "Abbrechen" on the second hit
    state.data.Field(cardfile::kFieldInfo) = "gesehen";
    return true;
  };
  Run(SearchType::kKeyword, SearchAction::kShowEach, "han");
  EXPECT_EQ(shown, (std::vector<std::string>{"Hans", "Hanna"}));
  EXPECT_TRUE(host_.asked().empty());  // cancelled: no 2022
  auto info = [&](int32_t record) {
    w.Session().Card().Select();
    engine::GO(record);
    std::string text = CardImage.Feld11.str();
    return text.substr(0, text.find_last_not_of(' ') + 1);
  };
  EXPECT_EQ(info(1), "gesehen");
  EXPECT_EQ(info(3), "");
  // Continued, the search goes on after the card the form was cancelled on.
  w.Forms().runForm = [&](cardfile::FormState& state) {
    shown.push_back(state.data.Field(cardfile::kFieldSurname));
    return true;
  };
  w.ContinueSearch();
  EXPECT_EQ(shown, (std::vector<std::string>{"Hans", "Hanna", "Hansi"}));
  ASSERT_EQ(host_.asked().size(), 1u);
}

// Adding to the collection keeps the rows there and lists a card found again only once; the
// dialog opens with the state of the last search.
TEST_F(CardFileSearch, AddToCollectionKeepsRowsOnce) {
  Open({{"Anna", {1}}, {"Bert", {2}}, {"Carl", {1, 2}}});
  Run(SearchType::kGroupsOr, SearchAction::kNewCollection, "", {1});
  EXPECT_EQ(ListedRecords(), (std::vector<int>{1, 3}));
  Run(SearchType::kGroupsOr, SearchAction::kAddToCollection, "", {2});
  EXPECT_EQ(ListedRecords(), (std::vector<int>{1, 2, 3}));
  dialogs_.search.reset();
  w_->Search();
  EXPECT_EQ(dialogs_.searchShown.type, SearchType::kGroupsOr);
  EXPECT_EQ(dialogs_.searchShown.action, SearchAction::kAddToCollection);
  EXPECT_TRUE(dialogs_.searchShown.groups[1]);
  EXPECT_EQ(dialogs_.groupNamesShown[9], "Gruppe 10");
}

// A key press stops a walk over cards that do not match, and the run shows how far it came.
TEST_F(CardFileSearch, KeyPressStopsALongWalk) {
  std::vector<Card> cards(3000, Card{"X"});
  cards.back().groups = {4};
  Open(cards);
  host_.keyAfter = 2;
  Run(SearchType::kGroupsOr, SearchAction::kNewCollection, "", {4});
  EXPECT_EQ(w_->List().Count(), 0);
  EXPECT_EQ(host_.keyLooks, 3);
  EXPECT_EQ(host_.waitDepth, 0);
  host_.keyAfter = -1;
  Run(SearchType::kGroupsOr, SearchAction::kNewCollection, "", {4});
  EXPECT_EQ(ListedRecords(), (std::vector<int>{3000}));
  ASSERT_FALSE(host_.progress.empty());
  EXPECT_EQ(host_.progress.back(), "");  // cleared at the end
  EXPECT_NE(std::find(host_.progress.begin(), host_.progress.end(), "Suche: 8 %"), host_.progress.end());  // 256 of 3000
}

TEST_F(CardFileSearch, SearchWithKeywordOpensTheDialogWithIt) {
  Open({{"Gr\xFC\xDF Gott"}});
  dialogs_.search.reset();
  w_->SearchWithKeyword("gr\xC3\xBC\xC3\x9F und noch viel mehr Text");  // UTF-8
  EXPECT_EQ(dialogs_.searchShown.keyword, std::string("gr\xFC\xDF und noch viel m"));
  EXPECT_EQ(dialogs_.searchShown.type, SearchType::kKeyword);
}

}  // namespace
