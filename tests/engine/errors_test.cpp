#include "engine/errors.h"

#include <gtest/gtest.h>

#include "base/charset.h"
#include "engine_test.h"

using namespace engine;

class ErrorsTest : public EngineTest {};

TEST_F(ErrorsTest, CodeTextsIncludingSharedRangesAndTrailingBlanks) {
  struct Case { int code; const char* text; } cases[] = {
      {2, "Datei nicht gefunden"},
      {18, "Zu viele Dateien geöffnet"},
      {151, "Ungültiges Peripheriegerät"},
      {12, "Unzulässiger Dateizugriff "},
      {227, "Speichermediumplatz unzureichend "},
      {1004, "Speichermedium voll          "},
      {1103, "Unzulässige Ausführung "},
      {7, "Unbekannter Fehler"},
      {1006, "Unbekannter Fehler"},
      {1250, "Netzwerkfehler"},
      {1203, "Netzwerkfehler"},
      {1299, "Netzwerkfehler"},
      {1300, "File format not supported"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DbErrorCodeTextUtf8(c.code), c.text) << c.code;
    EXPECT_EQ(base::Cp850ToUtf8(DbErrorCodeText(c.code)), c.text) << c.code;
  }
  // The stored form is code page 850: ö is 0x94.
  EXPECT_EQ(DbErrorCodeText(4), "Zu viele Dateien ge\x94" "ffnet");
}

TEST_F(ErrorsTest, AbortOffOnlyRecordsAndTextIsReadOnce) {
  AbortOff();
  ReportDbError(2, "Fehler beim Öffnen von X.DBF [OpenDbf]");
  EXPECT_EQ(DbErrorCode, 2);
  EXPECT_EQ(base::Cp850ToUtf8(TakeDbErrorText()), "Fehler beim Öffnen von X.DBF [OpenDbf]");
  EXPECT_EQ(TakeDbErrorText(), "");
  EXPECT_EQ(DbErrorCode, 2);
}

TEST_F(ErrorsTest, HookIsCalledOnceAndControlReturns) {
  int calls = 0;
  InstallErrorHook([&] { ++calls; });
  ReportDbError(5, "x");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(DbErrorCode, 5);
}

TEST_F(ErrorsTest, QuietErrorNeverTakesFatalPath) {
  int calls = 0;
  InstallErrorHook([&] { ++calls; });
  SetDbError(220, "Record not locked. [UnlockRec(5)]");
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(DbErrorCode, 220);
}

// A quiet run starts from a clear state, never reaches the hook, tells what failed, and puts
// the reporting switch back; kRestore also brings back the error that stood before it.
TEST_F(ErrorsTest, QuietRunReportsTheFailureAndRestores) {
  int hookCalls = 0;
  InstallErrorHook([&] { ++hookCalls; });
  for (bool abortBefore : {true, false}) {
    for (auto outer : {QuietRun::Outer::kKeep, QuietRun::Outer::kRestore}) {
      SCOPED_TRACE(testing::Message() << "abort " << abortBefore << " restore "
                                      << (outer == QuietRun::Outer::kRestore));
      AbortOnError = abortBefore;
      DbErrorCode = 3;
      DbErrorText = "vorher";
      {
        QuietRun quiet(outer);
        EXPECT_FALSE(quiet.failed());  // the earlier error does not count as this run's
        EXPECT_FALSE(AbortOnError);
        ReportDbError(2, "Datei fehlt");
        EXPECT_TRUE(quiet.failed());
        EXPECT_EQ(quiet.code(), 2);
      }
      EXPECT_EQ(AbortOnError, abortBefore);
      EXPECT_EQ(DbErrorCode, outer == QuietRun::Outer::kRestore ? 3 : 2);
      EXPECT_EQ(DbErrorText, outer == QuietRun::Outer::kRestore ? "vorher" : "Datei fehlt");
    }
  }
  EXPECT_EQ(hookCalls, 0);

  AbortOnError = true;
  EXPECT_TRUE(RunQuietly([] {}));
  EXPECT_FALSE(RunQuietly([] { ReportDbError(5, "x"); }));
  EXPECT_EQ(DbErrorCode, 5);
  EXPECT_TRUE(AbortOnError);
  EXPECT_EQ(hookCalls, 0);
}

// A checked run reports as usual; a clean-up step's failure counts only when the sequence went
// through, so closing what a failed sequence opened never hides why it failed.
TEST_F(ErrorsTest, EngineRunKeepsReportingAndTheFirstFailureOverItsCleanUp) {
  int hookCalls = 0;
  InstallErrorHook([&] { ++hookCalls; });
  AbortOnError = true;
  DbErrorCode = 3;
  {
    EngineRun run;
    EXPECT_FALSE(run.failed());
    ReportDbError(101, "Schreiben fehlgeschlagen");
    EXPECT_EQ(hookCalls, 1);
    run.CleanUp([] { ReportDbError(6, "Schließen fehlgeschlagen"); });
    EXPECT_EQ(run.code(), 101);
    EXPECT_EQ(DbErrorText, "Schreiben fehlgeschlagen");
    run.NextStep();
    EXPECT_FALSE(run.failed());
    run.CleanUp([] { ReportDbError(6, "Schließen fehlgeschlagen"); });
    EXPECT_EQ(run.code(), 6);
  }
  EXPECT_EQ(DbErrorCode, 6);
  EXPECT_TRUE(AbortOnError);
  EXPECT_TRUE(RunChecked([] {}));
  EXPECT_FALSE(RunChecked([] { ReportDbError(5, "x"); }));
  EXPECT_EQ(hookCalls, 4);
}

// A run of steps asks about its first failure only; the steps after it run quietly, and the
// run ends with the first failure's code (or the earlier code when nothing failed).
TEST_F(ErrorsTest, StepRunReportsItsFirstFailureOnly) {
  int hookCalls = 0;
  InstallErrorHook([&] { ++hookCalls; });
  AbortOnError = true;
  DbErrorCode = 3;
  {
    StepRun steps;
    EXPECT_TRUE(steps.Succeeded());
    ReportDbError(212, "erster");
    EXPECT_FALSE(steps.Succeeded());
    EXPECT_EQ(DbErrorCode, 0);
    ReportDbError(213, "zweiter");
    EXPECT_FALSE(steps.Succeeded());
    EXPECT_TRUE(steps.Succeeded());
    EXPECT_EQ(steps.firstFailure(), 212);
  }
  EXPECT_EQ(hookCalls, 1);
  EXPECT_EQ(DbErrorCode, 212);
  EXPECT_TRUE(AbortOnError);
  {
    StepRun steps;  // a failure met with reporting off is still reported once
    {
      AbortOffScope quiet;
      ReportDbError(2, "leise");
    }
    EXPECT_FALSE(steps.Succeeded(false));
  }
  EXPECT_EQ(hookCalls, 2);
  DbErrorCode = 3;
  { StepRun steps; }
  EXPECT_EQ(DbErrorCode, 3);
}

TEST_F(ErrorsTest, FatalPathShowsBoxRunsExitProceduresAndExitsWithCode) {
  EXPECT_EXIT(
      {
        AddExitProcedure([] { std::fputs("closed\n", stderr); });
        ReportDbError(2, "Fehler beim Öffnen von /tmp/X.DBF [OpenDbf]");
      },
      ::testing::ExitedWithCode(2),
      "Programmhalt\\.\nDatei nicht gefunden \\(Fehler Nr\\. 2\\) Fehler beim Öffnen von /tmp/X\\.DBF "
      "\\[OpenDbf\\]\nclosed");
}

TEST(Charset, RoundTripsAndUnknowns) {
  EXPECT_EQ(base::Utf8ToCp850("äöüÄÖÜß"), "\x84\x94\x81\x8E\x99\x9A\xE1");
  EXPECT_EQ(base::Utf8ToCp1252("äöüÄÖÜß€"), "\xE4\xF6\xFC\xC4\xD6\xDC\xDF\x80");
  EXPECT_EQ(base::Cp1252ToCp850("\xE4\xDF"), "\x84\xE1");
  EXPECT_EQ(base::Cp850ToCp1252("\x84\xE1"), "\xE4\xDF");
  EXPECT_EQ(base::Utf8ToCp850("€"), "?");
  for (int b = 0; b < 256; ++b) {
    std::string s(1, static_cast<char>(b));
    EXPECT_EQ(base::Utf8ToCp1252(base::Cp1252ToUtf8(s)), s) << b;
    EXPECT_EQ(base::Utf8ToCp850(base::Cp850ToUtf8(s)), s) << b;
  }
}
