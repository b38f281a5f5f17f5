/*
 * Checks how RunSibling decides between its three results. It looks up the program's directory in
 * the shared settings and tells the user if the key is missing; otherwise it asks the desktop to
 * bring forward a window with the program's title, and starts the program only if there is none.
 * Most tests use a fake desktop that records these requests, and the last one starts a real script
 * through SessionDesktop.
 */
#include "shell/core/sibling_programs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "resources/strings.h"
#include "platform/prompt_service.h"
#include "temp_dir.h"

namespace {

using namespace shell;
using namespace platform;

// The running flag decides whether a window is found; the two lists show which titles were looked
// for and which programs were started.
class FakeDesktop : public SiblingDesktop {
 public:
  bool running = false;
  std::vector<std::string> asked, started;
  bool activateWindowTitled(const std::string& title) override {
    asked.push_back(title);
    return running;
  }
  void start(const std::string& program, const std::string&) override { started.push_back(program); }
};

class SiblingTest : public ::testing::Test {
 protected:
  void SetUp() override { SetPromptService(&prompts_); }
  // Uninstalled here because the global service would otherwise still point to prompts_ after the
  // fixture is destroyed.
  void TearDown() override { SetPromptService(nullptr); }
  TempDir dir_;
  ScriptedPromptService prompts_;
};

TEST_F(SiblingTest, MissingKeysSayWhichProgramIsMissingWithTheirCaption) {
  const std::string ini = dir_.file("SUNMEADW.INI");
  // Another program's entry is present, so the section exists and only the wanted key is missing.
  WriteFileBytes(ini, "[Programme]\r\nVIGILAR=/opt/vigilar\r\n");
  struct Case {
    Sibling sibling;
    int text;
    const char* caption;
  } cases[] = {{Sibling::kTagwerks, 2016, "KORVEN"}, {Sibling::kEtikettwerk, 2052, "Korven"}, {Sibling::kEilbrief, 2025, "KORVEN"}};
  for (const Case& c : cases) {
    FakeDesktop desktop;
    prompts_.queue(kIdOk);
    EXPECT_EQ(RunSibling(c.sibling, ini, desktop), SiblingRun::kMissing);
    ASSERT_FALSE(prompts_.asked().empty());
    EXPECT_EQ(prompts_.asked().back().text, resources::StringText(c.text)) << SiblingOf(c.sibling).key;
    EXPECT_EQ(prompts_.asked().back().caption, c.caption) << SiblingOf(c.sibling).key;
    EXPECT_EQ(prompts_.asked().back().icon, BoxIcon::kInformation);
    // Without a directory the desktop is not even asked for a running window.
    EXPECT_TRUE(desktop.asked.empty() && desktop.started.empty());
  }
}

TEST_F(SiblingTest, ARunningSiblingComesForwardElseItsProgramStarts) {
  const std::string ini = dir_.file("SUNMEADW.INI");
  // One directory ends with a slash and the other does not; both must give a path with a single
  // separator.
  WriteFileBytes(ini, "[Programme]\r\nTAGWERKS=" + dir_.path() + "/tw/\r\nEilbrief=" + dir_.path() + "\r\n");
  std::filesystem::create_directory(dir_.file("tw"));
  WriteFileBytes(dir_.file("tw/tagwerks"), "");
  FakeDesktop desktop;
  desktop.running = true;
  EXPECT_EQ(RunSibling(Sibling::kTagwerks, ini, desktop), SiblingRun::kActivated);
  EXPECT_EQ(desktop.asked, std::vector<std::string>{"TAGWERKS"});
  EXPECT_TRUE(desktop.started.empty());
  desktop.running = false;
  EXPECT_EQ(RunSibling(Sibling::kTagwerks, ini, desktop), SiblingRun::kStarted);
  // No E-Brief file exists in the directory, yet the start is still requested and reported as
  // kStarted.
  EXPECT_EQ(RunSibling(Sibling::kEilbrief, ini, desktop), SiblingRun::kStarted);
  // The file of another letter case is found; a missing one is named as the table has it.
  EXPECT_EQ(desktop.started, (std::vector<std::string>{dir_.file("tw/tagwerks"), dir_.file("E-Brief")}));
  EXPECT_TRUE(prompts_.asked().empty());
}

// The real desktop: a program standing in for the planner is started from its directory.
TEST_F(SiblingTest, TheSessionDesktopStartsTheProgramFromItsDirectory) {
  const std::string script = dir_.file("TAGWERKS");
  // The script writes down its working directory, which is the only trace of where it was started
  // from.
  WriteFileBytes(script, "#!/bin/sh\npwd > started.txt\n");
  chmod(script.c_str(), 0755);
  const std::string ini = dir_.file("SUNMEADW.INI");
  WriteFileBytes(ini, "[Programme]\r\nTAGWERKS=" + dir_.path() + "\r\n");
  unsetenv("DISPLAY");  // no window can be found: the program starts
  EXPECT_EQ(RunSibling(Sibling::kTagwerks, ini, SessionDesktop()), SiblingRun::kStarted);
  // The shell makes the file before it writes the line: wait for the whole line.
  auto written = [&] {
    // The error code overload reports a failure as false instead of throwing during the polling.
    std::error_code ec;
    return std::filesystem::exists(dir_.file("started.txt"), ec) && ReadFileBytes(dir_.file("started.txt")).ends_with('\n');
  };
  // Starting does not wait for the program, so the result is polled for up to 100 * 50 ms, or 5
  // seconds.
  for (int i = 0; i < 100 && !written(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The canonical path is compared because the temporary directory may be reached through a
  // symbolic link.
  EXPECT_EQ(ReadFileBytes(dir_.file("started.txt")), std::filesystem::canonical(dir_.path()).string() + "\n");
}

}  // namespace
