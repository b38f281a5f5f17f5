/*
 * Checks how ReadInstallIni turns the text of an INSTALL.INI into an InstallIni, and which problem
 * kind it returns for a text it refuses. The tests write a whole file to disk 1, read that
 * directory into a fresh InstallIni and compare the kind or the fields. Copy items come out in
 * disk order and finishing items in a fixed order of sections, whatever order the sections have in
 * the file. A test that looks at the fields first asserts kNone.
 */
#include "install/core/install_ini.h"

#include <gtest/gtest.h>

#include "install_fixture.h"

namespace install {
namespace {

using IniTest = InstallFixture;

// The mixed case of [info], Name and GRUPPE makes the first test depend on a lookup that ignores
// case; the other texts write the same names in capitals. In the file, key 1 is \DRIVER with one
// backslash, while key 2 has a slash.
const char kHead[] =
    "[info]\nbitmap=bild.bmp\nName=KORVEN Installation\nGRUPPE=Korven\nDISK=2\nUVERZEICHNISSE=2\n"
    "[HauptVerzeichnis]\n0=/opt/korven\n[VERZEICHNISSE]\n1=\\DRIVER\n2=/Vorlagen\n";

TEST_F(IniTest, ReadsEveryListInTheInstallersOrder) {
  // Autostart stands first and DISK2 before DISK1, so a reader that kept the file's order would
  // fail both lists below.
  writeIni(std::string(kHead) +
           "[Autostart]\nerinner=0\n[DISK2]\nkorven=0\n[DISK1]\nbwcc.dll=-1\nliste.fdr=1\nohne=\n"
           "[INIEINTRAEGE]\nKORVEN=0\n[AUSFUEHREN]\nsetup.sh=2\n[LOESCHEN]\nalt.txt\n[EINBINDEN]\nkorven=0\n");
  InstallIni ini;
  ASSERT_EQ(ReadInstallIni(disk(1), &ini).kind, IniProblem::kNone);
  EXPECT_EQ(ini.bitmap, "bild.bmp");
  EXPECT_EQ(ini.name, "KORVEN Installation");
  EXPECT_EQ(ini.group, "Korven");
  EXPECT_EQ(ini.mainDirectory, "/opt/korven");
  EXPECT_EQ(ini.diskCount, 2);
  // Slot 0 holds key 1, so directory number n of an item means slot n - 1. The backslash of
  // \DRIVER comes back as a slash.
  ASSERT_EQ(ini.subdirectories.size(), 2u);
  EXPECT_EQ(*ini.subdirectories[0], "/DRIVER");
  EXPECT_EQ(*ini.subdirectories[1], "/Vorlagen");

  // The directory is the number behind the equals sign: -1 is the system directory, 0 the main
  // directory, n the key n of VERZEICHNISSE. The disk is compared for copy items only; the 0 in
  // the finishing list is a filler.
  struct Expected {
    ItemKind kind;
    const char* name;
    int disk, directory;
  };
  // Items of one section keep the file's order. The empty value of "ohne=" reads as 0, the main
  // directory.
  const Expected copies[] = {{ItemKind::kCopy, "bwcc.dll", 1, -1},
                             {ItemKind::kCopy, "liste.fdr", 1, 1},
                             {ItemKind::kCopy, "ohne", 1, 0},
                             {ItemKind::kCopy, "korven", 2, 0}};
  // The loop indexes by the expected count, so a different size has to end the test here.
  ASSERT_EQ(ini.copyItems.size(), std::size(copies));
  for (size_t i = 0; i < std::size(copies); ++i) {
    EXPECT_EQ(ini.copyItems[i].kind, copies[i].kind) << i;
    EXPECT_EQ(ini.copyItems[i].name, copies[i].name) << i;
    EXPECT_EQ(ini.copyItems[i].disk, copies[i].disk) << i;
    EXPECT_EQ(ini.copyItems[i].directory, copies[i].directory) << i;
  }
  // A line without "=" is no key; the others follow EINBINDEN, LOESCHEN, AUSFUEHREN,
  // INIEINTRAEGE, Autostart whatever the file's order.
  const Expected finishing[] = {{ItemKind::kProgramItem, "korven", 0, 0},
                                {ItemKind::kRun, "setup.sh", 0, 2},
                                {ItemKind::kSettingsEntry, "KORVEN", 0, 0},
                                {ItemKind::kAutostart, "erinner", 0, 0}};
  ASSERT_EQ(ini.finishingItems.size(), std::size(finishing));
  for (size_t i = 0; i < std::size(finishing); ++i) {
    EXPECT_EQ(ini.finishingItems[i].kind, finishing[i].kind) << i;
    EXPECT_EQ(ini.finishingItems[i].name, finishing[i].name) << i;
    EXPECT_EQ(ini.finishingItems[i].directory, finishing[i].directory) << i;
  }
}

TEST_F(IniTest, MissingOrFaultyRequiredValuesAreRefused) {
  // Each of the six values is required: the cases below take them out one at a time.
  // HAUPTVERZEICHNIS stands last, so sections can be appended behind it.
  const std::string good = "[INFO]\nBITMAP=b.bmp\nNAME=N\nGRUPPE=G\nDISK=1\nUVERZEICHNISSE=0\n[HAUPTVERZEICHNIS]\n0=/z\n";
  struct Case {
    const char* what;
    std::string text;
    IniProblem::Kind kind;
  };
  // Changes the first occurrence only. The line must be in the good text exactly as given, since
  // find otherwise returns npos and replace throws std::out_of_range.
  auto with = [&](const std::string& line, const std::string& instead) {
    std::string t = good;
    t.replace(t.find(line), line.size(), instead);
    return t;
  };
  auto without = [&](const std::string& line) { return with(line, ""); };
  // For UVERZEICHNISSE, 0 passes and 51 does not. The path sub\..\..\x goes one step down and two
  // up, so it ends above the target; x..y passes because its dots belong to a name. With no
  // subdirectories, x=1 points at nothing.
  const Case cases[] = {
      {"complete", good, IniProblem::kNone},
      {"no BITMAP", without("BITMAP=b.bmp\n"), IniProblem::kMissingOrFaulty},
      {"no NAME", without("NAME=N\n"), IniProblem::kMissingOrFaulty},
      {"no GRUPPE", without("GRUPPE=G\n"), IniProblem::kMissingOrFaulty},
      {"no main directory", without("0=/z\n"), IniProblem::kMissingOrFaulty},
      {"no DISK", without("DISK=1\n"), IniProblem::kMissingOrFaulty},
      {"DISK=0", with("DISK=1", "DISK=0"), IniProblem::kMissingOrFaulty},
      {"no UVERZEICHNISSE (-1)", without("UVERZEICHNISSE=0\n"), IniProblem::kMissingOrFaulty},
      {"51 subdirectories", with("UVERZEICHNISSE=0", "UVERZEICHNISSE=51"),
       IniProblem::kMissingOrFaulty},
      {"up the tree", good + "[DISK1]\n../x=0\n", IniProblem::kLeavesTarget},
      {"absolute", good + "[DISK1]\n/etc/passwd=0\n", IniProblem::kLeavesTarget},
      {"up with backslashes", good + "[LOESCHEN]\nsub\\..\\..\\x=0\n", IniProblem::kLeavesTarget},
      {"home", good + "[AUSFUEHREN]\n~/x=0\n", IniProblem::kLeavesTarget},
      {"subdirectory up", with("UVERZEICHNISSE=0", "UVERZEICHNISSE=1") + "[VERZEICHNISSE]\n1=\\..\\x\n",
       IniProblem::kLeavesTarget},
      {"number beyond the subdirectories", good + "[DISK1]\nx=1\n", IniProblem::kNoSuchDirectory},
      {"number below -1", good + "[EINBINDEN]\nx=-2\n", IniProblem::kNoSuchDirectory},
      {"dots inside a name", good + "[DISK1]\nx..y=0\n", IniProblem::kNone},
  };
  for (const Case& c : cases) {
    writeIni(c.text);
    // A fresh struct for each case, so that values from the case before cannot stand in for
    // missing ones.
    InstallIni ini;
    IniProblem p = ReadInstallIni(disk(1), &ini);
    EXPECT_EQ(p.kind, c.kind) << c.what;
    if (p.kind == IniProblem::kMissingOrFaulty) {
      EXPECT_EQ(IniProblemText(p),
                "Die Datei \"INSTALL.INI\" wurde nicht gefunden oder ist fehlerhaft. Die Installation wird "
                "abgebrochen!");
    }
    if (p.kind == IniProblem::kLeavesTarget) {
      EXPECT_NE(IniProblemText(p).find(p.entry), std::string::npos) << c.what;
    }
  }
  InstallIni ini;
  // A directory that does not exist gives the same kind as a faulty file.
  EXPECT_EQ(ReadInstallIni(dir_.file("nirgends"), &ini).kind, IniProblem::kMissingOrFaulty);
}

// The literal is split after \xDF because a hex escape takes in every hex digit that follows, and
// the b of "buch" is one. The r after \xFC is none, so no split is needed there.
TEST_F(IniTest, FindsTheFileInAnyCaseAndTakesWindowsTexts) {
  // Written on the old system: Windows-1252 umlauts, CR LF, a lower-case file name.
  WriteFileBytes(disk(1) + "/install.ini",
                 "[INFO]\r\nBITMAP=b.bmp\r\nNAME=Adre\xDF" "buch f\xFCr alle\r\nGRUPPE=B\xFCro\r\nDISK=1\r\n"
                 "UVERZEICHNISSE=1\r\n[HAUPTVERZEICHNIS]\r\n0=C:\\KORVEN\r\n[VERZEICHNISSE]\r\n1=DRIVER\r\n");
  InstallIni ini;
  ASSERT_EQ(ReadInstallIni(disk(1), &ini).kind, IniProblem::kNone);
  // The umlauts come back as UTF-8, and the CR of the line end is gone.
  EXPECT_EQ(ini.name, "Adreßbuch für alle");
  EXPECT_EQ(ini.group, "Büro");
  // A subdirectory without its leading separator still lies below the target.
  EXPECT_EQ(*ini.subdirectories[0], "/DRIVER");
}

// UVERZEICHNISSE=2 announces keys 1 and 2, but only key 1 is there. Reading accepts this and
// leaves slot 1 without a value; the refusal comes later, from Installer::start.
TEST_F(IniTest, AMissingSubdirectoryKeyIsKeptForTheStart) {
  writeIni("[INFO]\nBITMAP=b\nNAME=N\nGRUPPE=G\nDISK=1\nUVERZEICHNISSE=2\n[HAUPTVERZEICHNIS]\n0=/z\n"
           "[VERZEICHNISSE]\n1=/A\n");
  InstallIni ini;
  ASSERT_EQ(ReadInstallIni(disk(1), &ini).kind, IniProblem::kNone);
  ASSERT_EQ(ini.subdirectories.size(), 2u);
  EXPECT_TRUE(ini.subdirectories[0].has_value());
  EXPECT_FALSE(ini.subdirectories[1].has_value());
}

// A foreign disk's file may name any number of disks: reading takes the disk sections there
// are, in disk order, and ends at once; "DISK03" is not disk 3's section.
TEST_F(IniTest, AHugeDiskCountReadsOnlyTheDiskSectionsThere) {
  // The count is the largest 32-bit int, so trying every disk number in turn would take far too
  // long. [DISK 7] with its space is no disk section either, while [disk2] is found despite its
  // case.
  writeIni("[INFO]\nBITMAP=b\nNAME=N\nGRUPPE=G\nDISK=2147483647\nUVERZEICHNISSE=0\n[HAUPTVERZEICHNIS]\n0=/z\n"
           "[DISK 7]\nleer=0\n[DISK900000]\nspaet=0\n[disk2]\nzwei=0\n[DISK03]\nnull=0\n");
  InstallIni ini;
  ASSERT_EQ(ReadInstallIni(disk(1), &ini).kind, IniProblem::kNone);
  ASSERT_EQ(ini.copyItems.size(), 2u);
  // The file has spaet before zwei; the order here follows the disk number, 2 before 900000.
  EXPECT_EQ(ini.copyItems[0].name, "zwei");
  EXPECT_EQ(ini.copyItems[0].disk, 2);
  EXPECT_EQ(ini.copyItems[1].name, "spaet");
  EXPECT_EQ(ini.copyItems[1].disk, 900000);
}

}  // namespace
}  // namespace install
