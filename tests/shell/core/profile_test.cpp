/*
 * Checks the reading and writing of INI files against real files, mostly by writing exact bytes,
 * calling one profile function and comparing the value or the whole file. Names are matched
 * loosely, without case and outer blanks, but written exactly as the caller gives them. The last
 * tests cover finding the file itself, first by name in any letter case and then through the
 * environment.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>

#include "platform/windirs.h"
#include "engine_test.h"

namespace {

namespace profile = platform::profile;

class ProfileTest : public EngineTest {
 protected:
  std::string ini() const { return dir_.file("SUNMEADW.INI"); }
};

TEST_F(ProfileTest, NamesMatchWithoutCaseAndSurroundingBlanks) {
  WriteFileBytes(ini(),
                 "; comment=1\r\n[Programme]\r\nTAGWERKS=C:\\TW\r\n[ Export    ]\r\n  Trenner  =  ;  \r\n"
                 "Name=\"  quoted  \"\r\nLeer=\r\n");
  // A key that is present but empty gives "" and not the default; NIX comes back only when section
  // or key is missing. Quotes are removed but protect the blanks inside them, and a line starting
  // with a semicolon opens no section.
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"programme", "tagwerks", "C:\\TW"}, {"PROGRAMME ", " TagWerks", "C:\\TW"}, {"Export", "TRENNER", ";"},
      {"export", "name", "  quoted  "},    {"Export", "Leer", ""},                 {"Export", "missing", "NIX"},
      {"Nowhere", "TAGWERKS", "NIX"},      {"; comment", "1", "NIX"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(profile::GetString(ini(), c.section, c.key, "NIX", 81), c.expected) << c.section << "/" << c.key;
}

TEST_F(ProfileTest, ValuesAreReadUpToALength) {
  profile::WriteString(ini(), "Programme", "VIGILAR", "/opt/sunmeadow/vigilar");
  // The length includes room for a terminator, so 5 yields four characters, and 1 yields an empty
  // string rather than the default.
  EXPECT_EQ(profile::GetString(ini(), "Programme", "VIGILAR", "NIX", 5), "/opt");
  EXPECT_EQ(profile::GetString(ini(), "Programme", "VIGILAR", "NIX", 1), "");
}

TEST_F(ProfileTest, MissingFileGivesDefaults) {
  EXPECT_EQ(profile::GetString(dir_.file("none.ini"), "A", "B", "NIX", 41), "NIX");
  EXPECT_EQ(profile::GetInt(dir_.file("none.ini"), "A", "B", 7), 7);
  EXPECT_TRUE(profile::GetKeys(dir_.file("none.ini"), "A").empty());
}

TEST_F(ProfileTest, NumbersAreReadFromTheStartOfTheValue) {
  WriteFileBytes(ini(), "[S]\nA=42\nB=-3x\nC=x3\n");
  EXPECT_EQ(profile::GetInt(ini(), "s", "a", 0), 42);
  // Reading stops at the first character that is not part of the number, so "-3x" is -3. "x3" has
  // no number at its start and gives the default.
  EXPECT_EQ(profile::GetInt(ini(), "s", "b", 0), -3);
  EXPECT_EQ(profile::GetInt(ini(), "s", "c", 9), 9);
  // A leading blank already counts as no number, and a value that is too large is held at the
  // 32-bit maximum.
  EXPECT_EQ(profile::ToInt(" 5", 9), 9);
  EXPECT_EQ(profile::ToInt("99999999999", 0), 2147483647);
}

// A section's entries in one reading: keys as written, values as GetString reads them.
TEST_F(ProfileTest, EntriesOfASection) {
  WriteFileBytes(ini(), "[DISK1]\r\nkorven = 0\r\n; note\r\n\"a b\"=\"1\"\r\nleer=\r\n[DISK2]\r\nx=2\r\n");
  using Entries = std::vector<std::pair<std::string, std::string>>;
  // The quotes stay on the key "a b" but are taken off its value, and the comment line gives no
  // entry.
  EXPECT_EQ(profile::GetEntries(ini(), "disk1"), (Entries{{"korven", "0"}, {"\"a b\"", "1"}, {"leer", ""}}));
  EXPECT_TRUE(profile::GetEntries(ini(), "DISK3").empty());
}

TEST_F(ProfileTest, WritingKeepsTheRestOfTheFileAndWritesNamesAsGiven) {
  WriteFileBytes(ini(), "; kept\r\n[Programme]\r\nTAGWERKS=/a\r\n\r\n[Other]\r\nX=1\r\n");
  ASSERT_TRUE(profile::WriteString(ini(), "PROGRAMME", "tagwerks", "/b"));
  ASSERT_TRUE(profile::WriteString(ini(), "Programme", "Eilbrief", "/c"));
  ASSERT_TRUE(profile::WriteString(ini(), "Export    ", "Trenner", ";"));
  // The existing key is replaced in its place with the caller's spelling, while the header keeps
  // its own. The new key goes before the blank line that ends its section, and an unknown section
  // is added at the end after a blank line.
  EXPECT_EQ(ReadFileBytes(ini()),
            "; kept\r\n[Programme]\r\ntagwerks=/b\r\nEilbrief=/c\r\n\r\n[Other]\r\nX=1\r\n\r\n[Export    ]\r\n"
            "Trenner=;\r\n");
  EXPECT_EQ(profile::GetSections(ini()), (std::vector<std::string>{"Programme", "Other", "Export"}));
  EXPECT_EQ(profile::GetKeys(ini(), "programme"), (std::vector<std::string>{"tagwerks", "Eilbrief"}));
}

TEST_F(ProfileTest, DeletingKeysAndSections) {
  WriteFileBytes(ini(), "[A]\nx=1\ny=2\n[B]\nz=3\n");
  ASSERT_TRUE(profile::DeleteKey(ini(), "a", "X"));
  ASSERT_TRUE(profile::DeleteSection(ini(), " b "));
  // Deleting from a section that does not exist succeeds and changes nothing.
  ASSERT_TRUE(profile::DeleteKey(ini(), "none", "x"));
  EXPECT_EQ(ReadFileBytes(ini()), "[A]\ny=2\n");
}

TEST_F(ProfileTest, TheFileIsFoundWithoutRegardToCase) {
  WriteFileBytes(dir_.file("sunmeadw.ini"), "[Programme]\nTAGWERKS=/tw\n");
  EXPECT_EQ(profile::GetString(dir_.file("SUNMEADW.INI"), "Programme", "TAGWERKS", "NIX", 41), "/tw");
}

TEST_F(ProfileTest, WindowsDirectoryComesFromTheEnvironment) {
  setenv("KORVEN_WINDIR", dir_.path().c_str(), 1);
  WriteFileBytes(dir_.file("Sunmeadw.ini"), "");
  EXPECT_EQ(platform::WindowsDirectory(), dir_.path());
  // The path returned carries the spelling found on disk, not the one asked for.
  EXPECT_EQ(platform::WindowsDirectoryFile("SUNMEADW.INI"), dir_.file("Sunmeadw.ini"));
  // The variable has to go before the next check, because it takes precedence over
  // XDG_CONFIG_HOME. The environment belongs to the whole process, so both are removed for later
  // tests.
  unsetenv("KORVEN_WINDIR");
  setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
  EXPECT_EQ(platform::WindowsDirectory(), "/somewhere/config/korven");
  unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
