#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "cardfile/core/controller.h"
#include "cardfile/core/schema.h"
#include "base/charset.h"
#include "engine/errors.h"
#include "engine/index_file.h"
#include "engine/work_area.h"
#include "scripted_host.h"
#include "engine_test.h"

namespace {

using cardfile::CardFileController;
using cardfile::CardImage;

struct Card {
  const char* firm;  // field 1, Windows-1252
  const char* name;  // field 10
  bool deleted = false;
  bool marked = false;
};

class CardFileList : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::InstallErrorHook([this] { hookCodes_.push_back(engine::DbErrorCode); });
  }
  void TearDown() override {
    if (w_) w_->Destroy();
    w_.reset();
    EngineTest::TearDown();
  }
  CardFileController& Open(std::initializer_list<Card> cards) {
    w_ = std::make_unique<CardFileController>(host_);
    EXPECT_TRUE(w_->Open(dir_.file("liste.dbf"), true));
    w_->Session().Card().Select();
    for (const Card& c : cards) {
      engine::ClearRecord();
      CardImage.Feld1 = c.firm;
      CardImage.Feld10 = c.name;
      CardImage.deleted = c.deleted;
      CardImage.Markieren = c.marked;
      engine::Append();
    }
    return *w_;
  }
  std::vector<std::string> Firms() const {
    std::vector<std::string> out;
    for (int i = 0; i < w_->List().Count(); ++i) {
      std::string f(w_->List().At(i).fields[0]);
      out.push_back(f.substr(0, f.find_last_not_of(' ') + 1));
    }
    return out;
  }
  bool DeletedOnDisk(int32_t record) {
    w_->Session().Card().Select();
    engine::GO(record);
    return CardImage.deleted;
  }

  ScriptedHost host_;
  std::unique_ptr<CardFileController> w_;
  std::vector<int> hookCodes_;
};

TEST_F(CardFileList, ShowAllSortsByColumnOneThenSecondRankAndSkipsDeleted) {
  auto& w = Open({{"Meier", "Zeh"}, {"Adler", ""}, {"Meier", "Abt"}, {"Gone", "", true}, {"\xC4rger", ""}});
  w.ShowAll();
  EXPECT_EQ(Firms(), (std::vector<std::string>{"Adler", "\xC4rger", "Meier", "Meier"}));
  EXPECT_EQ(w.List().At(2).record, 1);  // second rank (field 2) is empty for both: index order
  EXPECT_EQ(host_.listTitle, "Alle Datensätze");
  EXPECT_EQ(host_.totalCount, 4);
  EXPECT_EQ(host_.waitDepth, 0);
  // Second rank field 10: "Abt" before "Zeh".
  w.Settings().secondRank = 10;
  w.ShowAll();
  EXPECT_EQ(w.List().At(2).record, 3);
  EXPECT_EQ(w.List().At(3).record, 1);
  EXPECT_TRUE(hookCodes_.empty());
}

// A row keeps what its record held when the row was added: a later write to the record (here
// as another window or the record form would make it) shows only after the next fill.
TEST_F(CardFileList, RowsKeepTheTextsOfFillTime) {
  auto& w = Open({{"Adler", "Alt"}, {"Zorn", "Zeh", false, true}});
  w.ShowAll();
  ASSERT_EQ(w.List().Count(), 2);
  w.Session().Card().Select();
  for (int32_t r : {1, 2}) {
    engine::GO(r);
    CardImage.Feld1 = "Neu";
    CardImage.Feld10 = "Anders";
    CardImage.Markieren = !CardImage.Markieren;
    engine::Replace();
  }
  for (int row = 0; row < 2; ++row) {
    const cardfile::ListRow r = w.List().At(row);
    EXPECT_EQ(r.fields[0], row == 0 ? "Adler" : "Zorn");
    EXPECT_EQ(r.fields[9], row == 0 ? "Alt" : "Zeh");
    EXPECT_EQ(r.marked, row == 1);
    EXPECT_EQ(r.record, row + 1);
  }
  w.ShowAll();
  EXPECT_EQ(Firms(), (std::vector<std::string>{"Neu", "Neu"}));
  EXPECT_TRUE(w.List().At(0).marked);
  EXPECT_TRUE(hookCodes_.empty());
}

TEST_F(CardFileList, ShowAllOnOnlyDeletedRecordsIsEmptyAndShowDeletedListsThem) {
  auto& w = Open({{"A", "", true}, {"B", "", true}});
  w.ShowAll();
  EXPECT_EQ(w.List().Count(), 0);
  EXPECT_FALSE(w.DeletedView());
  w.ShowDeleted();
  EXPECT_EQ(Firms(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(host_.listTitle, "Gelöschte Datensätze");
  EXPECT_TRUE(w.LeaveDeletedView());  // answered, then reset
  EXPECT_FALSE(w.DeletedView());
  w.Session().Card().Select();
  EXPECT_EQ(engine::CurrentOrder(), 2);  // the order is back
}

TEST_F(CardFileList, IndexSearchFoldsTheTextAndSoftSeeks) {
  auto& w = Open({{"M\xFC" "ller", ""}, {"Mueller", ""}, {"Muhr", ""}, {"M\xFC" "hle", "", true},
                  {"Maier", ""}, {"Zorn", ""}, {"QQQQQQQQQQQQQQQQQQQQQQQQQQQQQQ", ""}});
  w.IndexSearch("mü");
  EXPECT_EQ(w.QuickSearchKey(), "MUE");
  EXPECT_EQ(Firms(), (std::vector<std::string>{"Mueller", "M\xFC" "ller"}));
  EXPECT_EQ(host_.listTitle, "Indexsuche");
  EXPECT_EQ(host_.searchText, "mü");
  // A key between existing keys finds nothing; an empty key empties the list.
  w.IndexSearch("Mx");
  EXPECT_EQ(w.List().Count(), 0);
  w.IndexSearch("Z");
  EXPECT_EQ(Firms(), std::vector<std::string>{"Zorn"});
  w.IndexSearch("");
  EXPECT_EQ(w.List().Count(), 0);
  w.IndexSearch("zz");  // past the last key
  EXPECT_EQ(w.List().Count(), 0);
  // The whole width of the index field matches; one letter more than it holds matches nothing.
  w.IndexSearch(std::string(30, 'q'));
  EXPECT_EQ(w.List().Count(), 1);
  w.IndexSearch(std::string(31, 'q'));
  EXPECT_EQ(w.List().Count(), 0);
  EXPECT_TRUE(hookCodes_.empty());
}

TEST_F(CardFileList, LetterSearchAppendsAndRemoves) {
  auto& w = Open({{"MB Bau", ""}, {"Mbeki", ""}, {"Meier", ""}});
  w.AddSearchLetter('M');
  EXPECT_EQ(w.List().Count(), 3);
  w.AddSearchLetter('B');
  EXPECT_EQ(w.QuickSearchKey(), "MB");
  EXPECT_EQ(host_.searchText, "MB");
  EXPECT_EQ(Firms(), (std::vector<std::string>{"MB Bau", "Mbeki"}));
  w.RemoveSearchLetter();  // remove the last letter
  EXPECT_EQ(w.QuickSearchKey(), "M");
  EXPECT_EQ(w.List().Count(), 3);
  w.RemoveSearchLetter();
  w.RemoveSearchLetter();  // nothing left to remove
  EXPECT_EQ(w.QuickSearchKey(), "");
  EXPECT_EQ(w.List().Count(), 0);
}

// Both long fills run under the wait cursor, look for keys before every record and stop at
// the first key press, keeping the rows found so far.
TEST_F(CardFileList, AKeyPressStopsALongFill) {
  auto& w = Open({{"Ast", ""}, {"Asta", ""}, {"Zorn", ""}, {"Astor", ""}, {"Asti", ""}});
  struct Case {
    const char* name;
    std::function<void()> fill;
    int all;
  } cases[] = {{"show all", [&] { w.ShowAll(); }, 5}, {"index search", [&] { w.IndexSearch("as"); }, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_.keyAfter = -1;
    host_.keyLooks = 0;
    c.fill();
    EXPECT_EQ(w.List().Count(), c.all);
    EXPECT_GE(host_.keyLooks, c.all);
    EXPECT_EQ(host_.waitDepthAtKeyLook, 1);
    host_.keyAfter = 2;
    c.fill();
    EXPECT_EQ(w.List().Count(), std::min(c.all, 2));
    EXPECT_EQ(host_.waitDepth, 0);
  }
}

TEST_F(CardFileList, DeletingThreeRowsAsksOnceAndUndeleteBringsThemBack) {
  auto& w = Open({{"A", ""}, {"B", ""}, {"C", ""}, {"D", ""}});
  w.ShowAll();
  // Nothing selected: no question.
  w.DeleteSelected();
  EXPECT_EQ(host_.deleteQuestions(), 0);
  for (int row : {0, 2, 3}) w.List().SetSelected(row, true);
  w.SelectionChanged();
  EXPECT_TRUE(host_.copyTool);
  EXPECT_TRUE(host_.deleteTool);
  host_.prompts.queue(false);
  w.DeleteSelected();
  EXPECT_EQ(w.List().Count(), 4);
  host_.prompts.queue(true);
  w.DeleteSelected();
  EXPECT_EQ(host_.deleteQuestions(), 2);
  EXPECT_EQ(Firms(), std::vector<std::string>{"B"});
  for (int32_t r : {1, 3, 4}) EXPECT_TRUE(DeletedOnDisk(r)) << r;
  EXPECT_FALSE(DeletedOnDisk(2));
  EXPECT_FALSE(host_.deleteTool);
  EXPECT_EQ(host_.totalCount, 1);

  w.ShowDeleted();
  EXPECT_EQ(w.List().Count(), 3);
  w.SelectAll(true);
  // Among the deleted records copy and delete stay gray, as their menu items; a delete that
  // arrives anyway changes nothing.
  EXPECT_FALSE(host_.copyTool || host_.deleteTool);
  w.DeleteSelected();
  EXPECT_EQ(host_.deleteQuestions(), 2);
  EXPECT_EQ(w.List().Count(), 3);
  w.UndeleteSelected();
  EXPECT_EQ(w.List().Count(), 0);
  for (int32_t r : {1, 3, 4}) EXPECT_FALSE(DeletedOnDisk(r)) << r;
  w.ShowAll();
  EXPECT_EQ(w.List().Count(), 4);
  EXPECT_TRUE(hookCodes_.empty());
}

TEST_F(CardFileList, DeletingKeepsTheMemoAndTheFolderEntriesFollow) {
  auto& w = Open({{"A", ""}, {"B", ""}});
  w.Session().Card().Select();
  engine::GO(1);
  CardImage.Memo = 7;
  engine::Replace();
  w.Session().Folder().Select();
  for (int32_t owner : {1, 2, 1}) {
    engine::ClearRecord();
    cardfile::FolderImage.Besitzer = owner;
    cardfile::FolderImage.Ordner = " 2";
    cardfile::FolderImage.Name = "brief.txt";
    engine::Append();
  }
  w.ShowAll();
  w.List().SetSelected(0, true);
  host_.prompts.queue(true);
  w.DeleteSelected();
  w.Session().Card().Select();
  engine::GO(1);
  EXPECT_TRUE(CardImage.deleted);
  EXPECT_EQ(CardImage.Memo, 7);
  w.Session().Folder().Select();
  std::vector<bool> deleted;
  for (int32_t r = 1; r <= 3; ++r) {
    engine::GO(r);
    deleted.push_back(cardfile::FolderImage.deleted);
  }
  EXPECT_EQ(deleted, (std::vector<bool>{true, false, true}));
}

TEST_F(CardFileList, MarkingWithNoSelectionMarksTheCaretRow) {
  auto& w = Open({{"A", ""}, {"B", ""}, {"C", "", false, true}});
  w.ShowAll();
  w.List().SetCaret(1);
  w.MarkSelected(true);
  EXPECT_TRUE(w.List().At(1).marked);
  EXPECT_FALSE(w.List().At(0).marked);
  w.Session().Card().Select();
  engine::GO(2);
  EXPECT_TRUE(CardImage.Markieren);
  // With a selection, the selected rows are affected, not the caret.
  w.List().SetSelected(1, true);
  w.List().SetSelected(2, true);
  w.List().SetCaret(0);
  w.MarkSelected(false);
  for (int row = 0; row < 3; ++row) EXPECT_FALSE(w.List().At(row).marked) << row;
  w.Session().Card().Select();
  engine::GO(3);
  EXPECT_FALSE(CardImage.Markieren);
}

TEST_F(CardFileList, ColumnEdgeStaysSixPixelsRightOfThePreviousColumn) {
  auto& w = Open({});
  w.SetWindowWidth(720);
  auto& s = w.Settings();  // 18 columns of 40 pixels
  ASSERT_EQ(s.columnX[2], 80);
  EXPECT_EQ(w.ColumnMoved(3, -100), -34);  // column 3's edge to 40 + 6
  EXPECT_EQ(s.columnX[2], 46);
  EXPECT_EQ(s.columnWidth[1], 6);
  EXPECT_EQ(s.columnX[17], 680 - 34);
  EXPECT_EQ(s.columnWidth[17], 720 - (680 - 34));  // the last column reaches the right edge
  EXPECT_EQ(w.ColumnMoved(3, 10), 10);
  EXPECT_EQ(s.columnWidth[1], 16);
  EXPECT_EQ(w.ColumnMoved(1, 10), 0);  // column 1's left edge is fixed
  EXPECT_EQ(s.columnX[0], 0);
  // The settings file keeps the new layout.
  w.CanClose();
  cardfile::CardFileSettings back;
  ASSERT_TRUE(cardfile::ReadSettings(dir_.file("liste.dcf"), 720, back));
  EXPECT_EQ(back.columnX[2], 56);
  EXPECT_EQ(back.columnWidth[1], 16);
}

TEST_F(CardFileList, SelectAllAndNoneFollowTheToolButtons) {
  auto& w = Open({{"A", ""}, {"B", ""}});
  w.ShowAll();
  w.SelectAll(true);
  EXPECT_EQ(w.List().SelectedCount(), 2);
  EXPECT_TRUE(host_.copyTool && host_.deleteTool);
  EXPECT_EQ(host_.selectedCount, 2);
  w.SelectAll(false);
  EXPECT_EQ(w.List().SelectedCount(), 0);
  EXPECT_FALSE(host_.copyTool || host_.deleteTool);
}

TEST_F(CardFileList, QueriesAnswerFromTheWindow) {
  auto& w = Open({{"A", ""}});
  auto parts = w.FileName();
  EXPECT_EQ(parts.directory, dir_.path());
  EXPECT_EQ(parts.name, "liste");
  EXPECT_EQ(parts.extension, ".dbf");
  EXPECT_EQ(w.FieldNameList().substr(0, 26), "Firma 1;Firma 2;Abteilung;");
  std::string names = w.FieldNameList();
  EXPECT_EQ(std::count(names.begin(), names.end(), ';'), 17);
  EXPECT_EQ(names.substr(names.size() - 11), ";Geb. Datum");
  w.ShowAll();
  int fetched = 0;
  w.onFetchRecord = [&] { fetched = engine::RecNo(); };
  EXPECT_TRUE(w.FetchRowForPrint(0));
  EXPECT_EQ(fetched, w.List().At(0).record);  // the print data come from the row's record
  EXPECT_FALSE(w.FetchRowForPrint(1));
  int edited = -1;
  w.Forms().runForm = [&](cardfile::FormState& form) {
    edited = form.row;
    return false;
  };
  w.EditRecord();
  EXPECT_EQ(edited, 0);
}

TEST_F(CardFileList, PackMemosShowsItsNotice) {
  auto& w = Open({{"A", ""}});
  w.PackMemos();
  EXPECT_EQ(host_.notices().back(), cardfile::Text(2030));
  EXPECT_EQ(host_.openMessageWindows(), 0);
  EXPECT_TRUE(hookCodes_.empty());
}

// An index that cannot be built (here a folder stands where the file would go) leaves the
// quick search without an index: it says so once instead of finding nothing without a word.
TEST_F(CardFileList, QuickSearchWithoutItsIndexSaysSoOnce) {
  {
    auto& w = Open({{"Anton", ""}});
    w.CanClose();
    w.Destroy();
    w_.reset();
  }
  std::filesystem::remove(dir_.file("liste.i1"));
  std::filesystem::create_directory(dir_.file("liste.i1"));
  w_ = std::make_unique<CardFileController>(host_);
  ASSERT_TRUE(w_->Open(dir_.file("liste.dbf"), false));
  host_.prompts.forget();
  w_->IndexSearch("a");
  w_->IndexSearch("an");
  EXPECT_EQ(w_->List().Count(), 0);
  ASSERT_EQ(host_.boxes().size(), 1u);
  EXPECT_NE(host_.boxes()[0].find("Schnellsuche findet nichts"), std::string::npos);
  EXPECT_NE(host_.boxes()[0].find(dir_.file("liste.i1")), std::string::npos);
  EXPECT_FALSE(hookCodes_.empty());  // the failed build went through the error hook
}

}  // namespace
