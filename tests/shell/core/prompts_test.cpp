#include "platform/prompt_service.h"

#include <gtest/gtest.h>

#include "platform/waits.h"

#include <QCoreApplication>

namespace {

using namespace platform;

TEST(ScriptedPrompts, AnswersFromTheQueueAndRecordsTheQuestions) {
  ScriptedPromptService p;
  // Answers of different types share one queue, so they must be queued in the order of the
  // questions. The nullopt stands for a cancelled file choice.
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
  // On cancel the output string is left alone, so callers keep their old text.
  EXPECT_EQ(result, "unchanged");
  EXPECT_FALSE(p.confirmDelete());
  EXPECT_EQ(p.messageBox("t", "c", BoxButtons::kOkCancel, BoxIcon::kStop), kIdCancel);
  EXPECT_TRUE(p.exhausted());
}

// A box with OK only has nothing to choose: the answer queued stays for the next question.
TEST(ScriptedPrompts, ABoxWithOkOnlyTakesNoAnswer) {
  ScriptedPromptService p;
  p.queue(kIdOk);
  p.inform("Nur zur Kenntnis", "KORVEN", BoxIcon::kInformation);
  EXPECT_EQ(p.pending(), 1u);
  EXPECT_TRUE(p.confirm("Weiter?", "KORVEN", BoxIcon::kQuestion));
  // The one queued answer was used by "Weiter?", so this question meets an empty queue and counts
  // as cancelled. All three texts are recorded all the same.
  EXPECT_FALSE(p.confirm("Noch einmal?", "KORVEN", BoxIcon::kQuestion));
  EXPECT_EQ(p.textsOf(ScriptedPromptService::Kind::kMessageBox),
            (std::vector<std::string>{"Nur zur Kenntnis", "Weiter?", "Noch einmal?"}));
}

TEST(ScriptedPrompts, MessageWindowsAndTheNotice) {
  ScriptedPromptService p;
  {
    // The inner braces matter: the message window has to close while p is still installed, and p
    // has to be removed before the last notice is sent.
    PromptServiceScope installed(p);
    {
      MessageWindowScope shown("\r Die Exportdatei wird erzeugt...");
      EXPECT_EQ(p.openWindows().size(), 1u);
    }
    EXPECT_TRUE(p.openWindows().empty());
    Prompts().notice("Hallo");
    EXPECT_EQ(p.asked().back().caption, "Meldefenster");
    EXPECT_EQ(p.asked().back().boxButtons, BoxButtons::kOk);
  }
  // The scope put the quiet fallback back: nothing more is recorded here.
  Prompts().notice("Niemand sieht das");
  EXPECT_EQ(p.asked().back().text, "Hallo");
}

TEST(QuietPrompts, AnswerLikeEscapeAndSayTheTexts) {
  QuietPromptService q;
  std::vector<std::string> said;
  q.say = [&](std::string_view text) { said.emplace_back(text); };
  EXPECT_EQ(q.ask("Frage", "Ja", "Nein", ""), 2);
  EXPECT_FALSE(q.confirm("Sicher?", "KORVEN", BoxIcon::kQuestion));
  // A Yes/No box has no Cancel button, so the Escape answer here is No.
  EXPECT_EQ(q.messageBox("Ja oder nein?", "KORVEN", BoxButtons::kYesNo, BoxIcon::kQuestion), kIdNo);
  EXPECT_FALSE(q.confirmDelete());
  EXPECT_EQ(said, (std::vector<std::string>{"Frage", "Sicher?", "Ja oder nein?"}));
}

TEST(Waits, WaitUntilAPassedTickReturnsAtOnceAndWaitsRunMessages) {
  uint32_t start = TickCount();
  // The target lies 1000 ticks in the past, so this must return at once; the limit of 50 leaves
  // room for a slow machine.
  WaitUntil(start - 1000, 10);
  EXPECT_LT(TickCount() - start, 50u);
  Wait(20);
  EXPECT_GE(TickCount() - start, 20u);

  bool ran = false;
  // The queued call runs only when the event loop handles messages. Wait just lets time pass, so
  // the flag stays false until WaitWithMessages.
  QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { ran = true; }, Qt::QueuedConnection);
  Wait(5);
  EXPECT_FALSE(ran);
  WaitWithMessages(20);
  EXPECT_TRUE(ran);
}

}  // namespace
