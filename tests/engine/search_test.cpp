#include <gtest/gtest.h>

#include "base/charset.h"
#include "work_area_fixture.h"

using namespace engine;

class SearchTest : public WorkAreaTest {
 protected:
  // Fields A C(5), B C(10), C C(10); each row gives the three texts, a leading '*' on the
  // first marks the record deleted.
  void Table(const std::vector<std::vector<std::string>>& rows) {
    Create("s.dbf", {F("A", 'C', 5), F("B", 'C', 10), F("C", 'C', 10)});
    Use("s", nullptr, 0);
    ASSERT_EQ(DbErrorCode, 0);
    for (const auto& row : rows) {
      ClearRecord();
      std::string a = row[0];
      *FieldAddress(0) = !a.empty() && a[0] == '*';
      if (*FieldAddress(0)) a = a.substr(1);
      SetC(1, a);
      SetC(2, row[1]);
      SetC(3, row[2]);
      Append();
    }
    ASSERT_EQ(DbErrorCode, 0);
    GoTop();
  }
  // Searches and returns "record/field", or "-/0" with the record the area went back to.
  std::string Find(const std::string& text, int restriction = 0, bool fromTop = true) {
    uint8_t field = static_cast<uint8_t>(restriction);
    bool found = Search(text, field, fromTop);
    return (found ? std::to_string(RecNo()) : "-" + std::to_string(RecNo())) + "/" + std::to_string(field);
  }
};

TEST_F(SearchTest, FoldingCoversAsciiAndDosAccentsOnly) {
  Table({{"", "M\x9Aller", ""},     // DOS Ü
         {"", "m\x81ller", ""},     // DOS ü
         {"", "M\xFCller", ""},     // Windows ü
         {"", "M\xDCLLER", ""}});  // Windows Ü
  struct {
    std::string text;
    std::string first;
  } cases[] = {
      {"m\x81LLER", "1/2"},   // 0x81 finds 0x9A
      {"M\x9Aller", "1/2"},   // and the reverse
      {"M\xFCller", "3/2"},   // 0xFC is compared as it is
      {"m\xDCller", "4/2"},   // a-z always fold
      {"M\xDC" "ller", "4/2"},
  };
  for (const auto& c : cases) EXPECT_EQ(Find(c.text), c.first) << c.text;
  GO(1);
  EXPECT_EQ(Find("m\x81ller", 0, false), "2/2");  // from record 2 on
  EXPECT_EQ(Find("M\xFC" "LLER", 0, false), "3/2");
  EXPECT_EQ(Find("M\xFC" "LLER", 0, false), "-3/0");  // not found again after 3: back on 3
}

TEST_F(SearchTest, MatchesMustLieInOneField) {
  Table({{"Hans ", "Meier", "Berlin"},
         {"", "Hans Meier", "Hamburg"},
         {"", "x", "Hans Meier"}});
  EXPECT_EQ(Find("hans meier"), "2/2");  // record 1 holds the bytes, but across two fields
  EXPECT_EQ(Find("Hans Meier", 3), "3/3");
  EXPECT_EQ(Find("hamburg"), "2/3");
  EXPECT_EQ(Find("   "), "-2/0");  // an empty text returns at once, the area stays on 2
}

TEST_F(SearchTest, RestrictionStartAndDeletedRecords) {
  Table({{"", "Schulz", "Bonn"},
         {"*", "Lehmann", "Bonn"},
         {"", "Lehmann", "Köln"},
         {"", "Bonner", "Essen"}});
  GO(3);
  // Field 3 restriction: "Lehmann" only stands in field 2; the area returns to record 3.
  EXPECT_EQ(Find("Lehmann", 3), "-3/0");
  EXPECT_EQ(Find("Lehmann", 2), "2/2");
  EXPECT_EQ(Find("Bonn", 9), "1/3");  // a restriction above the field count counts as none

  GO(1);
  EXPECT_EQ(Find("Bonn", 0, false), "2/3");  // record 1 itself is not searched again
  EXPECT_EQ(Find("bonn", 2, false), "4/2");

  SetHideDeleted(true);
  GO(1);
  EXPECT_EQ(Find("Lehmann"), "3/2");
  EXPECT_EQ(Find("Bonn", 3, false), "-3/0");
}

TEST_F(SearchTest, LongTablesAreScannedInBlocksAndEndOfFileIsKept) {
  std::vector<std::vector<std::string>> rows(6000, {"", "Füller", "Text"});  // 156,000 bytes
  rows[4321] = {"", "Treffer", "Ziel"};
  rows[5999] = {"", "Ende", "Ziel"};
  Table(rows);
  EXPECT_EQ(Find("ziel"), "4322/3");
  EXPECT_EQ(Find("ziel", 0, false), "6000/3");
  SKIP(1);
  ASSERT_TRUE(dEOF());
  // From the top, candidates are visited; nothing matches, and the area is back at the end.
  EXPECT_EQ(Find("Ziel", 2), "-6001/0");
  EXPECT_TRUE(dEOF());
  EXPECT_EQ(Find("Ziel", 0, false), "-6001/0");  // nothing after the end of file
}
