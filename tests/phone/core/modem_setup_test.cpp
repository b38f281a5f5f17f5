/*
 * Checks the data side of the modem setup: which box entry a stored name selects, how pulse and
 * tone rewrite the dial command, what OK stores, where the list of modem types is looked for and
 * how it is read, and which device a port name stands for. The lists and INI texts are written to
 * a temporary directory by the tests themselves.
 */
#include <gtest/gtest.h>

#include "phone/core/modem_setup.h"
#include "phone/core/modem_types.h"
#include "phone/core/port_names.h"
#include "temp_dir.h"

namespace phone {
namespace {

TEST(ModemSetup, BoxSelectsByPrefixFromTheSecondEntryRoundToTheFirst) {
  const std::vector<std::string> ports = PortNames();
  struct Case {
    const char* stored;
    int index;
  } const cases[] = {{"COM1", 0}, {"com3", 2}, {"LPT2", 5}, {"COM", 1}, {"COM9", -1}, {"", -1}, {"LPT", 4}};
  // "COM" fits COM1 to COM4, but the search starts at the second entry and so gives 1; "COM1" is
  // found last, after the turn, at 0.
  for (const Case& c : cases) EXPECT_EQ(FindBoxEntry(ports, c.stored), c.index) << c.stored;
  EXPECT_EQ(FindBoxEntry({"Hayes", "Hayes compatible"}, "hayes"), 1);
  EXPECT_EQ(FindBoxEntry({}, "COM1"), -1);
}

TEST(ModemSetup, PulseAndToneSwitchTheFirstPairOnly) {
  EXPECT_EQ(SwitchDialling("AT DT ", true), "AT DP ");
  EXPECT_EQ(SwitchDialling("AT DP ", false), "AT DT ");
  EXPECT_EQ(SwitchDialling("ATDT DT", true), "ATDP DT");
  EXPECT_EQ(SwitchDialling("AT DP ", true), "AT DP ");  // already pulse
  EXPECT_EQ(SwitchDialling("ATX4 D", false), "ATX4 D");  // no pair: unchanged
}

TEST(ModemSetup, OkStoresEveryControlWithThePortCutToFourCharacters) {
  ModemSettings s;
  ModemControls c = ControlsFrom(s);
  EXPECT_EQ(c.port, "COM1");
  EXPECT_TRUE(c.pulse);
  c.port = "COM12";
  c.modemType = "";
  c.init = "AT &F";
  c.pulse = false;
  c.pause = ",";
  c.areaCode = "030";
  // The cut can name another port: COM12 is stored as COM1.
  ApplyControls(c, &s);
  EXPECT_EQ(s.Port, "COM1");
  EXPECT_EQ(s.ModemType, "");
  EXPECT_EQ(s.InitString, "AT &F");
  EXPECT_EQ(s.PulseDialling, 0);
  EXPECT_EQ(s.PauseChar, ",");
  EXPECT_EQ(s.LocalAreaCode, "030");
}

TEST(ModemTypes, NamesAndInitTextsByLinePosition) {
  TempDir dir;
  WriteFileBytes(dir.file("Modem.txt"), "Hayes;AT &F;ignored\r\nOhne Feld\r\nZyXEL;ATZ X6\n\xC4rger-Modem;AT\n");
  std::string path = dir.file("Modem.txt");
  EXPECT_EQ(ReadModemTypeNames(path), (std::vector<std::string>{"Hayes", "Ohne Feld", "ZyXEL", "\xC4rger-Modem"}));
  EXPECT_EQ(ReadModemTypeInit(path, 0), "AT &F");
  EXPECT_EQ(ReadModemTypeInit(path, 1), "");  // no second field: an empty init text
  EXPECT_EQ(ReadModemTypeInit(path, 2), "ATZ X6");
  EXPECT_EQ(ReadModemTypeInit(path, 4), std::nullopt);
  EXPECT_TRUE(ReadModemTypeNames(dir.file("fehlt.txt")).empty());
  EXPECT_EQ(ReadModemTypeInit(dir.file("fehlt.txt"), 0), std::nullopt);
}

TEST(ModemTypes, TheStartDirectorysOwnListComesFirst) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("start"));
  // No list exists yet: the path in the program's directory comes back without the file being
  // there.
  EXPECT_EQ(ModemTypesPath(dir.file("start"), dir.file("bin")), dir.file("bin") + "/Modem.txt");
  // Installed: bin/ beside share/korven/.
  std::filesystem::create_directories(dir.file("share/korven"));
  WriteFileBytes(dir.file("share/korven/Modem.txt"), "Hayes;AT\n");
  EXPECT_EQ(ModemTypesPath(dir.file("start"), dir.file("bin")), dir.file("share/korven/Modem.txt"));
  // The shared list still exists, so this shows the start directory outranking it.
  WriteFileBytes(dir.file("start/Modem.txt"), "Eigenes;AT\n");
  EXPECT_EQ(ModemTypesPath(dir.file("start"), dir.file("bin")), dir.file("start") + "/Modem.txt");
}

TEST(PortNames, SixNamesAndThePortsSection) {
  TempDir dir;
  std::string ini = dir.file("KORVEN.INI");
  EXPECT_EQ(PortDevice("COM1", ini), "/dev/ttyS0");
  EXPECT_EQ(PortDevice("com4", ini), "/dev/ttyS3");
  EXPECT_EQ(PortDevice("LPT2", ini), "/dev/lp1");
  EXPECT_EQ(PortDevice("COM5", ini), "");
  EXPECT_EQ(PortDevice("", ini), "");
  // An entry in [Ports] replaces the built-in device or adds a name, here MODEM; COM1, not listed,
  // keeps /dev/ttyS0.
  WriteFileBytes(ini, "[Export    ]\r\nx=1\r\n[Ports]\r\nCOM2=/dev/ttyUSB0\r\nMODEM=/tmp/pty7\r\n");
  EXPECT_EQ(PortDevice("COM2", ini), "/dev/ttyUSB0");
  EXPECT_EQ(PortDevice("modem", ini), "/tmp/pty7");
  EXPECT_EQ(PortDevice("COM1", ini), "/dev/ttyS0");
}

}  // namespace
}  // namespace phone
