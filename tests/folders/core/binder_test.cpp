/*
 * Drives a Binder without a window, on a real folder table in a temporary card file, with a
 * scripted host and scripted answers to prompts. A typical test files documents through table_,
 * builds the Binder from a BinderSetup, gives it commands and then compares its items, selection,
 * note and buttons with the table and the recorded prompts. Documents are filed before the Binder
 * is built, because the tests expect them to be there as soon as it opens. An answer has to be
 * queued before the command that asks for it. Two small tests at the end check the click rule of
 * the spines and the scrolling pace.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "folder_fixture.h"
#include "folders/core/binder.h"

namespace {

using folders::Binder;
using folders::BinderSetup;
using folders::Page;

class BinderTest : public FolderTest {
 protected:
  // An empty directory is a valid setup: the file chooser then starts in the current directory
  // instead of refusing.
  BinderSetup Setup(int folder, int32_t owner, const std::string& directory = "") {
    BinderSetup s;
    s.folder = folder;
    s.owner = owner;
    s.definition = {"Briefe", "", "*.odt", directory};
    return s;
  }
  // Asks for buttons 1 to 6, so a button stands in the result at its number minus one. The
  // expected lists in the tests rely on that order.
  std::vector<bool> Buttons(const Binder& b) {
    std::vector<bool> out;
    for (int i = 1; i <= 6; ++i) out.push_back(b.ButtonEnabled(i));
    return out;
  }
};

TEST_F(BinderTest, OpensOnTheFirstDocumentWithItsNote) {
  table_->AddDocument(1, 4, "/tmp/erstes.odt");
  table_->AddDocument(1, 4, "/tmp/zweites.odt");
  auto items = table_->ListDocuments(1, 4, false, false);
  // The note goes into the table before the Binder exists, so the text seen below can only have
  // been read on opening.
  table_->WriteMemo(items[0], "Erste Notiz");
  Binder b(*table_, host_, Setup(1, 4));
  ASSERT_EQ(b.Items().size(), 2u);
  EXPECT_EQ(b.Selected(), 0);
  EXPECT_EQ(b.MemoText(), "Erste Notiz");
  EXPECT_EQ(b.CurrentPage(), Page::kMemo);
  EXPECT_EQ(Buttons(b), (std::vector<bool>{true, true, true, true, true, true}));
  b.Select(1);
  EXPECT_EQ(b.MemoText(), "");
  b.MemoEdited("Zweite Notiz");
  // Going to the other document and back makes the binder show the note of item 1 again, which
  // proves the edit was kept with its document and not just on the page.
  b.Select(0);
  b.Select(1);
  EXPECT_EQ(b.MemoText(), "Zweite Notiz");
}

TEST_F(BinderTest, AnEmptyFolderOffersOnlyInsertAndThePageSwitch) {
  Binder b(*table_, host_, Setup(2, 4));
  EXPECT_EQ(b.Selected(), -1);
  // The two true values are buttons 2 and 5, which are inserting and switching the page. Neither
  // needs a document.
  EXPECT_EQ(Buttons(b), (std::vector<bool>{false, true, false, false, true, false}));
  // The commands on a document do nothing without one.
  b.TakeOut();
  b.DeleteFile();
  // DeleteFile would normally ask first. No prompt at all means it stops before the question when
  // nothing is selected.
  EXPECT_TRUE(prompts_.asked().empty());
}

TEST_F(BinderTest, AFolderOfEveryCardListsAllAndOffersNoInsert) {
  table_->AddDocument(2, 4, "/tmp/vier.odt");
  table_->AddDocument(2, 9, "/tmp/neun.odt");
  table_->AddDocument(1, 9, "/tmp/anderer-ordner.odt");
  // A folder number ten above the plain one means that folder across the cards: 12 is folder 2,
  // and Folder() gives back the 2. Documents of owners 4 and 9 both appear, while the one in
  // folder 1 does not.
  Binder b(*table_, host_, Setup(12, 0));
  EXPECT_TRUE(b.OpenFolderMode());
  EXPECT_EQ(b.Folder(), 2);
  EXPECT_EQ(b.Items().size(), 2u);
  EXPECT_FALSE(b.ButtonEnabled(folders::kInsertButton));
  // An answer lies ready, so a chooser opened by mistake would return a path and Insert would go
  // on.
  prompts_.queue(std::string("/tmp/x.odt"));
  EXPECT_FALSE(b.Insert());
  EXPECT_TRUE(AskedOf(Kind::kChooseFile).empty());
  // A plain request to enable Insert is ignored in this mode. With the third argument true, as
  // below, it gets through.
  b.EnableButton(folders::kInsertButton, true);
  EXPECT_FALSE(b.ButtonEnabled(folders::kInsertButton));
  b.EnableButton(folders::kInsertButton, true, true);
  EXPECT_TRUE(b.ButtonEnabled(folders::kInsertButton));
}

TEST_F(BinderTest, InsertFilesTheChosenDocumentAndSelectsIt) {
  table_->AddDocument(1, 4, "/tmp/alt.odt");
  std::filesystem::create_directory(dir_.file("Briefe"));
  // The directory is given with a closing slash, but the chooser is expected to receive it without
  // one.
  Binder b(*table_, host_, Setup(1, 4, dir_.file("Briefe") + "/"));
  std::string chosen = MakeFile("Briefe/Angebot März.odt");
  prompts_.queue(chosen);
  ASSERT_TRUE(b.Insert());
  auto choosers = AskedOf(Kind::kChooseFile);
  ASSERT_EQ(choosers.size(), 1u);
  EXPECT_EQ(choosers[0].text, "Neues Dokument");
  EXPECT_EQ(choosers[0].filters, (std::vector<std::string>{"Dokumente (*.odt)", "Alle Dateien (*)"}));
  EXPECT_EQ(choosers[0].caption, dir_.file("Briefe"));  // the directory
  ASSERT_EQ(b.Items().size(), 2u);
  EXPECT_EQ(b.Selected(), 1);
  // The umlaut in the name matters here: the item holds the path in its stored form, and
  // FileSystemPath has to turn it back into exactly the path that was chosen.
  EXPECT_EQ(folders::FileSystemPath(*b.SelectedItem()), chosen);
  EXPECT_EQ(table_->ListDocuments(1, 4, false, false).size(), 2u);
  // Cancelled: nothing changes.
  EXPECT_FALSE(b.Insert());
  EXPECT_EQ(b.Items().size(), 2u);
}

TEST_F(BinderTest, InsertStopsWhereTheDocumentCannotBeFiled) {
  // A folder whose directory is gone or closed says so and offers no chooser.
  std::string closed = dir_.file("zu");
  std::filesystem::create_directory(closed);
  // Read permission without execute permission lets the directory exist but not be entered, which
  // separates "nicht geöffnet" from "gibt es nicht".
  std::filesystem::permissions(closed, std::filesystem::perms::owner_read);
  const bool closedHolds = ::access(closed.c_str(), X_OK) != 0;  // root enters every directory
  for (const auto& [directory, expected] :
       {std::pair{dir_.file("gibt-es-nicht"), std::string("gibt es nicht")}, std::pair{closed, std::string("nicht geöffnet")}}) {
    if (directory == closed && !closedHolds) continue;
    // Clears what the previous round recorded, since the check below expects exactly one message
    // per directory.
    prompts_.forget();
    Binder b(*table_, host_, Setup(1, 4, directory));
    EXPECT_FALSE(b.Insert()) << directory;
    EXPECT_TRUE(AskedOf(Kind::kChooseFile).empty()) << directory;
    std::vector<std::string> informed = Informed();
    ASSERT_EQ(informed.size(), 1u) << directory;
    EXPECT_NE(informed[0].find(expected), std::string::npos) << informed[0];
    EXPECT_NE(informed[0].find(directory), std::string::npos) << informed[0];
  }
  std::filesystem::permissions(closed, std::filesystem::perms::owner_all);
  prompts_.forget();

  Binder b(*table_, host_, Setup(1, 4));
  // An empty optional stands for a chooser that was cancelled. Insert returns false and shows no
  // message.
  prompts_.queue(std::nullopt);
  EXPECT_FALSE(b.Insert());
  ASSERT_EQ(AskedOf(Kind::kChooseFile).size(), 1u);
  EXPECT_EQ(AskedOf(Kind::kChooseFile)[0].caption, dir_.path());  // the current directory
  // 5 characters of directory, 80 letters and 4 of extension make 89, over the limit of 80.
  // AddDocument itself would cut such a path, so Insert has to refuse it beforehand.
  std::string longPath = "/tmp/" + std::string(80, 'l') + ".odt";
  prompts_.queue(longPath);
  // This path is short enough, but its characters do not exist in Windows-1252, so it is refused
  // for the second reason.
  prompts_.queue(std::string("/tmp/文件.odt"));
  EXPECT_FALSE(b.Insert());
  EXPECT_FALSE(b.Insert());
  std::vector<std::string> informed = Informed();
  ASSERT_EQ(informed.size(), 2u);
  EXPECT_NE(informed[0].find("länger als 80 Zeichen"), std::string::npos);
  EXPECT_NE(informed[1].find("nicht speichern"), std::string::npos);
  EXPECT_TRUE(b.Items().empty());
  // With the last argument true the listing also takes in deleted entries, so nothing may have
  // been filed even in passing.
  EXPECT_TRUE(table_->ListDocuments(1, 4, false, true).empty());
}

TEST_F(BinderTest, WithoutAFolderTableInsertSaysSo) {
  cardfile::CardFileHandle closed;  // a card file whose folder table could not be opened
  folders::FolderTable none(closed);
  Binder b(none, host_, Setup(1, 4));
  EXPECT_TRUE(b.Items().empty());
  // The file really exists, which leaves the closed table as the reason for the refusal. The
  // message has to come before any chooser.
  prompts_.queue(MakeFile("a.txt"));
  EXPECT_FALSE(b.Insert());
  EXPECT_TRUE(AskedOf(Kind::kChooseFile).empty());
  std::vector<std::string> informed = Informed();
  ASSERT_EQ(informed.size(), 1u);
  EXPECT_NE(informed[0].find("Ordnertabelle"), std::string::npos);
}

TEST_F(BinderTest, TakeOutAndDeleteLeaveNoSelection) {
  std::string keep = MakeFile("bleibt.txt");
  std::string gone = MakeFile("geht.txt");
  table_->AddDocument(3, 4, keep);
  table_->AddDocument(3, 4, gone);
  auto items = table_->ListDocuments(3, 4, false, false);
  table_->WriteMemo(items[0], "Notiz");
  Binder b(*table_, host_, Setup(3, 4));
  // Acts on item 0, which opening had selected. One document is left afterwards, yet the selection
  // is -1 and the note is cleared rather than moving on to the neighbour.
  b.TakeOut();
  EXPECT_EQ(b.Items().size(), 1u);
  EXPECT_EQ(b.Selected(), -1);
  EXPECT_EQ(b.MemoText(), "");
  EXPECT_FALSE(b.ButtonEnabled(folders::kTakeOutButton));
  EXPECT_TRUE(std::filesystem::exists(keep));
  // Without a new selection DeleteFile would do nothing, because TakeOut left none.
  b.Select(0);
  // Answer 1 is the button "Löschen" of the question.
  prompts_.queue(1);
  b.DeleteFile();
  EXPECT_TRUE(b.Items().empty());
  EXPECT_FALSE(std::filesystem::exists(gone));
  EXPECT_TRUE(table_->ListDocuments(3, 4, false, false).empty());
}

TEST_F(BinderTest, MemoBringsTheMemoPageForward) {
  Binder b(*table_, host_, Setup(1, 4));
  b.ToggleMemoInfo();
  EXPECT_EQ(b.CurrentPage(), Page::kInfo);
  b.Memo();
  EXPECT_EQ(b.CurrentPage(), Page::kMemo);
  // Memo is no switch: called on the memo page it stays there, whereas ToggleMemoInfo would leave
  // it.
  b.Memo();
  EXPECT_EQ(b.CurrentPage(), Page::kMemo);
  b.ToggleMemoInfo();
  b.ToggleMemoInfo();
  EXPECT_EQ(b.CurrentPage(), Page::kMemo);
}

TEST_F(BinderTest, InfoPageFactsOfTheSelectedDocument) {
  std::string here = MakeFile("da.txt", "12345");
  table_->AddDocument(1, 4, here);
  // This file is never created. The entry can still be listed and selected, and just its facts
  // report it as not found.
  table_->AddDocument(1, 4, dir_.file("fort.txt"));
  Binder b(*table_, host_, Setup(1, 4));
  EXPECT_TRUE(b.SelectedFileFacts().found);
  EXPECT_EQ(b.SelectedFileFacts().size, "5");
  b.Select(1);
  EXPECT_FALSE(b.SelectedFileFacts().found);
}

// Spines stand 40 pixels apart but are 56 wide, so the right part of one lies under the next. On
// spine 1, x = 40 still counts as folder 1 and x = 41 as folder 2. Spine 4 has no neighbour to its
// right, so x = 50 stays with folder 4.
TEST(Spines, AClickOnTheCoveredPartBelongsToTheNextSpine) {
  struct Case {
    int index, x, folder;
  } cases[] = {{2, 50, 3}, {4, 50, 4}, {1, 40, 1}, {1, 41, 2}, {3, 55, 4}, {2, 0, 2}};
  for (Case c : cases) EXPECT_EQ(folders::SpineForClick(c.index, c.x), c.folder) << c.index << " at " << c.x;
}

// The constants are intervals in milliseconds, so the slower direction has the larger number.
TEST(Scrolling, HoldingDownScrollsTwiceAsFastAsUp) { EXPECT_EQ(folders::kScrollUpMs, 2 * folders::kScrollDownMs); }

}  // namespace
