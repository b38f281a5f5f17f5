// Duplicate cards: the sound of names, the rules' keys, and a scan of a card file with known
// duplicates and known near-misses.
#include "cardfile/core/duplicates.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "cardfile/core/card_indexes.h"
#include "cardfile/core/keys.h"
#include "engine/errors.h"
#include "base/os.h"
#include "engine/work_area.h"
#include "phone/core/modem_settings.h"
#include "platform/file_bytes.h"
#include "platform/stream.h"
#include "command_output.h"
#include "engine_test.h"

using namespace cardfile;

namespace {

TEST(KoelnerPhonetik, TableOfCases) {
  struct Case {
    const char* cp1252;
    const char* code;
  } cases[] = {
      // The algorithm's standard examples.
      {"M\xFCller-L\xFC" "denscheidt", "65752682"},
      {"Wikipedia", "3412"},
      {"Breschnew", "17863"},
      // Names that sound alike share a code.
      {"Meier", "67"}, {"Mayer", "67"}, {"Maier", "67"}, {"Meyer", "67"},
      {"M\xFCller", "657"}, {"Mueller", "657"}, {"Miller", "657"},
      {"Schmidt", "862"}, {"Schmitt", "862"}, {"Schmid", "862"},
      {"Christoph", "47823"}, {"Cristof", "47823"},
      // C at the start and after S or Z; X after C, K, Q; P before H; D and T before C, S, Z.
      {"C\xE4sar", "887"}, {"Carl", "475"}, {"Axel", "0485"}, {"Hexe", "048"}, {"Phillip", "351"},
      {"Stadt", "822"}, {"Matz", "68"}, {"Dachs", "248"},
      // A vowel keeps its 0 only at the start; H is silent; ß is an S.
      {"Anton", "0626"}, {"Hans", "068"}, {"Stra\xDF" "e", "8278"},
      {"", ""}, {"- 12 -", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(KoelnerPhonetik(c.cp1252), c.code) << c.cp1252;
}

TEST(DuplicateRules, NamesOnTheCommandLine) {
  unsigned r = 0;
  EXPECT_TRUE(ParseDuplicateRules("names,phones,company", &r));
  EXPECT_EQ(r, unsigned(kAllDuplicateRules));
  EXPECT_TRUE(ParseDuplicateRules("phones", &r));
  EXPECT_EQ(r, unsigned(kRulePhones));
  EXPECT_FALSE(ParseDuplicateRules("names,adresse", &r));
  EXPECT_FALSE(ParseDuplicateRules("", &r));
  EXPECT_FALSE(ParseDuplicateRules("names,", &r));
}

struct Card {
  const char* firm;
  const char* street;
  const char* postcode;
  const char* town;
  const char* first;
  const char* name;
  const char* phone;
  const char* fax;
  bool deleted;
};

// Cards with known duplicates and near-misses (Windows-1252 texts).
const Card kCards[] = {
    /* 1 */ {"", "Hauptstr. 5", "70173", "", "Hans", "Meier", "0711/123 45-6", "", false},
    /* 2 */ {"", "Hauptstra\xDF" "e 5", "70173", "", "Hans", "Mayer", "+49 (0)711 123456", "", false},
    /* 3 */ {"", "Seeweg 1", "20095", "", "Hans", "Meier", "040 998877", "", false},   // same name, elsewhere
    /* 4 */ {"", "Ring 2", "80331", "", "Petra", "Meier", "", "", false},              // other first name
    /* 5 */ {"M\xFCller GmbH", "Hauptstr. 5", "70173", "", "", "", "0711 555", "0711 555", false},
    /* 6 */ {"Mueller GmbH", "Hauptstra\xDF" "e 5", "70173", "", "", "", "0711 555", "", false},
    /* 7 */ {"M\xFCller GmbH", "Hauptstr. 5", "10115", "", "", "", "", "", false},   // other postcode
    /* 8 */ {"", "", "", "", "Hans", "Meier", "0711 123456", "", true},               // deleted: left out
    /* 9 */ {"", "", "", "Bonn", "J\xFCrgen", "Schmidt", "", "", false},
    /* 10 */ {"", "", "", "Bonn", "J\xFCrgen", "Schmidt", "", "", false},
    /* 11 */ {"", "", "", "", "", "", "12 34 56", "", false},                       // a local number
    // Names that only sound alike, nothing else shared.
    /* 12 */ {"", "", "", "Stuttgart", "Anna", "Meier", "", "", false},
    /* 13 */ {"", "", "", "Bonn", "Hanna", "Meier", "", "", false},
    /* 14 */ {"", "", "", "", "Ute", "Gro\xDF", "", "", false},
    /* 15 */ {"", "", "", "", "Ute", "Krause", "", "", false},
    // Colleagues at one firm's switchboard: one firm, not one person.
    /* 16 */ {"Autohaus Beck", "Ring 9", "50667", "K\xF6ln", "Klaus", "Berger", "0221 4711", "", false},
    /* 17 */ {"Autohaus Beck", "Ring 9", "50667", "K\xF6ln", "Maria", "Lorenz", "0221 4711", "", false},
    /* 18 */ {"Autohaus Beck", "Ring 9", "50667", "K\xF6ln", "", "", "0221 4711", "", false},  // the firm's own card
};

class DuplicateScanTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    path_ = dir_.file("dubletten.dbf");
    ASSERT_TRUE(CreateCardTable(path_));
    engine::Use(base::os::QuotedFileName(path_), &CardImage, sizeof CardImage);
    for (const Card& c : kCards) {
      engine::ClearRecord();
      CardImage.Feld1 = c.firm;
      CardImage.Feld4 = c.street;
      CardImage.Feld5 = c.postcode;
      CardImage.Feld6 = c.town;
      CardImage.Feld9 = c.first;
      CardImage.Feld10 = c.name;
      CardImage.Feld13 = c.phone;
      CardImage.Feld14 = c.fax;
      CardImage.deleted = c.deleted;
      engine::Append();
    }
    engine::Use("", nullptr, 0);
    ASSERT_EQ(engine::DbErrorCode, 0);
  }
  std::string path_;
};

TEST_F(DuplicateScanTest, GroupsWithTheirReasons) {
  std::vector<DuplicateFacts> facts;
  ASSERT_TRUE(ReadDuplicateFacts(path_, phone::NumberRules{"49", "0711"}, kAllDuplicateRules, &facts));
  ASSERT_EQ(facts.size(), 17u);  // the deleted card is not read
  std::vector<DuplicateGroup> groups = FindDuplicates(facts, kAllDuplicateRules);
  struct Expected {
    DuplicateRule rule;
    std::vector<int32_t> records;
    std::string reason;
  } expected[] = {
      // Meier and Mayer sound alike and share the postcode; the Hans Meier in Hamburg shares
      // nothing more and stays out. The card of their number joins them, with its reason.
      {kRuleNames, {1, 2, 11},
       "ähnlich klingender Name (Kölner Phonetik 67 068); gleicher Vorname und PLZ; "
       "gleiche Telefonnummer 0711123456"},
      {kRuleNames, {9, 10}, "gleicher Name; gleicher Ort"},
      // Müller and Mueller once, with both reasons.
      {kRulePhones, {5, 6}, "gleiche Telefonnummer 0711555; gleiche Firma, PLZ und Straße"},
  };
  ASSERT_EQ(groups.size(), std::size(expected));
  for (size_t i = 0; i < groups.size(); ++i) {
    EXPECT_EQ(groups[i].rule, expected[i].rule) << i;
    EXPECT_EQ(groups[i].records, expected[i].records) << i;
    EXPECT_EQ(groups[i].reason, expected[i].reason) << i;
  }
  // Only the chosen rules run.
  std::vector<DuplicateGroup> phones = FindDuplicates(facts, kRulePhones);
  ASSERT_EQ(phones.size(), 2u);
  EXPECT_EQ(phones[0].rule, kRulePhones);
  EXPECT_EQ(phones[0].reason, "gleiche Telefonnummer 0711123456");
  EXPECT_EQ(phones[1].reason, "gleiche Telefonnummer 0711555");
}

TEST_F(DuplicateScanTest, KorvendbListsTheGroups) {
  std::string cmd = std::string("'") + KORVENDB_PATH + "' duplicates '" + path_ + "' --rules phones,company --area 0711";
  int rc = 0;
  std::string out = CommandOutput(cmd, &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(out,
            "phones\t1 2 11\tgleiche Telefonnummer 0711123456\n"
            "phones\t5 6\tgleiche Telefonnummer 0711555; gleiche Firma, PLZ und Straße\n");

  // Without --area the own area code comes from the modem settings in KV.CFG of the current
  // directory, as Korven keeps them in its start directory.
  phone::ModemSettings modem;
  modem.LocalAreaCode = "0711";
  platform::StreamWriter kv;
  phone::WriteModemSettings(kv, modem);
  ASSERT_EQ(platform::WriteFileBytesSafely(dir_.file("KV.CFG"), kv.data()), 0);
  std::string local = CommandOutput("cd '" + dir_.path() + "' && '" + KORVENDB_PATH + "' duplicates '" + path_ +
                                        "' --rules phones",
                                    &rc);
  EXPECT_EQ(local, "phones\t1 2 11\tgleiche Telefonnummer 0711123456\nphones\t5 6\tgleiche Telefonnummer 0711555\n");
  // Without either the local number stays apart.
  std::filesystem::remove(dir_.file("KV.CFG"));
  EXPECT_EQ(CommandOutput("cd '" + dir_.path() + "' && '" + KORVENDB_PATH + "' duplicates '" + path_ + "' --rules phones", &rc),
            "phones\t1 2\tgleiche Telefonnummer 0711123456\nphones\t5 6\tgleiche Telefonnummer 0711555\n");

  std::string bad = std::string("'") + KORVENDB_PATH + "' duplicates '" + path_ + "' --rules adressen 2>/dev/null";
  EXPECT_NE(WEXITSTATUS(std::system(bad.c_str())), 0);
}

}  // namespace
