// A card file with cards and filed documents in a temporary directory.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cardfile/core/controller.h"
#include "cardfile/core/schema.h"
#include "engine/errors.h"
#include "engine/work_area.h"
#include "folders/core/folder_table.h"
#include "platform/prompt_service.h"
#include "scripted_folder_host.h"
#include "scripted_host.h"
#include "engine_test.h"

class FolderTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::InstallErrorHook([this] { hookCodes_.push_back(engine::DbErrorCode); });
    cardFile_ = std::make_unique<cardfile::CardFileController>(cardHost_);
    ASSERT_TRUE(cardFile_->Open(dir_.file("kartei.dbf"), true));
    table_ = std::make_unique<folders::FolderTable>(cardFile_->Session().Folder());
    prompts_.forget();  // what opening the card file showed is not the folders' business
  }
  void TearDown() override {
    table_.reset();
    cardFile_->Destroy();
    cardFile_.reset();
    EngineTest::TearDown();
  }
  // Appends blank cards up to the given record number.
  void AddCards(int32_t count) {
    cardFile_->Session().Card().Select();
    for (int32_t i = 0; i < count; ++i) {
      engine::ClearRecord();
      cardfile::CardImage.Feld1 = "Karte " + std::to_string(engine::RecCount() + 1);
      engine::Append();
    }
  }
  // The record's fields as the table holds them.
  cardfile::FolderRecord Entry(int32_t record) {
    cardFile_->Session().Folder().Select();
    engine::GO(record);
    return cardfile::FolderImage;
  }
  std::string MakeFile(const std::string& name, const std::string& bytes = "Inhalt") {
    WriteFileBytes(dir_.file(name), bytes);
    return dir_.file(name);
  }

  using Asked = platform::ScriptedPromptService::Asked;
  using Kind = platform::ScriptedPromptService::Kind;
  // The boxes with OK only, as "caption: text", in the order shown.
  std::vector<std::string> Informed() const {
    std::vector<std::string> texts;
    for (const Asked& a : prompts_.asked())
      if (a.kind == Kind::kMessageBox && a.boxButtons == platform::BoxButtons::kOk)
        texts.push_back(a.caption + ": " + a.text);
    return texts;
  }
  std::vector<Asked> AskedOf(Kind kind) const {
    std::vector<Asked> of;
    for (const Asked& a : prompts_.asked())
      if (a.kind == kind) of.push_back(a);
    return of;
  }

  ScriptedHost cardHost_;  // installs the one scripted prompt service for the test
  platform::ScriptedPromptService& prompts_ = cardHost_.prompts;
  ScriptedFolderHost host_;
  std::unique_ptr<cardfile::CardFileController> cardFile_;
  std::unique_ptr<folders::FolderTable> table_;
  std::vector<int> hookCodes_;
};
