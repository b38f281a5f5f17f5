// Birthdays ahead of time: the window across a year end and a leap day, ages, cards without a
// valid date, and the calendar file read back by an independent iCalendar parser.
#include "cardfile/core/birthdays.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <fstream>

#include "cardfile/core/controller.h"
#include "cardfile/core/schema.h"
#include "engine/errors.h"
#include "base/os.h"
#include "engine/work_area.h"
#include "command_output.h"
#include "scripted_host.h"
#include "engine_test.h"

using namespace cardfile;

namespace {

TEST(Birthdays, StoredDatesThatNameARealDay) {
  struct Case {
    const char* stored;
    bool valid;
  } cases[] = {
      {"19600229", true},  {"19610229", false}, {"19000229", false}, {"20000229", true},
      {"19950431", false}, {"19951231", true},  {"19950001", false}, {"19951300", false},
      {"        ", false}, {"1995031 ", false}, {"", false},         {"09991231", false},
  };
  for (const Case& c : cases) {
    CivilDate d;
    EXPECT_EQ(ParseStoredDate(c.stored, &d), c.valid) << c.stored;
  }
  // Days and dates agree over a range that crosses leap years and centuries.
  for (int64_t day = DaysFromCivil({1899, 12, 25}); day < DaysFromCivil({2101, 1, 5}); ++day)
    ASSERT_EQ(DaysFromCivil(CivilFromDays(day)), day);
  EXPECT_EQ(DaysFromCivil({1970, 1, 1}), 0);
  EXPECT_EQ(CivilFromDays(DaysFromCivil({2024, 2, 28}) + 1), (CivilDate{2024, 2, 29}));
}

std::vector<std::pair<int32_t, std::string>> Listed(const std::vector<UpcomingBirthday>& list) {
  std::vector<std::pair<int32_t, std::string>> out;
  for (const auto& b : list) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %d +%d", b.date.year, b.date.month, b.date.day, b.age,
                  b.daysAhead);
    out.emplace_back(b.card.recNo, buf);
  }
  return out;
}

TEST(Birthdays, WindowAcrossTheYearEndAndLeapDays) {
  std::vector<BirthdayCard> cards = {
      {1, {1950, 12, 24}, "Heiligabend"},
      {2, {1980, 1, 2}, "Neujahr"},
      {3, {1960, 2, 29}, "Schalttag"},
      {4, {1990, 12, 20}, "Heute"},
      {5, {1970, 1, 4}, "Zu spaet"},
      {6, {2027, 1, 1}, "Noch nicht geboren"},
      {8, {2026, 12, 21}, "Morgen geboren"},
      {7, {1999, 12, 19}, "Gestern"},
  };
  using Row = std::pair<int32_t, std::string>;
  EXPECT_EQ(Listed(UpcomingBirthdays(cards, {2026, 12, 20}, 14)),
            (std::vector<Row>{{4, "2026-12-20 36 +0"}, {1, "2026-12-24 76 +4"}, {2, "2027-01-02 47 +13"}}));
  // 12 days end on 1 January, 15 take in the 4th; yesterday's birthday is a year ahead. A card
  // born later than a year before its birthday (not yet born, or born that day) never shows.
  EXPECT_EQ(UpcomingBirthdays(cards, {2026, 12, 20}, 12).size(), 2u);
  EXPECT_EQ(UpcomingBirthdays(cards, {2026, 12, 20}, 15).size(), 4u);
  EXPECT_EQ(UpcomingBirthdays(cards, {2026, 12, 20}, 365).size(), 6u);
  EXPECT_EQ(Listed(UpcomingBirthdays(cards, {2026, 12, 20}, 0)), (std::vector<Row>{{4, "2026-12-20 36 +0"}}));

  // 29 February shows on 28 February of a common year and on the 29th of a leap year.
  EXPECT_EQ(Listed(UpcomingBirthdays(cards, {2027, 2, 27}, 3)), (std::vector<Row>{{3, "2027-02-28 67 +1"}}));
  EXPECT_EQ(Listed(UpcomingBirthdays(cards, {2028, 2, 27}, 3)), (std::vector<Row>{{3, "2028-02-29 68 +2"}}));
  EXPECT_TRUE(UpcomingBirthdays(cards, {2028, 3, 1}, 300).size() < cards.size());
}

// A small card file: dates as the table stores them, among them blanks and an impossible day.
class BirthdayFileTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    path_ = dir_.file("geburtstage.dbf");
    ASSERT_TRUE(CreateCardTable(path_));
    struct Card {
      const char* first;
      const char* name;
      const char* firm;
      const char* stored;
    } cards[] = {
        {"Hans", "Meier", "", "19501224"},
        {"", "", "Gr\xFC" "n, Wei\xDF & Co; KG", "19600229"},  // a firm: commas, semicolon, umlauts
        {"Ohne", "Datum", "", "        "},
        {"Falsches", "Datum", "", "19950230"},
        // A summary longer than one line of the calendar file.
        {"Hans-J\xFCrgen, G\xFCnther; Bj\xF6rn \xD6", "M\xFCller-L\xFC" "denscheidt-K\xFCnzelsau", "", "19051003"},
    };
    engine::Use(base::os::QuotedFileName(path_), &CardImage, sizeof CardImage);
    for (const Card& c : cards) {
      engine::ClearRecord();
      CardImage.Feld9 = c.first;
      CardImage.Feld10 = c.name;
      CardImage.Feld1 = c.firm;
      engine::Append();
      // The stored form goes in directly, so that even an impossible date reaches the file.
      engine::Poke(c.stored, 18, engine::RecNo());
    }
    engine::Use("", nullptr, 0);
    ASSERT_EQ(engine::DbErrorCode, 0);
  }
  std::string path_;
};

TEST_F(BirthdayFileTest, CardsWithoutAValidDateAreLeftOut) {
  std::vector<BirthdayCard> cards;
  ASSERT_TRUE(ReadBirthdayCards(path_, &cards));
  ASSERT_EQ(cards.size(), 3u);
  EXPECT_EQ(cards[0].recNo, 1);
  EXPECT_EQ(cards[0].name, "Hans Meier");
  EXPECT_EQ(cards[0].born, (CivilDate{1950, 12, 24}));
  EXPECT_EQ(cards[1].name, "Gr\xFC" "n, Wei\xDF & Co; KG");
  EXPECT_EQ(cards[2].recNo, 5);
  EXPECT_EQ(cards[2].born, (CivilDate{1905, 10, 3}));  // the century of the stored date, not a guess
}

TEST_F(BirthdayFileTest, CalendarFileReadBackByAnotherParser) {
  const std::string ics = dir_.file("geburtstage.ics");
  std::string cmd = std::string("'") + KORVENDB_PATH + "' birthdays '" + path_ + "' --days 10 --today 20261220 --ics '" +
                    ics + "' 2>/dev/null";
  int rc = 0;
  std::string out = CommandOutput(cmd, &rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(out, "2026-12-24\t76\t1\tHans Meier\n");

  std::string text = ReadFileBytes(ics);
  for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    EXPECT_LE(end - start, 75u) << text.substr(start, end - start);
  // The same card file gives the same UIDs.
  EXPECT_NE(text.find("UID:korven-" + CardFileId(path_) + "-1\r\n"), std::string::npos);

  const std::string script = dir_.file("read.py");
  std::ofstream(script) << R"(import sys, icalendar
cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())
for e in cal.walk('VEVENT'):
    r = e['RRULE']
    print(e['UID'].split('-')[-1], e.decoded('DTSTART').isoformat(), str(e['SUMMARY']),
          r['FREQ'][0], r.get('BYMONTHDAY', [''])[0], sep='|')
)";
  std::string read = "/usr/bin/python3 '" + script + "' '" + ics + "'";
  std::string events = CommandOutput(read, &rc);
  ASSERT_EQ(rc, 0) << "python3-icalendar missing?";
  EXPECT_EQ(events,
            "1|1950-12-24|Hans Meier|YEARLY|\n"
            "2|1960-02-29|Grün, Weiß & Co; KG|YEARLY|-1\n"
            "5|1905-10-03|Hans-Jürgen, Günther; Björn Ö Müller-Lüdenscheidt-Künzelsau|YEARLY|\n");
  EXPECT_NE(text.find("\r\n "), std::string::npos);  // the long summary was folded
}

// The window's list: the open card file's cards in date order (not by name), each with its day
// and the age turned; cards without a valid date stay out; the next list is sorted again.
TEST_F(BirthdayFileTest, ListedInTheWindowByDateWithTheAge) {
  ScriptedHost host;
  CardFileController w(host);
  ASSERT_TRUE(w.Open(path_, false));
  EXPECT_EQ(w.ShowBirthdays({2026, 12, 20}, 300), 3);
  EXPECT_EQ(w.ListTitle(), "Geburtstage der nächsten 300 Tage");
  std::vector<std::string> rows;
  for (int i = 0; i < w.List().Count(); ++i)
    rows.push_back(std::to_string(w.List().At(i).record) + " " + w.RowNote(w.List().At(i).record));
  EXPECT_EQ(rows, (std::vector<std::string>{"1 Do 24.12. 76", "2 So 28.02. 67", "5 So 03.10. 122"}));
  EXPECT_EQ(host.totalCount, 3);

  EXPECT_EQ(w.ShowBirthdays({2026, 12, 24}, 0), 1);
  EXPECT_EQ(w.RowNote(1), "heute 76");
  EXPECT_EQ(w.ShowBirthdays({2026, 12, 23}, 1), 1);
  EXPECT_EQ(w.RowNote(1), "morgen 76");
  EXPECT_EQ(w.ShowBirthdays({2026, 12, 25}, 14), 0);

  w.ShowBirthdays({2026, 12, 20}, 300);
  w.ShowAll();
  EXPECT_EQ(w.RowNote(1), "");
  EXPECT_FALSE(w.List().KeepsAddedOrder());
  EXPECT_EQ(w.List().Count(), 5);
  w.Destroy();
}

TEST_F(BirthdayFileTest, SettingsKeptInTheProfile) {
  const std::string ini = dir_.file("KORVEN.INI");
  BirthdayListSettings s = ReadBirthdayListSettings(ini);  // no file: the defaults
  EXPECT_EQ(s.days, 14);
  EXPECT_FALSE(s.atStart);
  EXPECT_FALSE(ShowBirthdaysAtStart(s, {2026, 12, 20}));
  s.days = 30;
  s.atStart = true;
  ASSERT_TRUE(WriteBirthdayListSettings(ini, s));
  s = ReadBirthdayListSettings(ini);
  EXPECT_EQ(s.days, 30);
  EXPECT_TRUE(ShowBirthdaysAtStart(s, {2026, 12, 20}));
  s.lastShown = {2026, 12, 20};
  ASSERT_TRUE(WriteBirthdayListSettings(ini, s));
  s = ReadBirthdayListSettings(ini);
  EXPECT_FALSE(ShowBirthdaysAtStart(s, {2026, 12, 20}));  // once a day
  EXPECT_TRUE(ShowBirthdaysAtStart(s, {2026, 12, 21}));
  // A hand-edited value out of range is held to the range; a bad day counts as never shown.
  std::ofstream(ini) << "[Geburtstage]\r\nTage=9999\r\nBeimStart=1\r\nZuletztGezeigt=gestern\r\n";
  s = ReadBirthdayListSettings(ini);
  EXPECT_EQ(s.days, BirthdayListSettings::kMaxDays);
  EXPECT_TRUE(ShowBirthdaysAtStart(s, {2026, 12, 20}));
}

}  // namespace
