/*
 * Checks the numbered text table: exact wording of samples, empty answers for unused numbers, a
 * text behind the numbers that menus and tool hints use, and credits without a gap. StringText
 * results are compared directly, while ResourceText hands out a pointer into a buffer that its
 * next call overwrites.
 */
#include <gtest/gtest.h>

#include <string>

#include "resources/strings.h"

namespace {

TEST(StringTable, HoldsTheNumberedTextsAsWritten) {
  struct Case {
    int id;
    const char* text;
  } cases[] = {
      {1001, "Eingabefeld löschen"},
      {1018, "Aufruf von Sunmeadow´s Eilbriefprogramm"},
      {1104, "Straße Nr."},
      {1118, "Geb. Datum"},
      {2006, "Hinweis:\r Indexdatei wird neu erstellt. Dateiname: "},
      {2033, "Die Datei konnt nicht gelöscht werden!"},
      {2048, "Es existiert bereits eine Formatvorlage mit diesem Namen!\rVorgang abbrechen oder Datei überschreiben?"},
      {2051, "\rEs sind keine Datensätze zum Drucken in der Liste!\r"},
      {180, "Setup für Modem"},
      {301, "Schriftart, Schriftgröße ...."},
      {306, "Ordnereinstellungen ändern"},
  };
  for (const Case& c : cases) EXPECT_EQ(resources::StringText(c.id), c.text) << c.id;
}

TEST(StringTable, GapsAndUnknownNumbersAreEmpty) {
  // 1002 and 1015 are 1001 + 1 and 1001 + 14, the two tool-bar gaps skipped in the next test.
  for (int id : {1002, 1015, 2045, 9999, -1}) {
    EXPECT_FALSE(resources::HasString(id)) << id;
    // EXPECT_STREQ fails on a null pointer, so an unknown number must give a real empty string.
    EXPECT_STREQ(resources::ResourceText(id), "") << id;
  }
}

TEST(StringTable, EveryToolHintAndMenuCommandHasAText) {
  for (int i = 0; i < 18; ++i) {
    if (i == 1 || i == 14) continue;
    EXPECT_TRUE(resources::HasString(1001 + i)) << i;
  }
  for (int id : {101, 102, 103, 104, 105, 106, 107, 108, 110, 111, 180, 201, 209, 301, 307, 401, 405, 901, 904, 999})
    EXPECT_FALSE(resources::StringText(id).empty()) << id;
  for (int position = 0; position <= 5; ++position) EXPECT_FALSE(resources::StringText(position).empty());
}

TEST(StringTable, TheCreditsRunWithoutGapsFromTheFirstLine) {
  int n = 0;
  while (resources::HasString(resources::kFirstCreditLine + n)) ++n;
  EXPECT_GT(n, 3);
  EXPECT_FALSE(resources::HasString(resources::kFirstCreditLine + n + 1));
}

TEST(ResourceText, TwoTextsInARowShareOneBuffer) {
  const char* first = resources::ResourceText(2022);
  // The copy has to be taken before the second call; afterwards `first` shows the text of 2026.
  std::string copy = first;
  const char* second = resources::ResourceText(2026);
  EXPECT_EQ(first, second);  // the same buffer
  EXPECT_STREQ(first, "\rEs wurde noch kein Stichwort eingegeben!");
  EXPECT_EQ(copy, "\rKein (weiteres) Stichwort gefunden!");
}

}  // namespace
