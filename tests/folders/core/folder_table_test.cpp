#include <gtest/gtest.h>

#include <filesystem>

#include "base/charset.h"
#include "engine/memo_file.h"
#include "folder_fixture.h"
#include "folders/core/documents.h"

namespace {

using folders::DocumentItem;

std::vector<std::string> Names(const std::vector<DocumentItem>& items) {
  std::vector<std::string> out;
  for (const DocumentItem& i : items) out.push_back(i.displayName);
  return out;
}

TEST_F(FolderTest, ListsOneOwnersFolderOrTheFolderOfEveryCard) {
  struct Filed {
    int folder;
    int32_t owner;
    const char* path;
  };
  for (Filed f : {Filed{1, 5, "/a/fuenf.odt"}, Filed{1, 15, "/a/fuenfzehn.odt"}, Filed{2, 5, "/a/zwei.txt"},
                  Filed{1, 5, "/b/noch.pdf"}, Filed{2, 7, "/c/sieben.txt"}, Filed{1, 50, "/a/fuenfzig"}})
    ASSERT_GT(table_->AddDocument(f.folder, f.owner, f.path), 0);
  // Same key for one owner's folder: they stand in the order they were filed.
  EXPECT_EQ(Names(table_->ListDocuments(1, 5, false, false)), (std::vector<std::string>{"fuenf.odt", "noch.pdf"}));
  EXPECT_EQ(Names(table_->ListDocuments(1, 15, false, false)), (std::vector<std::string>{"fuenfzehn.odt"}));
  EXPECT_TRUE(table_->ListDocuments(3, 5, false, false).empty());
  EXPECT_EQ(Names(table_->ListDocuments(2, 0, true, false)), (std::vector<std::string>{"zwei.txt", "sieben.txt"}));
  auto items = table_->ListDocuments(1, 5, false, false);
  EXPECT_EQ(items[1].directory, "/b/");
  EXPECT_EQ(items[1].Path(), "/b/noch.pdf");
  EXPECT_EQ(items[1].record, 4);
  // A taken-out document is listed nowhere, not even among deleted entries of its card.
  table_->RemoveDocument(1);
  EXPECT_EQ(Names(table_->ListDocuments(1, 5, false, true)), (std::vector<std::string>{"noch.pdf"}));
  EXPECT_TRUE(hookCodes_.empty());
}

TEST_F(FolderTest, TakingOutKeepsTheFileAndTheNextDocumentReusesTheRecord) {
  std::string file = MakeFile("brief.txt");
  int32_t first = table_->AddDocument(1, 3, base::Utf8ToCp1252(file));
  int32_t second = table_->AddDocument(1, 3, "/tmp/zweites.txt");
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  DocumentItem item = table_->ListDocuments(1, 3, false, false).front();
  ASSERT_TRUE(table_->WriteMemo(item, "Notiz"));
  table_->RemoveDocument(first);
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(Names(table_->ListDocuments(1, 3, false, false)), (std::vector<std::string>{"zweites.txt"}));
  cardfile::FolderRecord removed = Entry(first);
  EXPECT_TRUE(removed.deleted);
  EXPECT_EQ(removed.Memo, 0);
  // The next document, in another folder of another card, takes the freed record.
  EXPECT_EQ(table_->AddDocument(4, 9, "/tmp/drittes.txt"), first);
  cardfile::FolderRecord reused = Entry(first);
  EXPECT_FALSE(reused.deleted);
  EXPECT_EQ(reused.Besitzer, 9);
  EXPECT_EQ(reused.Ordner.str(), " 4");
  EXPECT_EQ(reused.Name.str().substr(0, 16), "/tmp/drittes.txt");
  EXPECT_EQ(reused.Memo, 0);
  EXPECT_EQ(engine::RecCount(), 2);
  // With nothing left to reuse, a record is appended.
  EXPECT_EQ(table_->AddDocument(4, 9, "/tmp/viertes.txt"), 3);
  EXPECT_TRUE(hookCodes_.empty());
}

TEST_F(FolderTest, APathLongerThanEightyCharactersIsStoredCut) {
  std::string path = "/" + std::string(100, 'x');
  int32_t record = table_->AddDocument(2, 1, path);
  EXPECT_EQ(Entry(record).Name.str(), path.substr(0, 80));
}

TEST_F(FolderTest, NotesAreWrittenReadAndReplaced) {
  int32_t record = table_->AddDocument(1, 1, "/tmp/a.txt");
  DocumentItem item = table_->ListDocuments(1, 1, false, false).front();
  EXPECT_EQ(table_->ReadMemo(item), "");
  std::string note = folders::MemoFromEditText("Angebot vom März\nRückruf erbeten");
  ASSERT_TRUE(table_->WriteMemo(item, note));
  EXPECT_GT(item.memo, 0);
  EXPECT_EQ(Entry(record).Memo, item.memo);
  EXPECT_EQ(folders::EditTextFromMemo(table_->ReadMemo(item)), "Angebot vom März\nRückruf erbeten");
  // A read and a write back leave the text as it was.
  ASSERT_TRUE(table_->WriteMemo(item, table_->ReadMemo(item)));
  EXPECT_EQ(folders::EditTextFromMemo(table_->ReadMemo(item)), "Angebot vom März\nRückruf erbeten");
  // An empty note stores no memo.
  ASSERT_TRUE(table_->WriteMemo(item, ""));
  EXPECT_EQ(Entry(record).Memo, 0);
  EXPECT_EQ(table_->ReadMemo(item), "");
  EXPECT_TRUE(hookCodes_.empty());
}

TEST_F(FolderTest, AFullMemoPageReadsBackWhole) {
  table_->AddDocument(1, 1, "/tmp/a.txt");
  DocumentItem item = table_->ListDocuments(1, 1, false, false).front();
  // 499 stored characters, line breaks counted twice, is what the page takes.
  std::string text;
  while (folders::StoredMemoLength(text + "Zeile mit Text\n") <= folders::kMemoPageChars) text += "Zeile mit Text\n";
  while (folders::StoredMemoLength(text + "x") <= folders::kMemoPageChars) text += "x";
  ASSERT_EQ(folders::StoredMemoLength(text), folders::kMemoPageChars);
  ASSERT_TRUE(table_->WriteMemo(item, folders::MemoFromEditText(text)));
  EXPECT_EQ(folders::EditTextFromMemo(table_->ReadMemo(item)), text);
}

TEST_F(FolderTest, ANoteThatCannotBeReadGivesAnEmptyPage) {
  int32_t record = table_->AddDocument(1, 1, "/tmp/a.txt");
  cardFile_->Session().Folder().Select();
  engine::GO(record);
  cardfile::FolderImage.Memo = 9999;  // far beyond the memo file
  engine::Replace();
  DocumentItem item = table_->ListDocuments(1, 1, false, false).front();
  EXPECT_EQ(table_->ReadMemo(item), "");
  EXPECT_TRUE(hookCodes_.empty());
}

TEST_F(FolderTest, PackingTheMemosKeepsTheDocumentNotes) {
  AddCards(1);
  std::vector<DocumentItem> items;
  for (const char* p : {"/tmp/a.txt", "/tmp/b.txt", "/tmp/c.txt"}) table_->AddDocument(1, 1, p);
  items = table_->ListDocuments(1, 1, false, false);
  for (size_t i = 0; i < items.size(); ++i) {
    // Each note written twice, so the file holds abandoned blocks for the pack to drop.
    ASSERT_TRUE(table_->WriteMemo(items[i], "alt"));
    ASSERT_TRUE(table_->WriteMemo(items[i], "Notiz " + std::to_string(i)));
  }
  table_->RemoveDocument(items[1].record);
  std::string ort = dir_.file("kartei.ort");
  auto before = std::filesystem::file_size(ort);
  cardFile_->PackMemos();
  EXPECT_LT(std::filesystem::file_size(ort), before);
  items = table_->ListDocuments(1, 1, false, false);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(folders::EditTextFromMemo(table_->ReadMemo(items[0])), "Notiz 0");
  EXPECT_EQ(folders::EditTextFromMemo(table_->ReadMemo(items[1])), "Notiz 2");
  EXPECT_TRUE(hookCodes_.empty());
}

// Deleting a card marks its documents deleted, undeleting brings them back; one taken out
// before stays out.
TEST_F(FolderTest, DocumentsFollowTheirCardThroughDeleteAndUndelete) {
  AddCards(2);
  table_->AddDocument(1, 1, "/tmp/a.txt");
  table_->AddDocument(3, 1, "/tmp/b.txt");
  table_->AddDocument(1, 1, "/tmp/raus.txt");
  table_->AddDocument(1, 2, "/tmp/andere.txt");
  table_->RemoveDocument(3);
  cardfile::CardFileController& w = *cardFile_;
  w.ShowAll();
  w.List().SetSelected(0, true);  // "Karte 1"
  prompts_.queue(true);
  w.DeleteSelected();
  EXPECT_TRUE(table_->ListDocuments(1, 1, false, false).empty());
  EXPECT_EQ(Names(table_->ListDocuments(1, 1, false, true)), (std::vector<std::string>{"a.txt"}));
  EXPECT_EQ(Names(table_->ListDocuments(1, 2, false, false)), (std::vector<std::string>{"andere.txt"}));
  // Filing while the card is deleted takes the taken-out entry, then appends: the deleted
  // card's entries stay its own.
  EXPECT_EQ(table_->AddDocument(2, 2, "/tmp/neu.txt"), 3);
  EXPECT_EQ(table_->AddDocument(2, 2, "/tmp/neuer.txt"), 5);
  EXPECT_EQ(Entry(1).Besitzer, 1);
  EXPECT_EQ(Entry(2).Besitzer, 1);
  w.ShowDeleted();
  ASSERT_EQ(w.List().Count(), 1);
  w.List().SetSelected(0, true);
  w.UndeleteSelected();
  EXPECT_EQ(Names(table_->ListDocuments(1, 1, false, false)), (std::vector<std::string>{"a.txt"}));
  EXPECT_EQ(Names(table_->ListDocuments(3, 1, false, false)), (std::vector<std::string>{"b.txt"}));
  EXPECT_EQ(Names(table_->ListDocuments(2, 2, false, false)), (std::vector<std::string>{"neu.txt", "neuer.txt"}));
  // The card's own view of its entries agrees: the taken-out one is no longer its own.
  auto entries = cardFile_->Cards().FolderEntries(1);
  ASSERT_TRUE(entries);
  EXPECT_EQ(entries->size(), 2u);
  EXPECT_TRUE(hookCodes_.empty());
}

}  // namespace
