/*
 * Follows a program group command from its text to the files of a desktop menu. ProgramItemCommand
 * builds the text, FitCommandBlock cuts it to the block's size, ParseMenuCommands splits it into
 * verbs and arguments, and DesktopMenu carries such text out by writing entry, directory and menu
 * files. The menu tests work in the fixture's temporary XDG directories, and several hand their
 * results to desktop-file-validate, which has to be installed for them to pass.
 */
#include "install/core/program_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include "install_fixture.h"

namespace install {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class MenuTest : public InstallFixture {
 protected:
  DesktopMenu connect() {
    std::string error;
    auto menu = DesktopMenu::Connect(&error);
    EXPECT_TRUE(menu) << error;
    return *menu;
  }
  // desktop-file-validate's verdict: empty when the file passes without warnings. (Hints stay
  // out: an entry whose only category is the group's own gets one.) A validator that fails or is
  // missing gives its whole output.
  static std::string Validate(const std::string& path) {
    std::string all, warnings;
    // Error output is folded into the pipe, so the shell's message about a missing validator is
    // caught too. The single quotes keep the shell from splitting or expanding the path, as long
    // as it holds no single quote itself.
    FILE* p = popen(("desktop-file-validate '" + path + "' 2>&1").c_str(), "r");
    if (!p) return "desktop-file-validate did not start";
    char buf[512];
    while (fgets(buf, sizeof buf, p)) {
      std::string line = buf;
      all += line;
      if (line.find(": error: ") != std::string::npos || line.find(": warning: ") != std::string::npos)
        warnings += line;
    }
    int rc = pclose(p);
    // An empty result means "valid", so a silent failure must still give some text. rc is the wait
    // status as pclose returns it: on Linux an exit code of 1 reads 256 here.
    if (rc != 0) return all.empty() ? "exit " + std::to_string(rc) : all;
    return warnings;
  }
};

TEST(ProgramItemCommand, IsBuiltAsTheProgramManagerExpectsIt) {
  // AddItem names the program's path twice, first as the command and, after the item's name, as
  // the source of the icon.
  EXPECT_EQ(ProgramItemCommand("Korven", "/home/anna/Korven", "korven"),
            "[CreateGroup(Korven)][ShowGroup(Korven,1)][AddItem(/home/anna/Korven/korven,korven,"
            "/home/anna/Korven/korven,0)]");
}

TEST(ProgramItemCommand, ALongCommandLosesWholeCommandsToFitTheBlock) {
  const std::string shortCmd = ProgramItemCommand("G", "/z", "p");
  EXPECT_EQ(FitCommandBlock(shortCmd), shortCmd);
  // 199 bytes fit the 200-byte block with its terminating zero; more do not.
  std::string dir = "/", name = "p";
  while (ProgramItemCommand("G", dir, name).size() < 199) dir += 'd';
  // With a one-letter name the length is 52 plus twice the directory's, so it is even: the loop
  // steps from 198 to 200, and only this branch reaches 199.
  if (ProgramItemCommand("G", dir, name).size() > 199) {
    dir.resize(dir.size() - 2);  // 200 − 4 + 3: the directory counts twice, the name three times
    name = "pq";
  }
  const std::string exact = ProgramItemCommand("G", dir, name);
  ASSERT_EQ(exact.size(), 199u);
  EXPECT_EQ(FitCommandBlock(exact), exact);
  // One more "d" makes 201 bytes. AddItem goes as a whole, while the two 16-byte commands before
  // it stay.
  EXPECT_EQ(FitCommandBlock(ProgramItemCommand("G", dir + "d", name)), "[CreateGroup(G)][ShowGroup(G,1)]");
  // A group name that alone overruns the block leaves nothing to send.
  EXPECT_EQ(FitCommandBlock(ProgramItemCommand(std::string(250, 'G'), "/z", "p")), "");
}

TEST(ParseMenuCommands, SplitsCommandsAndRefusesMalformedText) {
  auto cmds = ParseMenuCommands("[CreateGroup(Korven)][AddItem(/a/b, b ,/a/b,0)]");
  ASSERT_TRUE(cmds);
  ASSERT_EQ(cmds->size(), 2u);
  EXPECT_EQ((*cmds)[0].verb, "CreateGroup");
  // The blanks around "b" in the input are trimmed.
  EXPECT_THAT((*cmds)[1].args, ElementsAre("/a/b", "b", "/a/b", "0"));
  // In turn: no opening bracket, no closing bracket, no parentheses, and a parenthesis inside an
  // argument.
  for (const char* bad : {"CreateGroup(x)", "[CreateGroup(x)", "[CreateGroup x]", "[AddItem(a(b),c)]"})
    EXPECT_FALSE(ParseMenuCommands(bad)) << bad;
}

TEST_F(MenuTest, AProgramItemBecomesAValidEntryInItsMenuGroup) {
  std::filesystem::create_directories(target());
  // Has to be executable, or the entry would start it through xdg-open, as the autostart test
  // shows.
  makeFile(target() + "/korven", 10, true);
  WriteFileBytes(target() + "/korven.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
  DesktopMenu menu = connect();
  std::string error;
  ASSERT_TRUE(menu.execute(ProgramItemCommand("Korven", target(), "korven"), &error)) << error;

  const std::string entry = dir_.file("data/applications/sunmeadow-korven-korven.desktop");
  // ElementsAre checks the order as well: directory, menu, then entry.
  EXPECT_THAT(menu.writtenFiles(), ElementsAre(dir_.file("data/desktop-directories/sunmeadow-korven.directory"),
                                               dir_.file("config/menus/applications-merged/sunmeadow-korven.menu"),
                                               entry));
  // The svg beside the program became its icon. The category must match the one in the menu file
  // checked below, since that is what brings the entry into its group.
  EXPECT_EQ(ReadFileBytes(entry),
            "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Korven\nExec=" + target() + "/korven\nPath=" +
                target() + "\nIcon=" + target() + "/korven.svg\nTerminal=false\nCategories=X-Sunmeadow-korven;\n");
  EXPECT_EQ(Validate(entry), "");
  EXPECT_EQ(Validate(dir_.file("data/desktop-directories/sunmeadow-korven.directory")), "");
  EXPECT_THAT(ReadFileBytes(dir_.file("config/menus/applications-merged/sunmeadow-korven.menu")),
              HasSubstr("<Category>X-Sunmeadow-korven</Category>"));
}

TEST_F(MenuTest, AutostartItemsAndTwoItemsOfOneGroup) {
  DesktopMenu menu = connect();
  std::string error;
  ASSERT_TRUE(menu.execute(ProgramItemCommand("Korven", target(), "korven"), &error)) << error;
  // A second item of the same group gets a file of its own and must leave the first in place.
  ASSERT_TRUE(menu.execute(ProgramItemCommand("Korven", target(), "korvendb"), &error)) << error;
  ASSERT_TRUE(menu.execute(ProgramItemCommand(kAutostartGroup, target(), "erinner"), &error)) << error;
  EXPECT_TRUE(std::filesystem::exists(dir_.file("data/applications/sunmeadow-korven-korven.desktop")));
  EXPECT_TRUE(std::filesystem::exists(dir_.file("data/applications/sunmeadow-korven-korvendb.desktop")));
  const std::string autostart = dir_.file("config/autostart/sunmeadow-erinner.desktop");
  ASSERT_TRUE(std::filesystem::exists(autostart));
  // An autostart item belongs to no menu group, hence neither a category nor a directory file.
  EXPECT_THAT(ReadFileBytes(autostart), Not(HasSubstr("Categories")));
  EXPECT_FALSE(std::filesystem::exists(dir_.file("data/desktop-directories/sunmeadow-autostart.directory")));
  // Not executable (not even there): opened with the desktop's own program.
  EXPECT_THAT(ReadFileBytes(autostart), HasSubstr("Exec=xdg-open " + target() + "/erinner\n"));
  EXPECT_EQ(Validate(autostart), "");
}

TEST_F(MenuTest, NamesAndPathsCannotEscapeTheirPlaceOrTheirLine) {
  const std::string odd = dir_.file("Mein Ziel $HOME");
  std::filesystem::create_directories(odd);
  makeFile(odd + "/korven", 10, true);
  DesktopMenu menu = connect();
  std::string error;
  ASSERT_TRUE(menu.execute("[CreateGroup(../../x\nExec=boese)][AddItem(" + odd + "/korven,a\nExec=boese,x,0)]", &error))
      << error;
  // Group and item are reduced to lower-case words joined by hyphens; dots, slashes and line
  // breaks do not survive, so the file stays in its directory.
  const std::string entry = dir_.file("data/applications/sunmeadow-x-exec-boese-a-exec-boese.desktop");
  ASSERT_TRUE(std::filesystem::exists(entry));
  std::string text = ReadFileBytes(entry);
  // The line break is written as a backslash and an "n", so "Exec=boese" remains part of the name
  // and does not become a key.
  EXPECT_THAT(text, HasSubstr("Name=A\\nExec=boese\n"));
  // The file holds two backslashes before the "$": one escapes it inside the quoted argument, the
  // other escapes that backslash in the entry's string value.
  EXPECT_THAT(text, HasSubstr("Exec=\"" + dir_.file("Mein Ziel \\\\$HOME") + "/korven\"\n"));
  EXPECT_EQ(Validate(entry), "");
  // "%" starts a field code in an Exec line, so a literal one is doubled.
  EXPECT_EQ(DesktopMenu::ExecArgument("/a/100%"), "/a/100%%");
}

TEST_F(MenuTest, NoPlaceForEntriesMeansNoConnection) {
  // A plain file where a directory is needed, so nothing can be created below it.
  WriteFileBytes(dir_.file("keinverzeichnis"), "");
  // Must come before Connect. The fixture has already set this variable, and ScopedEnv keeps only
  // the value it first found, so the one from before the test is restored.
  env_.set("XDG_DATA_HOME", dir_.file("keinverzeichnis/data"));
  std::string error;
  EXPECT_FALSE(DesktopMenu::Connect(&error));
  EXPECT_THAT(error, HasSubstr("keinverzeichnis"));
}

TEST_F(MenuTest, UnknownCommandsAndItemsWithoutGroupAreRefused) {
  DesktopMenu menu = connect();
  std::string error;
  EXPECT_FALSE(menu.execute("[DeleteGroup(Korven)]", &error));
  EXPECT_THAT(error, HasSubstr("DeleteGroup"));
  // No CreateGroup came before it, so the item has no group to go into.
  EXPECT_FALSE(menu.execute("[AddItem(/a,b,/a,0)]", &error));
  EXPECT_TRUE(menu.writtenFiles().empty());
}

}  // namespace
}  // namespace install
