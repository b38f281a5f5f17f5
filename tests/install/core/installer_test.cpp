/*
 * Runs whole installations and checks what they leave on disk and what the user was shown. A test
 * lays out the disks, writes the ini, may script answers or a stop in ui_, calls run, and then
 * looks at the outcome, the files and the recordings of ui_. A run makes the directories, measures
 * the files, copies them and then finishes with programs to run, settings, deletions and menu
 * entries. Several tests break it off at one of these points and check that the later steps left
 * no trace; the last one calls the helper functions directly.
 */
#include "install/core/installer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "install_fixture.h"
#include "platform/profile.h"

namespace install {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Keeps the installer and the objects it works with as members, so that a test can still question
// them after the run.
class InstallerTest : public InstallFixture {
 protected:
  // The ini comes from disk 1 whatever the source says, so a test can pass a bad source and still
  // reach start. The checks here are EXPECT because ASSERT does not compile in a function that
  // returns a value.
  Installer::Outcome run(const std::string& source, const std::string& target) {
    InstallIni ini;
    IniProblem p = ReadInstallIni(disk(1), &ini);
    EXPECT_EQ(p.kind, IniProblem::kNone) << IniProblemText(p);
    std::string error;
    menu_ = DesktopMenu::Connect(&error);
    EXPECT_TRUE(menu_) << error;
    // A second run in one test gets a new menu and a new installer; what carries over is ui_ and
    // the files on disk.
    installer_ = std::make_unique<Installer>(std::move(ini), ui_, menu_ ? &*menu_ : nullptr);
    // Set before start, so that the scripted user knows the installer while start is running. This
    // also renews the pointer after a test has replaced ui_ with a fresh one.
    ui_.installer = installer_.get();
    return installer_->start(source, target);
  }
  Installer::Outcome run() { return run(disk(1), target()); }
  bool exists(const std::string& path) { return std::filesystem::exists(path); }
  // Gives the caption of every box in the order shown, so one comparison checks both the number
  // and the sequence of messages.
  std::vector<std::string> captions() const {
    std::vector<std::string> c;
    for (auto& b : ui_.boxes) c.push_back(b.caption);
    return c;
  }

  // The installer holds pointers to the two members before it. Being declared last, it is
  // destroyed first, so they stay valid for its whole life.
  ScriptedUi ui_;
  std::optional<DesktopMenu> menu_;
  std::unique_ptr<Installer> installer_;
};

TEST_F(InstallerTest, InstallsATwoDiskSet) {
  makeTwoDiskSet();
  // Both paths carry a trailing slash, yet the expected messages and entries below have none
  // doubled, so start has to drop it.
  EXPECT_EQ(run(disk(1) + "/", target() + "/"), Installer::Outcome::kDoneEndInstaller);

  // Disk 2 while measuring; copying starts with disk 1's files, so disk 1 again, then disk 2.
  EXPECT_THAT(ui_.disksAsked(), ElementsAre(2, 1, 2));
  EXPECT_EQ(ui_.diskRequests[0].second, disk(2));  // the sibling directory holding DISK2
  EXPECT_EQ(ui_.diskRequests[1].second, disk(1));
  // Each size is rounded down to a multiple of 128 before it is added: 3000 gives 2944, 130 gives
  // 128 and 9000 gives 8960, together 12032.
  EXPECT_EQ(installer_->totalBytes(), (3000u & ~127u) + (130u & ~127u) + (9000u & ~127u));
  EXPECT_EQ(installer_->percent(), 100);

  EXPECT_EQ(ReadFileBytes(target() + "/a.txt"), ReadFileBytes(disk(1) + "/a.txt"));
  EXPECT_EQ(ReadFileBytes(target() + "/DRIVER/liste.fdr"), ReadFileBytes(disk(1) + "/liste.fdr"));
  EXPECT_EQ(ReadFileBytes(target() + "/korven"), ReadFileBytes(disk(2) + "/korven"));
  struct stat st;
  ASSERT_EQ(stat((target() + "/korven").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR) << "the program stays executable";
  // Files are written under this temporary name first; after a finished copy it must be gone.
  EXPECT_FALSE(exists(target() + "/korven.$$$"));

  // The section is asked for in capitals, though other tests here write it as [Programme]; the
  // lookup ignores case.
  EXPECT_EQ(platform::profile::GetString(dir_.file("windows/SUNMEADW.INI"), "PROGRAMME", "KORVEN", "", 512), target());
  EXPECT_TRUE(exists(dir_.file("data/applications/sunmeadow-korven-korven.desktop")));
  // The finished message is the only box, so nothing was reported as missing or failed.
  EXPECT_THAT(captions(), ElementsAre("Hinweis"));
  EXPECT_EQ(ui_.boxes[0].text, kFinishedText);
  EXPECT_THAT(ui_.statuses, ElementsAre("Kopiere : " + target() + "/a.txt", "Kopiere : " + target() + "/DRIVER/liste.fdr",
                                        "Kopiere : " + target() + "/korven"));
  EXPECT_THAT(ui_.phases, ElementsAre(Phase::kPreparing, Phase::kCopying, Phase::kFinishing, Phase::kDone));
  // Before each copy and before the settings entries, the picture catches up.
  EXPECT_EQ(ui_.waits, 4);
}

TEST_F(InstallerTest, SourceAndTargetEqualButForCaseAreRefused) {
  makeTwoDiskSet();
  std::string upper = disk(1);
  // Only the last five characters change, so the two paths differ in case alone. They count as
  // equal even where the file system tells them apart.
  upper.replace(upper.size() - 5, 5, "disk1");
  EXPECT_EQ(run(disk(1), upper), Installer::Outcome::kRefused);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].text, "\rStart- und Zielverzeichnis sind gleich!\rEine Installation ist nicht möglich!");
  EXPECT_EQ(ui_.boxes[0].caption, "ACHTUNG");
  // The refusal comes before the first request for a disk.
  EXPECT_TRUE(ui_.diskRequests.empty());
}

TEST_F(InstallerTest, ASourceOfOneCharacterPutsTheFocusThere) {
  makeTwoDiskSet();
  EXPECT_EQ(run("/", target()), Installer::Outcome::kFocusSource);
  // An empty source is treated like one of a single character: no message, and the target is not
  // created.
  EXPECT_EQ(run("", target()), Installer::Outcome::kFocusSource);
  EXPECT_TRUE(ui_.boxes.empty());
  EXPECT_FALSE(exists(target()));
}

TEST_F(InstallerTest, AnExistingTargetIsAccepted) {
  makeTwoDiskSet();
  std::filesystem::create_directories(target() + "/DRIVER");
  // The set has no file of this name, so the installation must leave it alone.
  WriteFileBytes(target() + "/eigene.txt", "bleibt");
  EXPECT_EQ(run(), Installer::Outcome::kDoneEndInstaller);
  EXPECT_EQ(ReadFileBytes(target() + "/eigene.txt"), "bleibt");
  EXPECT_TRUE(exists(target() + "/korven"));
}

TEST_F(InstallerTest, DirectoryFailuresStopBeforeAnythingIsAsked) {
  makeTwoDiskSet();
  // A plain file where the path needs a directory makes it impossible to create datei/unter.
  WriteFileBytes(dir_.file("datei"), "x");
  EXPECT_EQ(run(disk(1), dir_.file("datei/unter")), Installer::Outcome::kRefused);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].text, "Das Verzeichnis \r" + dir_.file("datei/unter") +
                                   "\rkonnte nicht angelegt werden\roder Starverzeichnis nicht gefunden!");
  EXPECT_EQ(ui_.boxes[0].caption, "FEHLER:");
  EXPECT_TRUE(ui_.diskRequests.empty());
  // After a refusal the dialog is back at its input phase, so the user can correct the paths.
  EXPECT_EQ(ui_.phases.back(), Phase::kInput);

  // A missing "VERZEICHNISSE" key is named "Unterverzeichnis".
  ui_ = ScriptedUi();
  // The reader accepts a count of 2 with key 2 absent; start refuses it when it needs the
  // directory's name.
  writeIni("[INFO]\nBITMAP=b\nNAME=N\nGRUPPE=G\nDISK=1\nUVERZEICHNISSE=2\n[HAUPTVERZEICHNIS]\n0=/z\n"
           "[VERZEICHNISSE]\n1=/A\n");
  EXPECT_EQ(run(), Installer::Outcome::kRefused);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_THAT(ui_.boxes[0].text, HasSubstr("\rUnterverzeichnis\r"));
}

TEST_F(InstallerTest, ARefusedDiskWhileMeasuringReturnsToInput) {
  makeTwoDiskSet();
  // An answer without a value means that the user declines the disk. Measuring makes the first
  // request, for disk 2, so the run ends before any file is copied.
  ui_.diskAnswers = {std::nullopt};
  EXPECT_EQ(run(), Installer::Outcome::kBackToInput);
  EXPECT_THAT(ui_.phases, ElementsAre(Phase::kPreparing, Phase::kInput));
  EXPECT_FALSE(exists(target() + "/a.txt"));
  // The current disk is 1 again, so a new attempt begins as the first one did.
  EXPECT_EQ(installer_->currentDisk(), 1);
}

TEST_F(InstallerTest, ARefusedDiskWhileCopyingKeepsWhatWasCopied) {
  makeTwoDiskSet();
  // The answers are used up in the order of the requests, 2, 1, 2. The refusal therefore comes
  // after the files of disk 1 are copied and before korven from disk 2.
  ui_.diskAnswers = {disk(2), disk(1), std::nullopt};
  EXPECT_EQ(run(), Installer::Outcome::kCopyingStopped);
  EXPECT_TRUE(exists(target() + "/a.txt"));
  EXPECT_FALSE(exists(target() + "/korven"));
  // The phase stays at copying and does not return to input, unlike a refusal while measuring. The
  // finishing steps are not reached, so no settings file appears.
  EXPECT_EQ(ui_.phases.back(), Phase::kCopying);
  EXPECT_FALSE(exists(dir_.file("windows/SUNMEADW.INI")));
}

TEST_F(InstallerTest, StopInTheMiddleLeavesNoHalfCopiedFile) {
  makeMarkers(1);
  makeFile(disk(1) + "/klein.txt", 100);
  // This makes 20 full blocks of 2047 bytes and a rest of 5, so a stop after the fifth block falls
  // well inside the file.
  makeFile(disk(1) + "/gross.bin", 20 * 2047 + 5);
  makeFile(disk(1) + "/danach.txt", 10);
  writeIni("[INFO]\nBITMAP=b\nNAME=N\nGRUPPE=G\nDISK=1\nUVERZEICHNISSE=0\n[HAUPTVERZEICHNIS]\n0=" + target() +
           "\n[DISK1]\nklein.txt=0\ngross.bin=0\ndanach.txt=0\n[EINBINDEN]\nklein.txt=0\n");
  std::filesystem::create_directories(target());
  // The earlier version must survive, which works because the new content goes to the temporary
  // name and takes the real name only when complete.
  WriteFileBytes(target() + "/gross.bin", "die alte Fassung");
  // klein.txt takes 3 calls (read, write, end of file); the stop comes after the fifth block
  // of gross.bin.
  ui_.stopAfterProcessCalls = 3 + 10;
  EXPECT_EQ(run(), Installer::Outcome::kCopyingStopped);
  EXPECT_EQ(ReadFileBytes(target() + "/klein.txt"), ReadFileBytes(disk(1) + "/klein.txt"));
  EXPECT_EQ(ReadFileBytes(target() + "/gross.bin"), "die alte Fassung") << "the old file stays whole";
  EXPECT_FALSE(exists(target() + "/gross.bin.$$$"));
  EXPECT_FALSE(exists(target() + "/danach.txt"));
  // Bytes of the broken-off file count as well: 100 + 5 * 2047 = 10335.
  EXPECT_EQ(installer_->bytesCopied(), 100u + 5 * 2047u);
  ASSERT_FALSE(ui_.statuses.empty());
  EXPECT_EQ(ui_.statuses.back(), "Abgebrochen: " + target() + "/gross.bin wurde nicht kopiert.");
  // Menu files are named after group and item in lower case, with the dot turned into a hyphen:
  // group G and klein.txt give g-klein-txt.
  EXPECT_FALSE(exists(dir_.file("data/applications/sunmeadow-g-klein-txt.desktop")));
}

TEST_F(InstallerTest, MissingAndUncreatableFilesAreReportedAndTheRestIsCopied) {
  makeMarkers(1);
  makeFile(disk(1) + "/da.txt", 10);
  std::filesystem::create_directories(disk(1) + "/sub");
  makeFile(disk(1) + "/sub/x.txt", 10);
  writeIni("[INFO]\nBITMAP=b\nNAME=N\nGRUPPE=G\nDISK=1\nUVERZEICHNISSE=0\n[HAUPTVERZEICHNIS]\n0=" + target() +
           "\n[DISK1]\nfehlt.txt=0\nsub/x.txt=0\nda.txt=0\n");
  // In the target "sub" is a file, so sub/x.txt cannot be created there.
  std::filesystem::create_directories(target());
  WriteFileBytes(target() + "/sub", "");
  EXPECT_EQ(run(), Installer::Outcome::kIncomplete);
  // The missing file causes two boxes, one that it was not found and one that it could not be
  // opened. The third box belongs to sub/x.txt and the last is the closing message.
  EXPECT_THAT(captions(), ElementsAre("DATEIFEHLER", "FEHLER", "FEHLER", "Hinweis"));
  EXPECT_EQ(ui_.boxes[0].text, "Die Datei " + disk(1) + "/fehlt.txt wurde nicht gefunden!");
  EXPECT_EQ(ui_.boxes[0].icon, BoxIcon::kExclamation);
  EXPECT_EQ(ui_.boxes[1].text, "Die Datei\r" + disk(1) + "/fehlt.txt\rkonnte nicht geöffnet werden!");
  EXPECT_EQ(ui_.boxes[1].icon, BoxIcon::kStop);
  EXPECT_EQ(ui_.boxes[2].text, "Die Datei\r" + target() + "/sub/x.txt\rkonnte nicht erzeugt werden!");
  // da.txt stands last in the list, so its copy shows that the run went on after both failures.
  EXPECT_TRUE(exists(target() + "/da.txt"));
  // The number counts failed files, not boxes: two files, although three error boxes were shown.
  EXPECT_EQ(ui_.boxes[3].text, IncompleteText(2));
  EXPECT_THAT(ui_.boxes[3].text, HasSubstr("nicht abgeschlossen"));
}

// A copy that fails (a missing source, a full disk) ends the installation unfinished: the
// copied files stay, nothing is run, deleted, entered in SUNMEADW.INI or in the menu, and an
// earlier installation's entries stay as they were.
TEST_F(InstallerTest, AFailedCopyLeavesTheEntriesOfAnEarlierInstallation) {
  struct Case {
    const char* name;
    bool sourceMissing;  // else the disk is full when korven is written
  };
  // Both rounds use the same ini and must end alike; they differ only in why korven cannot be
  // copied.
  for (Case c : {Case{"Quelle fehlt", true}, Case{"Datenträger voll", false}}) {
    SCOPED_TRACE(c.name);
    // The rounds share one fixture, so files, menu entries and recordings of the first are cleared
    // before the second.
    std::filesystem::remove_all(target());
    std::filesystem::remove_all(dir_.file("data"));
    ui_ = ScriptedUi();
    makeMarkers(1);
    makeFile(disk(1) + "/liesmich.txt", 10);
    // In the first round there is nothing to remove, which std::filesystem::remove reports as
    // false without throwing.
    std::filesystem::remove(disk(1) + "/korven");
    if (!c.sourceMissing) makeFile(disk(1) + "/korven", 5000);
    writeIni("[INFO]\nBITMAP=b\nNAME=N\nGRUPPE=G\nDISK=1\nUVERZEICHNISSE=0\n[HAUPTVERZEICHNIS]\n0=" + target() +
             "\n[DISK1]\nliesmich.txt=0\nkorven=0\n[EINBINDEN]\nkorven=0\n[INIEINTRAEGE]\nKORVEN=0\n"
             "[LOESCHEN]\nalt.txt=0\n");
    std::filesystem::create_directories(target());
    WriteFileBytes(target() + "/alt.txt", "alt");
    // Every write to /dev/full fails with "no space left on device". With the link under the
    // temporary name, opening it works and writing korven's content fails, as on a full disk.
    if (!c.sourceMissing) std::filesystem::create_symlink("/dev/full", target() + "/korven.$$$");
    const std::string earlier = "[Programme]\nKORVEN=/opt/korven-alt\n";
    WriteFileBytes(dir_.file("windows/sunmeadw.ini"), earlier);

    EXPECT_EQ(run(), Installer::Outcome::kIncomplete);
    ASSERT_FALSE(ui_.boxes.empty());
    EXPECT_EQ(ui_.boxes.back().text, IncompleteText(1));
    EXPECT_THAT(ui_.boxes.back().text, Not(HasSubstr("Die Installation ist abgeschlossen")));
    EXPECT_TRUE(exists(target() + "/liesmich.txt"));
    EXPECT_FALSE(exists(target() + "/korven"));
    // alt.txt is listed under LOESCHEN, so its survival shows that the deletions were not carried
    // out.
    EXPECT_TRUE(exists(target() + "/alt.txt"));
    // Compared as whole bytes, so even a rewrite with the same entries in another layout would
    // fail.
    EXPECT_EQ(ReadFileBytes(dir_.file("windows/sunmeadw.ini")), earlier);
    EXPECT_FALSE(exists(dir_.file("data/applications/sunmeadow-g-korven.desktop")));
  }
}

TEST_F(InstallerTest, AnItemTooLongForTheCommandBlockIsReported) {
  makeMarkers(1);
  // A group name of this length leaves room for the command that makes the group, but not for the
  // longer one that adds an item to it.
  const std::string group(100, 'G');
  writeIni("[INFO]\nBITMAP=b\nNAME=N\nGRUPPE=" + group + "\nDISK=1\nUVERZEICHNISSE=0\n[HAUPTVERZEICHNIS]\n0=" +
           target() + "\n[EINBINDEN]\nkorven=0\n[Autostart]\nerinner=0\n");
  // An item that cannot be made does not change the outcome: the installation still counts as
  // done.
  EXPECT_EQ(run(), Installer::Outcome::kDoneEndInstaller);
  // The finished message comes first, so the menu entries are made after it and their errors
  // follow.
  EXPECT_THAT(captions(), ElementsAre("Hinweis", "Fehler"));
  EXPECT_EQ(ui_.boxes[1].text, "Der Programmeintrag \"korven\" ist für den Program Manager zu lang und wird nicht angelegt.");
  // The group is made (its command fits), the item is not; the short autostart item is.
  EXPECT_TRUE(exists(dir_.file("data/desktop-directories/sunmeadow-" + std::string(100, 'g') + ".directory")));
  EXPECT_FALSE(exists(dir_.file("data/applications/sunmeadow-" + std::string(100, 'g') + "-korven.desktop")));
  // Autostart files go to a directory of their own and do not carry the group in their name, so
  // the long group does not affect them.
  EXPECT_TRUE(exists(dir_.file("config/autostart/sunmeadow-erinner.desktop")));
}

TEST_F(InstallerTest, NoCopyItemsGoesStraightToFinishing) {
  makeMarkers(1);
  writeIni("[INFO]\nBITMAP=b\nNAME=N\nGRUPPE=G\nDISK=1\nUVERZEICHNISSE=0\n[HAUPTVERZEICHNIS]\n0=" + target() + "\n");
  // Without program or autostart items the installer does not end by itself.
  EXPECT_EQ(run(), Installer::Outcome::kDone);
  // With nothing to copy there are no bytes to measure progress by, and the value stays at 1
  // instead of reaching 100.
  EXPECT_EQ(installer_->percent(), 1) << "the cyclist stays at the start";
  EXPECT_THAT(captions(), ElementsAre("Hinweis"));
}

TEST_F(InstallerTest, SystemDirectoryRunItemsSettingsAndDeletions) {
  makeMarkers(1);
  makeFile(disk(1) + "/bwcc.dll", 300);
  // The run item proves it ran to its end before the installer went on: it sleeps, then writes.
  WriteFileBytes(disk(1) + "/setup.sh", "#!/bin/sh\nsleep 0.3\necho fertig > gelaufen.txt\n");
  // The copy takes over the mode of its source, so the script must be executable on the disk to be
  // runnable in the target.
  chmod((disk(1) + "/setup.sh").c_str(), 0755);
  // The number selects the place: bwcc.dll=-1 goes to the system directory, setup.sh=1 to /BIN
  // below the target. Under INIEINTRAEGE it selects the value, so KORVEN=0 gets the target and
  // KORVENBIN=1 the target with /BIN.
  writeIni("[INFO]\nBITMAP=b\nNAME=N\nGRUPPE=G\nDISK=1\nUVERZEICHNISSE=1\n[HAUPTVERZEICHNIS]\n0=" + target() +
           "\n[VERZEICHNISSE]\n1=/BIN\n[DISK1]\nbwcc.dll=-1\nsetup.sh=1\n"
           "[AUSFUEHREN]\nsetup.sh=1\n[INIEINTRAEGE]\nKORVEN=0\nKORVENBIN=1\n"
           "[LOESCHEN]\nalt.txt=0\nfehlt.txt=0\n");
  std::filesystem::create_directories(target());
  WriteFileBytes(target() + "/alt.txt", "weg");
  // An entry of another program is already there and must still be present, in its place, after
  // the run.
  WriteFileBytes(dir_.file("windows/sunmeadw.ini"), "[Programme]\nTAGWERKS=/opt/tagwerks\n");

  EXPECT_EQ(run(), Installer::Outcome::kDone);
  EXPECT_EQ(ReadFileBytes(dir_.file("system/bwcc.dll")), ReadFileBytes(disk(1) + "/bwcc.dll"));
  EXPECT_THAT(ui_.runs, ElementsAre(target() + "/BIN/setup.sh"));
  // The script writes to a relative name, so finding the file here shows that it ran with its own
  // directory as the working directory.
  EXPECT_EQ(ReadFileBytes(target() + "/BIN/gelaufen.txt"), "fertig\n");
  // The entries join the existing section, found without regard to case.
  EXPECT_EQ(ReadFileBytes(dir_.file("windows/sunmeadw.ini")),
            "[Programme]\nTAGWERKS=/opt/tagwerks\nKORVEN=" + target() + "\nKORVENBIN=" + target() + "/BIN\n");
  EXPECT_FALSE(exists(target() + "/alt.txt"));
  // The missing delete item is skipped without a message.
  EXPECT_THAT(captions(), ElementsAre("Hinweis"));
}

// Both helpers look at file names only: the files made here are empty and still count.
TEST_F(InstallerTest, ControlLibraryAndDiskMarkers) {
  EXPECT_FALSE(ControlLibraryPresent(dir_.file("system"), disk(1)));
  // The library may lie on the disk or in the system directory, and its name is matched in either
  // case.
  WriteFileBytes(disk(1) + "/BWCC.DLL", "");
  EXPECT_TRUE(ControlLibraryPresent(dir_.file("system"), disk(1)));
  std::filesystem::remove(disk(1) + "/BWCC.DLL");
  WriteFileBytes(dir_.file("system/bwcc.dll"), "");
  EXPECT_TRUE(ControlLibraryPresent(dir_.file("system"), disk(1)));

  EXPECT_FALSE(DiskMarkerPresent(disk(2), 2));
  std::filesystem::create_directories(disk(2) + "/DISK2");  // a directory is no marker
  EXPECT_FALSE(DiskMarkerPresent(disk(2), 2));
  WriteFileBytes(disk(1) + "/disk1", "");
  // The marker is also found in lower case.
  chmod((disk(1) + "/disk1").c_str(), 0400);  // read-only counts
  EXPECT_TRUE(DiskMarkerPresent(disk(1), 1));
  // The number has to match, so the marker of disk 1 does not pass for disk 2.
  EXPECT_FALSE(DiskMarkerPresent(disk(1), 2));
  EXPECT_EQ(DiskRequestText(2), "Bitte legen Sie die\nDiskette 2\nins Laufwerk und drücken Sie OK");
}

}  // namespace
}  // namespace install
