#include "platform/prompt_service.h"

#include <gtest/gtest.h>

#include "shell/core/waits.h"

#include <QCoreApplication>

namespace {

using namespace shell;
using namespace platform;

TEST(ScriptedPrompts, AnswersFromTheQueueAndRecordsTheQuestions) {
  ScriptedPromptService p;
  p.queue(3);
  p.queue(std::string("Neuer Name, viel zu lang"));
  p.queue(true);
  p.queue(std::nullopt);
  EXPECT_EQ(p.ask("Text 2048", "Abbrechen", "", "Überschreiben"), 3);
  std::string result = "alt";
  EXPECT_TRUE(p.enterText("Name:", "alt", 11, &result));
  EXPECT_EQ(result, "Neuer Name");  // at most maxLength − 1 characters
  EXPECT_TRUE(p.confirmDelete());
  EXPECT_FALSE(p.chooseFile(FileChoice{}).has_value());
  EXPECT_FALSE(p.exhausted());
  ASSERT_EQ(p.asked().size(), 4u);
  EXPECT_EQ(p.asked()[0].buttons, (std::vector<std::string>{"Abbrechen", "", "Überschreiben"}));
  EXPECT_EQ(p.asked()[1].maxLength, 11u);
}

TEST(ScriptedPrompts, AnEmptyQueueAnswersLikeEscape) {
  ScriptedPromptService p;
  std::string result = "unchanged";
  EXPECT_EQ(p.ask("", "", "", ""), 2);
  EXPECT_FALSE(p.enterText("x", "", 10, &result));
  EXPECT_EQ(result, "unchanged");
  EXPECT_FALSE(p.confirmDelete());
  EXPECT_EQ(p.messageBox("t", "c", BoxButtons::kOkCancel, BoxIcon::kStop), kIdCancel);
  EXPECT_TRUE(p.exhausted());
}

TEST(ScriptedPrompts, MessageWindowsAndTheNotice) {
  ScriptedPromptService p;
  SetPromptService(&p);
  MessageWindowId w = Prompts().openMessageWindow("\r Die Exportdatei wird erzeugt...");
  EXPECT_NE(w, 0);
  EXPECT_EQ(p.openWindows().size(), 1u);
  Prompts().closeMessageWindow(w);
  EXPECT_TRUE(p.openWindows().empty());
  Prompts().notice("Hallo");
  EXPECT_EQ(p.asked().back().caption, "Meldefenster");
  EXPECT_EQ(p.asked().back().boxButtons, BoxButtons::kOk);
  SetPromptService(nullptr);
}

TEST(Waits, WaitUntilAPassedTickReturnsAtOnceAndWaitsRunMessages) {
  uint32_t start = TickCount();
  WaitUntil(start - 1000, 10);
  EXPECT_LT(TickCount() - start, 50u);
  Wait(20);
  EXPECT_GE(TickCount() - start, 20u);

  bool ran = false;
  QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { ran = true; }, Qt::QueuedConnection);
  Wait(5);
  EXPECT_FALSE(ran);
  WaitWithMessages(20);
  EXPECT_TRUE(ran);
}

}  // namespace
