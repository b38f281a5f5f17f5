// Two card files open at once in one program, as two windows hold them: each window's work
// reads and writes its own files only, although both read through the one record image, and
// closing one leaves the other whole.
#include <gtest/gtest.h>

#include <memory>

#include "cardfile/core/controller.h"
#include "cardfile/core/index_check.h"
#include "cardfile/core/schema.h"
#include "engine/errors.h"
#include "engine/work_area.h"
#include "scripted_host.h"
#include "engine_test.h"

namespace {

using cardfile::CardFileController;
using cardfile::CardImage;

class TwoCardFiles : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::InstallErrorHook([this] { hookCodes_.push_back(engine::DbErrorCode); });
  }
  void TearDown() override {
    for (auto* w : {&a_, &b_})
      if (*w) (*w)->Destroy();
    a_.reset();
    b_.reset();
    EngineTest::TearDown();
  }
  std::unique_ptr<CardFileController> OpenWith(ScriptedHost& host, const std::string& path,
                                               std::initializer_list<const char*> firms) {
    auto w = std::make_unique<CardFileController>(host);
    EXPECT_TRUE(w->Open(path, true));
    w->Session().Card().Select();
    for (const char* firm : firms) {
      engine::ClearRecord();
      CardImage.Feld1 = firm;
      engine::Append();
    }
    w->Session().Folder().Select();
    engine::ClearRecord();
    cardfile::FolderImage.Besitzer = 1;
    cardfile::FolderImage.Ordner = " 1";
    cardfile::FolderImage.Name = "brief.txt";
    engine::Append();
    w->Session().CommitWork();
    return w;
  }
  static std::vector<std::string> Firms(CardFileController& w) {
    std::vector<std::string> out;
    for (int i = 0; i < w.List().Count(); ++i) {
      std::string f(w.List().At(i).fields[0]);
      out.push_back(f.substr(0, f.find_last_not_of(' ') + 1));
    }
    return out;
  }
  struct OnDisk {
    bool deleted, marked, folderDeleted;
  };
  static OnDisk Record(CardFileController& w, int32_t record) {
    w.Session().Card().Select();
    engine::GO(record);
    OnDisk d{CardImage.deleted, CardImage.Markieren, false};
    w.Session().Folder().Select();
    engine::GO(1);
    d.folderDeleted = cardfile::FolderImage.deleted;
    return d;
  }

  // Both windows ask through the one prompt service, which the host made last installs.
  ScriptedHost hostA_, hostB_;
  std::unique_ptr<CardFileController> a_, b_;
  std::vector<int> hookCodes_;
};

TEST_F(TwoCardFiles, EachWindowWorksOnItsOwnFilesAndClosingOneKeepsTheOther) {
  const std::string pathA = dir_.file("a.dbf"), pathB = dir_.file("b.dbf");
  a_ = OpenWith(hostA_, pathA, {"Adler", "Meier", "Zorn"});
  b_ = OpenWith(hostB_, pathB, {"Berg", "Kunz"});
  CardFileController& a = *a_;
  CardFileController& b = *b_;

  a.ShowAll();
  b.ShowAll();
  EXPECT_EQ(Firms(a), (std::vector<std::string>{"Adler", "Meier", "Zorn"}));
  EXPECT_EQ(Firms(b), (std::vector<std::string>{"Berg", "Kunz"}));

  // Work in one window between the steps of the other.
  a.IndexSearch("m");
  b.List().SetSelected(0, true);
  hostB_.prompts.queue(true);
  b.DeleteSelected();
  a.MarkSelected(true);  // the caret row of A's list: Meier
  EXPECT_EQ(Firms(a), (std::vector<std::string>{"Meier"}));
  EXPECT_EQ(Firms(b), (std::vector<std::string>{"Kunz"}));
  EXPECT_EQ(hostB_.deleteQuestions(), 1);  // B's delete asked once; A's mark asks nothing

  ASSERT_TRUE(a.GoToRow(0));
  EXPECT_EQ(engine::RecNo(), 2);
  EXPECT_EQ(CardImage.Feld1.str().substr(0, 5), "Meier");
  ASSERT_TRUE(b.GoToRow(0));
  EXPECT_EQ(CardImage.Feld1.str().substr(0, 4), "Kunz");

  for (int32_t r : {1, 2, 3}) {
    const OnDisk d = Record(a, r);
    EXPECT_FALSE(d.deleted) << r;
    EXPECT_EQ(d.marked, r == 2) << r;
    EXPECT_FALSE(d.folderDeleted);
  }
  EXPECT_TRUE(Record(b, 1).deleted);
  EXPECT_TRUE(Record(b, 1).folderDeleted);
  EXPECT_FALSE(Record(b, 1).marked);
  EXPECT_FALSE(Record(b, 2).deleted);

  // B goes; A goes on with its files and its order.
  b.CanClose();
  b.Destroy();
  b_.reset();
  a.ShowAll();
  EXPECT_EQ(Firms(a), (std::vector<std::string>{"Adler", "Meier", "Zorn"}));
  a.ShowDeleted();
  EXPECT_EQ(a.List().Count(), 0);
  a.CanClose();
  a.Destroy();
  a_.reset();

  std::vector<std::string> checked;
  EXPECT_EQ(cardfile::CheckCardFileIndexes(pathA, &checked), "");
  EXPECT_EQ(cardfile::CheckCardFileIndexes(pathB, &checked), "");
  EXPECT_GE(checked.size(), 8u);
  EXPECT_TRUE(hookCodes_.empty());
}

}  // namespace
