/*
 * Checks the bytes of KV.CFG and how they are read back. BuildKvCfg writes 200 bytes of modem
 * settings, the number history and then 155 bytes per stored window; ParseKvCfg walks the same
 * order. Settings and history count as one unit: if either is damaged, the defaults stay and no
 * window is read. After that, window records are taken until the first one that does not fit. The
 * offsets in the tests restate this layout by hand, so changing a field means changing them too.
 */
#include "shell/core/kv_cfg.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

using namespace std::string_literals;
namespace {

using shell::ModemSettings;
using shell::WindowRecord;

// Little-endian. The casts to uint8_t keep a byte such as 0xFC from being sign-extended where char
// is signed. at + 1 must lie inside the string.
uint16_t U16At(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}

// One normal, one maximised and one minimised window, in that order; several tests rely on the
// positions.
std::vector<WindowRecord> ThreeWindows() {
  return {
      {"/home/anna/KUNDEN.dbf", false, false, 10, 20, 400, 300, "", 0},
      {"/home/anna/privat.dbf", false, true, -4, -4, 1032, 700, "", 0},
      {"/data/lieferanten.dbf", true, false, 0, 500, 160, 30, "", 0},
  };
}

TEST(KvCfg, DefaultModemRecordHasTheFixedLayout) {
  std::string b = shell::BuildKvCfg(ModemSettings{}, {});
  ASSERT_EQ(b.size(), 209u);  // 200 bytes of settings, the empty list header and its flag
  EXPECT_EQ(U16At(b, 0), 103);
  EXPECT_EQ(b.substr(2, 6), std::string("COM1\0\0", 6));
  // The s suffix keeps the zero inside the literal; a plain char pointer would end the string
  // before it.
  EXPECT_EQ(b.substr(8, 17), "Hayes compatible\0"s);
  EXPECT_EQ(b.substr(44, 7), "AT DP \0"s);
  EXPECT_EQ(b.substr(55, 16), "AT S0=0 Q0 V1^M\0"s);
  EXPECT_EQ(b.substr(116, 4), "+++\0"s);
  EXPECT_EQ(b.substr(127, 8), "AT DP W\0"s);
  EXPECT_EQ(b.substr(138, 6), "AT H0\0"s);
  EXPECT_EQ(b[149], '\0');
  EXPECT_EQ(b.substr(160, 2), "Z\0"s);
  EXPECT_EQ(b.substr(171, 3), std::string("-\0\0", 3));
  EXPECT_EQ(b[174], 1);
  EXPECT_EQ(b.substr(175, 25), std::string(25, '\0'));
  EXPECT_EQ(U16At(b, 200), 69);
  EXPECT_EQ(U16At(b, 202), 0);
  EXPECT_EQ(U16At(b, 204), 10);
  EXPECT_EQ(U16At(b, 206), 0);
  EXPECT_EQ(b[208], 0);
}

TEST(KvCfg, ThreeWindowsOneMaximisedRoundTripByteForByte) {
  ModemSettings modem;
  modem.Port = "COM2";
  modem.LocalAreaCode = "0711";
  modem.PulseDialling = 0;
  modem.PortState[0] = 1;
  modem.PortState[1] = 0x80;
  modem.PortState[2] = 0x25;
  modem.SetNumberHistory({"0711 123", "030 555", "0711 123"});
  std::string b = shell::BuildKvCfg(modem, ThreeWindows());

  // settings with two history entries: 208 + (2+7) + (2+8) + 1; then three records of 2 + 153
  ASSERT_EQ(b.size(), 228u + 3 * 155);
  EXPECT_EQ(U16At(b, 202), 2);
  // An entry is a 16-bit length and the characters without a zero. The literal is split because
  // \x00 directly followed by 030 would take those digits into the escape.
  EXPECT_EQ(b.substr(208, 9), "\x07\x00" "030 555"s);  // sorted: "030 555" < "0711 123"
  size_t w = 228;
  EXPECT_EQ(U16At(b, w), 104);
  EXPECT_EQ(b.substr(w + 2, 22), "/home/anna/KUNDEN.dbf\0"s);
  size_t second = w + 155;
  // Offsets count from behind the type word. The title fills 101 bytes, 100 characters and a zero,
  // so the flags sit at 101 and 102 and the four 16-bit numbers at 103, 105, 107 and 109.
  EXPECT_EQ(b[second + 2 + 101], 0);  // not minimised
  EXPECT_EQ(b[second + 2 + 102], 1);  // maximised
  EXPECT_EQ(U16At(b, second + 2 + 103), 0xFFFC);  // left −4
  EXPECT_EQ(U16At(b, second + 2 + 107), 1032);
  EXPECT_EQ(b[second + 2 + 111], 0);  // empty short text
  EXPECT_EQ(b[second + 2 + 152], 0);  // card-file window

  shell::KvCfgContents read = shell::ParseKvCfg(b);
  ASSERT_TRUE(read.modemRead);
  EXPECT_EQ(read.modem, modem);
  EXPECT_EQ(read.windows, ThreeWindows());
  EXPECT_EQ(shell::BuildKvCfg(read.modem, read.windows), b);
}

TEST(KvCfg, ReopeningMaximisesTheWindowsFromTheMaximisedOneOn) {
  // The placer remembers that a maximised window has gone by, so the order of the calls matters.
  // w[2] has no maximised flag of its own and opens maximised because w[1] came before it. Its
  // minimised flag, once set, still wins.
  shell::WindowPlacer placer;
  using Mode = shell::WindowPlacer::Mode;
  std::vector<WindowRecord> w = ThreeWindows();
  w[2].minimized = false;
  EXPECT_EQ(placer.place(w[0]), Mode::kNormal);
  EXPECT_EQ(placer.place(w[1]), Mode::kMaximized);
  EXPECT_EQ(placer.place(w[2]), Mode::kMaximized);
  w[2].minimized = true;
  EXPECT_EQ(placer.place(w[2]), Mode::kMinimized);
}

TEST(KvCfg, BadFilesLeaveTheDefaultsAndOpenNothing) {
  std::string good = shell::BuildKvCfg(ModemSettings{}, ThreeWindows());
  std::string wrongType = good;
  wrongType[0] = 104;
  std::string badList = good;
  badList[200] = 70;
  std::string hugeCount = good;
  hugeCount[202] = '\xFF';  // 255 entries announced, the bytes run out
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"one byte", "g"},
      {"type only", good.substr(0, 2)},
      {"settings cut short", good.substr(0, 150)},
      {"list cut short", good.substr(0, 205)},
      {"first record of another type", wrongType},
      {"unknown list type", badList},
      {"history longer than the file", hugeCount},
  };
  for (const Case& c : cases) {
    shell::KvCfgContents read = shell::ParseKvCfg(c.bytes);
    EXPECT_FALSE(read.modemRead) << c.name;
    EXPECT_EQ(read.modem, ModemSettings{}) << c.name;
    EXPECT_TRUE(read.windows.empty()) << c.name;
  }
}

TEST(KvCfg, WindowRecordsAreReadUntilOneIsShortOrForeign) {
  std::string good = shell::BuildKvCfg(ModemSettings{}, ThreeWindows());
  // The third record has 154 of its 155 bytes and is dropped; the two before it stay.
  shell::KvCfgContents cut = shell::ParseKvCfg(good.substr(0, good.size() - 1));
  EXPECT_TRUE(cut.modemRead);
  EXPECT_EQ(cut.windows.size(), 2u);
  std::string foreign = good;
  // Reading ends here, so the intact third record is not reached either.
  foreign[209 + 155] = 7;  // the second record's type
  EXPECT_EQ(shell::ParseKvCfg(foreign).windows.size(), 1u);
}

TEST(KvCfg, TextsWithoutTerminatorOrWithGarbageAfterItAreRead) {
  std::string b = shell::BuildKvCfg(ModemSettings{}, {});
  b.replace(2, 6, "COM3\0X", 6);            // bytes after the zero carry no meaning
  // The field has 3 bytes and the last is reserved for the zero, so AB is read.
  b.replace(171, 3, "ABC", 3);              // a full buffer without its zero
  shell::KvCfgContents read = shell::ParseKvCfg(b);
  ASSERT_TRUE(read.modemRead);
  EXPECT_EQ(read.modem.Port, "COM3");
  EXPECT_EQ(read.modem.PauseChar, "AB");
}

// A stored rectangle from another screen or a damaged file is placed on the 800 × 600 area.
TEST(KvCfg, AWindowOffTheAreaOrOfNoSizeIsPlacedOnIt) {
  // The size is settled first, because the position is limited by it: at 2000 with width 300 the
  // left edge becomes 800 - 300 = 500. Sizes of 0 or less become 400 × 300, so a left edge of
  // 30000 ends at 800 - 400 = 400.
  struct Case {
    const char* what;
    int16_t left, top, width, height;
    shell::WindowRect placed;
  } cases[] = {
      {"on the area", 10, 20, 300, 200, {10, 20, 300, 200}},
      {"right of the area", 2000, 20, 300, 200, {500, 20, 300, 200}},
      {"above and left of it", -500, -400, 300, 200, {0, 0, 300, 200}},
      {"partly off below", 100, 550, 300, 200, {100, 400, 300, 200}},
      {"size 0", 10, 20, 0, 0, {10, 20, 400, 300}},
      {"negative size far off", 30000, 30000, -20, -5, {400, 300, 400, 300}},
      {"larger than the area", -10, -10, 3000, 2000, {0, 0, 800, 600}},
  };
  for (const Case& c : cases) {
    shell::WindowRecord r;
    r.left = c.left;
    r.top = c.top;
    r.width = c.width;
    r.height = c.height;
    EXPECT_EQ(shell::PlaceOnArea(r, 800, 600), c.placed) << c.what;
  }
}

TEST(KvCfg, TitlesTooLongForTheRecordAreLeftOut) {
  std::vector<WindowRecord> w = ThreeWindows();
  // 101 characters. The record is left out whole instead of with a shortened title, which would
  // name a different file.
  w[1].title = "/" + std::string(100, 'x');
  shell::KvCfgContents read = shell::ParseKvCfg(shell::BuildKvCfg(ModemSettings{}, w));
  ASSERT_EQ(read.windows.size(), 2u);
  EXPECT_EQ(read.windows[1].title, w[2].title);
  w[1].title = std::string(100, 'y');  // exactly 100 characters fit
  EXPECT_EQ(shell::ParseKvCfg(shell::BuildKvCfg(ModemSettings{}, w)).windows.size(), 3u);
}

TEST(KvCfg, TheHistoryKeepsTenSortedNumbersWithoutDuplicates) {
  ModemSettings m;
  std::vector<std::string> numbers;
  // Descending order puts "00" near the end, yet it comes out first: the limit of ten is applied
  // to the sorted numbers, not to the first ten given.
  for (int i = 12; i >= 0; --i) numbers.push_back("0" + std::to_string(i));
  numbers.push_back("05");
  m.SetNumberHistory(numbers);
  ASSERT_EQ(m.NumberHistory.size(), 10u);
  EXPECT_EQ(m.NumberHistory.front(), "00");
  EXPECT_EQ(m.NumberHistory[1], "01");
  EXPECT_EQ(m.NumberHistory[2], "010");  // byte order, not numeric order
}

TEST(KvCfgFile, WrittenAndReadFromTheStartDirectory) {
  TempDir dir;
  std::string path = shell::KvCfgPath(dir.path() + "/");
  EXPECT_EQ(path, dir.file("KV.CFG"));
  EXPECT_FALSE(shell::ReadKvCfg(path).modemRead);
  ASSERT_EQ(shell::WriteKvCfg(path, ModemSettings{}, ThreeWindows()), 0);
  EXPECT_EQ(ReadFileBytes(path), shell::BuildKvCfg(ModemSettings{}, ThreeWindows()));
  // The lower-case name finds the file written as KV.CFG.
  EXPECT_EQ(shell::ReadKvCfg(dir.file("kv.cfg")).windows.size(), 3u);
}

}  // namespace
