/*
 * Checks the index keys built from card and folder records, starting with the folding of texts and
 * ending with whole keys. A card key is a folded field, a date or a deleted digit, padded or cut
 * to a fixed width and followed by the record number in six places. Plain byte comparison of such
 * keys must give the order a user expects, with equal texts in record order. Folding depends on
 * the global date format, so the fixture sets the German one before each test.
 */
#include "cardfile/core/keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/charset.h"
#include "engine/dates.h"
#include "engine_test.h"

using namespace cardfile;

class KeysTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::SetDateFormatCode(5);
  }
};

TEST_F(KeysTest, FoldRules) {
  struct Case { std::string in; std::string out; } cases[] = {
      {"Schäfer-Öztürk GmbH", "SCHAEFEROEZTUERKGMBH"},
      {"Meier", "MEIER"},
      {"meier", "MEIER"},
      {"Mei-er", "MEIER"},
      {" Meier", "MEIER"},
      {"Ärger", "AERGER"},
      {"Straße 12a", "STRASSE12A"},
      {"(0)89/12.34", "0891234"},
      {"ÄÖÜäöüß", "AEOEUEAEOEUESS"},
      {"café", "CAF\xE9"},         // é (0xE9) stays as it is
      {"Ñandú", "\xD1" "AND\xFA"},  // Ñ 0xD1, ú 0xFA unchanged
      {"a{b|c}d~", "ABCD"},        // 0x7B-0x7E dropped
      {"x\u00A0y\u00C3z\u20AC", "XYZ"},  // 0x80-0xC3 dropped (no-break space, Ã, €)
      {"[x]_^`", "[X]_^`"},        // 0x5B-0x60 lie inside 0x30-0x7A and stay
      {"", ""},
      {"  -.,", ""},
  };
  for (const auto& c : cases) {
    // The test texts are written in UTF-8; the fold sees Windows-1252 bytes.
    EXPECT_EQ(Fold(base::Utf8ToCp1252(c.in)), c.out) << c.in;
  }
}

// 0xE1 is the sharp s of code page 850 but an accented a in Windows-1252. Only format code 5 folds
// it to SS.
TEST_F(KeysTest, FoldOfE1DependsOnTheGermanFormat) {
  engine::SetDateFormatCode(5);
  EXPECT_EQ(Fold("Stra\xE1" "e"), "STRASSE");
  engine::SetDateFormatCode(0);
  EXPECT_EQ(Fold("Stra\xE1" "e"), "STRA\xE1" "E");
  engine::SetDateFormatCode(4);
  EXPECT_EQ(Fold("Stra\xE1" "e"), "STRA\xE1" "E");
}

// Folding turns Ärger into AERGER, which puts it between ADLER and AFFE. The spellings of Meier
// tie and keep their record order 2, 4, 6, 7.
TEST_F(KeysTest, FoldedKeysSortAsUsersExpect) {
  CardRecord r{};
  std::vector<std::pair<std::string, std::string>> keys;  // key, name
  const char* names[] = {"AFFE", "Meier", "ADLER", "meier", "Ärger", "Mei-er", " Meier", ""};
  int32_t recNo = 0;
  for (const char* name : names) {
    r.Feld10 = base::Utf8ToCp1252(name);
    keys.emplace_back(CardKeyOf(11, r, ++recNo), name);
  }
  std::sort(keys.begin(), keys.end());
  std::vector<std::string> order;
  for (auto& k : keys) order.push_back(k.second);
  EXPECT_EQ(order, (std::vector<std::string>{"", "ADLER", "Ärger", "AFFE", "Meier", "meier", "Mei-er",
                                             " Meier"}));
  // The four spellings of Meier share the folded part and differ only in the record number.
  EXPECT_EQ(keys[4].first.substr(0, 30), keys[7].first.substr(0, 30));
  EXPECT_EQ(keys[0].first, std::string(30, ' ') + "     8");
}

TEST_F(KeysTest, KeyLengthsAndCompositionForAllSixteen) {
  CardRecord r{};
  for (int n = 1; n <= 17; ++n) r.SetDisplayField(n, std::string(40, 'x'));  // cut by capacity
  r.DATUM = "24.12.60";
  // Except for the first, each length is the field's width plus six for the record number, as in
  // 30 + 6 = 36. Slot 1 has a single digit before the number, hence 7.
  const int cardLengths[kCardSlots] = {7, 36, 36, 36, 36, 13, 26, 13, 26, 36, 36, 36, 21, 12};
  for (int slot = 1; slot <= kCardSlots; ++slot) {
    EXPECT_EQ(CardKeyLength(slot), cardLengths[slot - 1]) << slot;
    for (int32_t recNo : {1, 42, 999999}) {
      std::string key = CardKeyOf(slot, r, recNo);
      EXPECT_EQ(static_cast<int>(key.size()), cardLengths[slot - 1]) << slot << " " << recNo;
      EXPECT_EQ(key.substr(key.size() - 6), RecNoText(recNo)) << slot;
    }
  }
  // Empty fields give keys of the same length.
  CardRecord empty{};
  for (int slot = 1; slot <= kCardSlots; ++slot)
    EXPECT_EQ(static_cast<int>(CardKeyOf(slot, empty, 7).size()), cardLengths[slot - 1]) << slot;

  FolderRecord f{};
  f.Ordner = " 3";
  f.Besitzer = 1234;
  // Folder key 1 is built like .idl, one digit and the record number. Key 2 is two places of
  // Ordner and ten of Besitzer, right-aligned.
  EXPECT_EQ(FolderKeyLength(1), 7);
  EXPECT_EQ(FolderKeyLength(2), 12);
  EXPECT_EQ(FolderKeyOf(1, f, 5), "1     5");
  EXPECT_EQ(FolderKeyOf(2, f, 5), " 3      1234");  // no record-number tail
  FolderRecord g{};
  EXPECT_EQ(FolderKeyOf(2, g, 5), "           0");
  g.deleted = true;
  EXPECT_EQ(FolderKeyOf(1, g, 12), "0    12");
}

TEST_F(KeysTest, FoldedFieldIsCutToTheFieldLength) {
  CardRecord r{};
  // Each umlaut and the ß add a character: 31 folded, the key keeps the first 30.
  r.Feld1 = base::Utf8ToCp1252("Müller Öl Übersee Äpfel Größe");
  // The parts fold to 7 + 3 + 8 + 6 + 7 = 31 characters, so the final E of GROESSE is lost.
  std::string key = CardKeyOf(2, r, 3);
  EXPECT_EQ(key, "MUELLEROELUEBERSEEAEPFELGROESS     3");
  r.Feld5 = "D-80331";
  EXPECT_EQ(CardKeyOf(6, r, 3), "D80331      3");
  r.Feld12 = base::Utf8ToCp1252("K-0001/ä");
  EXPECT_EQ(CardKeyOf(13, r, 3), "K0001AE             3");
}

TEST_F(KeysTest, BirthdayAndDeletedKeys) {
  CardRecord r{};
  r.DATUM = "24.12.60";
  // Month comes before day and year, so the keys sort by the calendar: 24.12.60 gives 122460. A
  // blank or empty date gives six blanks.
  EXPECT_EQ(CardKeyOf(14, r, 17), "122460    17");
  r.DATUM = "  .  .  ";
  EXPECT_EQ(CardKeyOf(14, r, 17), "          17");
  r.DATUM = "";
  EXPECT_EQ(CardKeyOf(14, r, 17), "          17");

  r.deleted = true;
  EXPECT_EQ(CardKeyOf(1, r, 123456), "0123456");
  r.deleted = false;
  EXPECT_EQ(CardKeyOf(1, r, 123456), "1123456");
  EXPECT_EQ(RecNoText(1), "     1");
  CardRecord deleted{}, live{};
  deleted.deleted = true;
  // The digit is 0 for deleted and 1 for live records, so deleted record 900 sorts before live
  // record 1.
  EXPECT_LT(CardKeyOf(1, deleted, 900), CardKeyOf(1, live, 1));
}
