#include "print/core/print_job.h"

#include <gtest/gtest.h>

namespace print {
namespace {

// One row 100 units high: the block is 101 (the last row counts 1 unless a font is taller), so
// a page of 505 holds 5 records.
PrintFormat FiveToAPage() {
  PrintFormat f = CreateFormat(210, 297, 2, 2, {1000, 1400, 50, 40, 10});
  PlaceObject(f, 1, 1, "Name", 9).font.height = 1;
  PlaceObject(f, 2, 2, "Tel.", 0).font.height = 1;  // a line of 1 unit
  return f;
}

TEST(PrintJobPages, CountsPagesAndTheirRecords) {
  const PrintFormat f = FiveToAPage();
  struct { int records, pageHeight, perPage, pages, firstOnLast, lastOnLast; } cases[] = {
      {10, 505, 5, 2, 5, 9},
      {11, 505, 5, 3, 10, 10},  // the third page holds one record
      {4, 101, 1, 4, 3, 3},     // one record a page: as many pages as records
      {3, 50, 1, 3, 2, 2},      // a block higher than the page still gets a page each
      {0, 505, 5, 0, 0, -1},
      {100000, 505, 5, 20000, 99995, 99999},  // more records than 16 bits count
  };
  for (auto c : cases) {
    PrintJob job(f, c.records, c.pageHeight);
    EXPECT_EQ(job.BlockHeight(), 101);
    EXPECT_EQ(job.RecordsPerPage(), c.perPage) << c.records << " / " << c.pageHeight;
    EXPECT_EQ(job.PageCount(), c.pages) << c.records << " / " << c.pageHeight;
    int lastPage = std::max(c.pages, 1);  // an empty list: page 1 holds nothing
    EXPECT_EQ(job.FirstOnPage(lastPage), c.firstOnLast) << c.records;
    EXPECT_EQ(job.LastOnPage(lastPage), c.lastOnLast) << c.records;
    EXPECT_FALSE(job.HasPage(c.pages + 1));
  }
}

TEST(PrintJobPages, PrintsEachRecordAtItsBlockAndSkipsRecordsTheListLost) {
  const PrintFormat f = FiveToAPage();
  PrintJob job(f, 11, 505);
  std::vector<std::string> drawn;
  auto fetch = [](int position, DataFieldValues* values) {
    if (position == 6) return false;  // no longer in the list
    (*values)[9] = "Name" + std::to_string(position) + "   ";
    return true;
  };
  auto draw = [&](const PrintObject& o, const std::string& text, int xOffset, int yOffset) {
    drawn.push_back(text + "@" + std::to_string(o.left + xOffset) + "," + std::to_string(o.top + yOffset));
  };
  job.PrintPage(2, fetch, draw);
  EXPECT_EQ(drawn, (std::vector<std::string>{"Name5@0,0", "Tel.@500,100", "Name7@0,202", "Tel.@500,302",
                                             "Name8@0,303", "Tel.@500,403", "Name9@0,404", "Tel.@500,504"}));
  EXPECT_EQ(job.LastPrinted(), 9);
}

TEST(PrintJobPages, PrintedTextDropsTrailingBlanksButKeepsTwoCharacters) {
  PrintObject text;
  PrintObject field;
  field.dataField = 18;
  DataFieldValues values;
  struct { std::string in, out; } cases[] = {
      {"Meier   ", "Meier"}, {"A   ", "A "}, {"   ", "  "}, {" ", " "}, {"", ""}, {"a b ", "a b"},
  };
  field.dataField = 17;
  for (const auto& c : cases) {
    text.text = c.in;
    values[17] = c.in;
    EXPECT_EQ(PrintedText(text, values), c.out) << "[" << c.in << "]";
    EXPECT_EQ(PrintedText(field, values), c.out) << "[" << c.in << "]";
  }
  // An empty birthday is the blank date picture: nothing is printed for it.
  field.dataField = 18;
  for (const char* empty : {"  .  .  ", "  .  .", "", "   "}) {
    values[18] = empty;
    EXPECT_EQ(PrintedText(field, values), "") << "[" << empty << "]";
  }
  field.text = "DATUM";
  values[18] = "17.03.95";
  EXPECT_EQ(PrintedText(field, values), "17.03.95");
  field.dataField = 21;  // beyond the data fields: the object's own text
  EXPECT_EQ(PrintedText(field, values), "DATUM");
}

}  // namespace
}  // namespace print
