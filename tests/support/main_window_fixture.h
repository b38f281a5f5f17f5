// The real main window with its card-file windows, over a temporary Windows directory and a
// scripted prompt service, for tests that drive the program through its frame.
#pragma once

#include <cstdlib>
#include <memory>

#include "cardfile/ui/wiring.h"
#include "platform/prompt_service.h"
#include "shell/widgets/main_window.h"
#include "engine_test.h"

class FrameFixture : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    setenv("KORVEN_WINDIR", dir_.path().c_str(), 1);
    platform::SetPromptService(&prompts_);
    main_ = std::make_unique<shell::MainWindow>(dir_.path());
    cardfile::ui::WireCardFileWindows(*main_);
    wireMore(*main_);
    main_->resize(1000, 700);
    main_->show();
  }
  void TearDown() override {
    main_.reset();
    platform::SetPromptService(nullptr);
    unsetenv("KORVEN_WINDIR");
    EngineTest::TearDown();
  }
  // What a test adds to the frame beside the card-file windows (the telephone, …).
  virtual void wireMore(shell::MainWindow&) {}

  platform::ScriptedPromptService prompts_;
  std::unique_ptr<shell::MainWindow> main_;
};
