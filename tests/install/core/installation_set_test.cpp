// The product's own installation set, made by the build's script from stand-in programs, and
// installed by the installer's run: what `cmake --build build --target installation-set` gives
// a user must install.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "install/core/installer.h"
#include "install_fixture.h"
#include "platform/profile.h"

namespace install {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

class InstallationSetTest : public InstallFixture {
 protected:
  // Stand-ins for the built programs and files; DRIVER files and Modem.txt beside korven when
  // asked. Returns the script's exit code.
  int makeSet(bool withShippedData) {
    const std::string bin = dir_.file("bin");
    std::filesystem::create_directories(bin);
    makeFile(bin + "/korven", 5000, true);
    makeFile(bin + "/korvendb", 3000, true);
    makeFile(bin + "/install", 2000, true);
    for (const char* f : {"korven.bmp", "korven.html", "korven.svg", "README.txt", "korvendb.1"}) makeFile(bin + "/" + f, 200);
    // The script can do without these files: it still succeeds and puts a note about them in its
    // log.
    if (withShippedData) {
      std::filesystem::create_directories(bin + "/DRIVER");
      makeFile(bin + "/DRIVER/STANDARD.PDR", 700);
      makeFile(bin + "/DRIVER/adressen.fdr", 90);
      makeFile(bin + "/Modem.txt", 400);
    }
    // In script mode CMake sees the -D values only if they stand before -P. The single quotes keep
    // the shell from splitting paths, and both output streams go to set.log, which the tests read
    // and print on failure.
    std::string cmd = std::string("'") + CMAKE_PROGRAM + "' -DSET_DIR='" + dir_.file("set") + "' -DKORVEN='" + bin +
                      "/korven' -DKORVENDB='" + bin + "/korvendb' -DINSTALLER='" + bin + "/install' -DPICTURE='" +
                      bin + "/korven.bmp' -DHELP='" + bin + "/korven.html' -DICON='" + bin + "/korven.svg' -DREADME='" +
                      bin + "/README.txt' -DMANUAL='" + bin + "/korvendb.1' -P '" + INSTALLATION_SET_SCRIPT + "' > '" + dir_.file("set.log") + "' 2>&1";
    // On POSIX this is a wait status, so the tests compare it with 0 and nothing else.
    return std::system(cmd.c_str());
  }
};

TEST_F(InstallationSetTest, InstallsKorvenFromItsTwoDisks) {
  ASSERT_EQ(makeSet(true), 0) << ReadFileBytes(dir_.file("set.log"));
  EXPECT_THAT(ReadFileBytes(dir_.file("set.log")), HasSubstr("2 DRIVER-Dateien aufgenommen"));
  EXPECT_TRUE(DiskMarkerPresent(disk(1), 1));
  EXPECT_TRUE(DiskMarkerPresent(disk(2), 2));
  // makeSet supplies no control library, so the set made by the script has to satisfy this check
  // itself.
  EXPECT_TRUE(ControlLibraryPresent(dir_.file("system"), disk(1)));
  EXPECT_TRUE(std::filesystem::exists(disk(1) + "/install"));

  // Has to happen before the ini is read, because reading resolves the main directory against
  // HOME.
  env_.set("HOME", dir_.file("home"));
  InstallIni ini;
  ASSERT_EQ(ReadInstallIni(disk(1), &ini).kind, IniProblem::kNone);
  EXPECT_EQ(ini.mainDirectory, dir_.file("home/Korven"));
  EXPECT_EQ(ini.diskCount, 2);
  std::string error;
  auto menu = DesktopMenu::Connect(&error);
  ASSERT_TRUE(menu) << error;
  ScriptedUi ui;
  // The ini is moved from here, so its fields are checked beforehand. The menu stays owned by the
  // test and must outlive the run.
  Installer installer(std::move(ini), ui, &*menu);
  // The target passed in wins over the main directory that the ini proposes.
  EXPECT_EQ(installer.start(disk(1), target()), Installer::Outcome::kDoneEndInstaller);
  EXPECT_THAT(ui.disksAsked(), ElementsAre(2, 1, 2));

  for (const char* f : {"korven", "korvendb", "korvendb.1", "korven.html", "korven.svg", "README.txt", "Modem.txt",
                        "DRIVER/STANDARD.PDR", "DRIVER/adressen.fdr"})
    EXPECT_TRUE(std::filesystem::exists(target() + "/" + f)) << f;
  // The installer program lies on disk 1 but is not among the files copied to the target.
  EXPECT_FALSE(std::filesystem::exists(target() + "/install"));
  struct stat st;
  ASSERT_EQ(stat((target() + "/korven").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  // The default is empty, so a missing entry fails the comparison too.
  EXPECT_EQ(platform::profile::GetString(dir_.file("windows/SUNMEADW.INI"), "Programme", "KORVEN", "", 512), target());
  std::string entry = ReadFileBytes(dir_.file("data/applications/sunmeadow-korven-korven.desktop"));
  // The line end in each expected text ensures that nothing follows the path.
  EXPECT_THAT(entry, HasSubstr("Exec=" + target() + "/korven\n"));
  EXPECT_THAT(entry, HasSubstr("Path=" + target() + "\n"));
  EXPECT_THAT(entry, HasSubstr("Icon=" + target() + "/korven.svg\n"));
}

TEST_F(InstallationSetTest, ASetWithoutDriverFilesSaysSoAndStillInstalls) {
  ASSERT_EQ(makeSet(false), 0) << ReadFileBytes(dir_.file("set.log"));
  const std::string log = ReadFileBytes(dir_.file("set.log"));
  EXPECT_THAT(log, HasSubstr("Modem.txt gibt es noch nicht"));
  EXPECT_THAT(log, HasSubstr("DRIVER-Dateien gibt es noch nicht"));
  // An item whose file is not on the disk would count as a failed copy and end the run as
  // kIncomplete, so the script must leave it out of the ini.
  EXPECT_THAT(ReadFileBytes(disk(1) + "/INSTALL.INI"), Not(HasSubstr("Modem.txt")));
  InstallIni ini;
  ASSERT_EQ(ReadInstallIni(disk(1), &ini).kind, IniProblem::kNone);
  ScriptedUi ui;
  // Without a menu the run ends as kDone, where the test above gets kDoneEndInstaller with one.
  Installer installer(std::move(ini), ui, nullptr);
  EXPECT_EQ(installer.start(disk(1), target()), Installer::Outcome::kDone);
  // Subdirectories are made from the ini's list, so DRIVER exists although no file goes into it.
  EXPECT_TRUE(std::filesystem::is_directory(target() + "/DRIVER"));
  EXPECT_TRUE(std::filesystem::exists(target() + "/korven"));
}

}  // namespace
}  // namespace install
