// A card table cut short while a fill reads it: the file-error prompt comes once per fill, and
// the list shows every card that could be read, each once, never a copy of another card.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include "cardfile/core/controller.h"
#include "cardfile/core/schema.h"
#include "engine/dbf_table.h"
#include "engine/errors.h"
#include "base/os.h"
#include "engine/work_area.h"
#include "scripted_host.h"
#include "shell/core/error_log.h"
#include "platform/prompt_service.h"
#include "engine_test.h"

namespace {

using cardfile::CardFileController;
using cardfile::CardImage;

constexpr int kCards = 40;
constexpr int kKept = 25;  // records left whole by the cut

// Card r's firm: "Firma" and a number that walks the records in another order than theirs, so
// that the cut-off records lie scattered through the index order: 1, 24, 7, 30, 13, …
std::string FirmOf(int record) { return "Firma " + std::to_string(100 + (record - 1) * 7 % kCards); }

class TruncatedFill : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    platform::SetPromptService(&prompts_);
    shell::InstallFileErrorHook({});
    // Every read goes to the file, as it does once the file is bigger than the read cache.
    base::os::SetCacheBudget(0);
    w_ = std::make_unique<CardFileController>(host_);
    path_ = dir_.file("kurz.dbf");
    ASSERT_TRUE(w_->Open(path_, true));
    w_->Session().Card().Select();
    for (int r = 1; r <= kCards; ++r) {
      engine::ClearRecord();
      CardImage.Feld1 = FirmOf(r);
      engine::Append();
    }
    engine::FlushDbf();
    const engine::DbfTable& table = engine::CurrentWorkArea()->table;
    cutAt_ = table.headerLength + off_t{kKept} * table.recordLength;
  }
  void TearDown() override {
    w_->Destroy();
    w_.reset();
    base::os::SetCacheBudget(64u * 1024 * 1024);
    engine::InstallErrorHook(nullptr);
    platform::SetPromptService(nullptr);
    EngineTest::TearDown();
  }
  // Cuts the table after kKept records once the fill has looked for keys this often.
  void CutDuringFill(int atLook) {
    host_.onKeyLook = [this, atLook](int look) {
      if (look == atLook) {
        ASSERT_EQ(::truncate(path_.c_str(), cutAt_), 0);
      }
    };
  }
  int FileErrorQuestions() const {
    return static_cast<int>(std::count_if(prompts_.asked().begin(), prompts_.asked().end(), [](const auto& a) {
      return a.kind == platform::ScriptedPromptService::Kind::kMessageBox && a.caption == shell::kFileErrorCaption;
    }));
  }
  // Each listed record once, each row showing its own card.
  std::set<int32_t> ListedRecords() {
    std::set<int32_t> records;
    for (int i = 0; i < w_->List().Count(); ++i) {
      const cardfile::ListRow row = w_->List().At(i);
      EXPECT_TRUE(records.insert(row.record).second) << "record " << row.record << " listed twice";
      EXPECT_EQ(row.fields[0], FirmOf(row.record)) << "row " << i;
    }
    return records;
  }

  ScriptedHost host_;
  platform::ScriptedPromptService prompts_;
  std::unique_ptr<CardFileController> w_;
  std::string path_;
  off_t cutAt_ = 0;
};

// Cut while open, before the fills.
TEST_F(TruncatedFill, AsksOncePerFillAndListsEveryReadableCardOnce) {
  ASSERT_EQ(::truncate(path_.c_str(), cutAt_), 0);
  std::set<int32_t> whole;
  for (int r = 1; r <= kKept; ++r) whole.insert(r);
  struct Case {
    const char* name;
    std::function<void()> fill;
  } cases[] = {{"show all", [&] { w_->ShowAll(); }},
               {"index search", [&] { w_->IndexSearch("firma"); }}};
  int questions = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prompts_.queue(platform::kIdOk);  // "Programm weiterführen"
    c.fill();
    EXPECT_EQ(FileErrorQuestions(), ++questions);
    EXPECT_EQ(ListedRecords(), whole);
    EXPECT_EQ(host_.totalCount, kKept);
  }
  EXPECT_NE(prompts_.asked().back().text.find("[GetDbfRecord]"), std::string::npos);
  EXPECT_NE(ReadFileBytes(dir_.file("Error.txt")).find("kurz.dbf"), std::string::npos);
}

// The cut comes while the fill runs: a card read before it stays listed as it was read.
TEST_F(TruncatedFill, CutWhileTheFillRuns) {
  CutDuringFill(4);  // records 1, 24, 7 and 30 have been read by then
  prompts_.queue(platform::kIdOk);
  w_->ShowAll();
  EXPECT_EQ(FileErrorQuestions(), 1);
  std::set<int32_t> expected{30};
  for (int r = 1; r <= kKept; ++r) expected.insert(r);
  EXPECT_EQ(ListedRecords(), expected);
}

}  // namespace
