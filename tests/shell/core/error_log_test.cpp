/*
 * Checks how an engine error becomes a log entry and a question to the user. The tests call
 * FormatErrorLog directly, or install the hook and raise errors with engine::ReportDbError. The
 * hook writes Error.txt and asks through the scripted prompt service, whose queued answer decides
 * whether the program ends. Clock, area and order come from fixture fields or, where those
 * callbacks are left unset, from the engine. An answer must be queued before the error is
 * reported, because the prompt is answered inside that call.
 */
#include "shell/core/error_log.h"

#include <gtest/gtest.h>

#include "base/charset.h"
#include "engine/errors.h"
#include "engine/work_area.h"
#include "engine/dbf_table.h"
#include "engine/index_file.h"
#include "platform/prompt_service.h"
#include "engine_test.h"

namespace {

using namespace shell;
using namespace platform;

class ErrorLogTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    SetPromptService(&prompts_);
  }
  void TearDown() override {
    // Unregisters the prompt service while prompts_ still exists, as the service is held by
    // pointer to a fixture member.
    SetPromptService(nullptr);
    EngineTest::TearDown();
  }
  // The callbacks capture the fixture and read its fields when called, so a test can change now_
  // or area_ after installing the hook and the next error shows the new values.
  FileErrorHook::Options Options() {
    FileErrorHook::Options o;
    o.clock = [this] { return now_; };
    o.currentArea = [this] { return area_; };
    o.currentOrder = [this] { return order_; };
    o.endProgram = [this] { ++ended_; };
    return o;
  }

  ScriptedPromptService prompts_;
  // Year, month, day, hour, minute, second: logged as 7.3.1994 and 9:5:3.
  ErrorTime now_{1994, 3, 7, 9, 5, 3};
  int area_ = 3, order_ = 2, ended_ = 0;
};

TEST_F(ErrorLogTest, FiveLinesWithDateWithoutLeadingZeros) {
  std::string message = base::Utf8ToCp850("Datei nicht gefunden [OpenDbf]");
  EXPECT_EQ(FormatErrorLog(message, 3, 2, now_),
            "********************************************\r\n"
            "7.3.1994   9:5:3\r\n"
            "Bereich: 3\r\n"
            "Order  : 2\r\n"
            "Datei nicht gefunden [OpenDbf]\r\n");
  // The separator is 44 asterisks plus CR LF, so the date line starts at offset 46; 10 + 3 + 8
  // characters plus CR LF make 23.
  EXPECT_EQ(FormatErrorLog("", 12, 0, ErrorTime{2024, 12, 31, 23, 59, 58}).substr(46, 23),
            "31.12.2024   23:59:58\r\n");
}

TEST_F(ErrorLogTest, HookLogsTheEngineBytesAndAsksToContinue) {
  InstallFileErrorHook(Options());
  prompts_.queue(kIdOk);
  engine::ReportDbError(2, "Prüfsummenfehler [GetDbfRecord]");
  std::string log = ReadFileBytes(dir_.file("Error.txt"));
  // the message line holds code page 850 bytes: ü is 0x81
  EXPECT_NE(log.find("Pr\x81" "fsummenfehler [GetDbfRecord]\r\n"), std::string::npos);
  EXPECT_NE(log.find("7.3.1994   9:5:3\r\nBereich: 3\r\nOrder  : 2\r\n"), std::string::npos);
  ASSERT_EQ(prompts_.asked().size(), 1u);
  const auto& asked = prompts_.asked()[0];
  EXPECT_EQ(asked.caption, "DATEI-FEHLER");
  EXPECT_EQ(asked.text, "Prüfsummenfehler [GetDbfRecord]\rProgramm weiterführen oder Abbrechen?");
  EXPECT_EQ(asked.boxButtons, BoxButtons::kOkCancel);
  EXPECT_EQ(asked.icon, BoxIcon::kStop);
  EXPECT_EQ(ended_, 0);
}

TEST_F(ErrorLogTest, TwoErrorsInARowLeaveOnlyTheSecond) {
  InstallFileErrorHook(Options());
  prompts_.queue(kIdOk);
  prompts_.queue(kIdOk);
  engine::ReportDbError(2, "Datei nicht gefunden [Use]");
  now_.second = 4;
  area_ = 5;
  engine::ReportDbError(222, "Beschädigte Indexdatei [Set_Index_To]");
  // Comparing the whole content proves that the second error replaced the first. The error number
  // 222 does not appear in it.
  EXPECT_EQ(ReadFileBytes(dir_.file("Error.txt")),
            "********************************************\r\n7.3.1994   9:5:4\r\nBereich: 5\r\nOrder  : 2\r\n" +
                base::Utf8ToCp850("Beschädigte Indexdatei [Set_Index_To]") + "\r\n");
}

TEST_F(ErrorLogTest, CancelEndsTheProgramAndLaterErrorsAreOnlyLogged) {
  InstallFileErrorHook(Options());
  prompts_.queue(kIdCancel);
  engine::ReportDbError(5, "Dateizugriff verweigert [Use]");
  EXPECT_EQ(ended_, 1);
  // No answer is queued here: after the cancel, an error reaches the log without a prompt or a
  // second call to endProgram.
  engine::ReportDbError(6, "Unzulässige Datei-Handle [SKIP]");
  EXPECT_EQ(ended_, 1);
  EXPECT_EQ(prompts_.asked().size(), 1u);
  EXPECT_NE(ReadFileBytes(dir_.file("Error.txt")).find("[SKIP]"), std::string::npos);
}

TEST_F(ErrorLogTest, AreaAndOrderComeFromTheEngineWithoutDisturbingItsError) {
  FileErrorHook::Options o;
  o.clock = [this] { return now_; };
  InstallFileErrorHook(o);
  prompts_.queue(kIdOk);
  engine::Select(4);  // empty: asking its order would itself be an error
  engine::ReportDbError(215, "Keine Datenbank geöffnet [GoTop]");
  EXPECT_NE(ReadFileBytes(dir_.file("Error.txt")).find("Bereich: 4\r\nOrder  : 0\r\n"), std::string::npos);
  // Looking up area and order for the log must leave the reported error in place, code and CP850
  // text alike.
  EXPECT_EQ(engine::DbErrorCode, 215);
  EXPECT_EQ(engine::DbErrorText, base::Utf8ToCp850("Keine Datenbank geöffnet [GoTop]"));
  EXPECT_EQ(prompts_.asked().size(), 1u);

  // An area with a table and one index.
  engine::DbErrorCode = 0;
  engine::FieldDesc field;
  field.name = "NAME";
  field.type = 'C';
  field.length = 10;
  engine::DbfTable table;
  std::vector<engine::FieldDesc> fields{field};
  engine::CreateDbf(table, dir_.file("T.DBF"), 1, fields);
  engine::Select(7);
  engine::Use(dir_.file("T.DBF"), nullptr, 0);
  engine::Index_On(dir_.file("T.NDX"), [] { return std::string(1, 'x'); });
  // Setup must be free of errors, so that the log below comes from the reported one.
  ASSERT_EQ(engine::DbErrorCode, 0);
  prompts_.queue(kIdOk);
  engine::ReportDbError(2, "Datei nicht gefunden [SKIP]");
  EXPECT_NE(ReadFileBytes(dir_.file("Error.txt")).find("Bereich: 7\r\nOrder  : 1\r\n"), std::string::npos);
}

TEST_F(ErrorLogTest, AnUnwritableLogStillAsks) {
  FileErrorHook::Options o = Options();
  // The directory is never created, so the log cannot be written there.
  o.logPath = dir_.file("missing-dir/Error.txt");
  InstallFileErrorHook(o);
  prompts_.queue(kIdOk);
  engine::ReportDbError(2, "Datei nicht gefunden [Use]");
  EXPECT_EQ(prompts_.asked().size(), 1u);
}

}  // namespace
