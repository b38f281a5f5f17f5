/*
 * Checks how the engine picks a date format and converts, normalises and validates dates in it.
 * The format code and the century base are shared state in the engine: InitDates derives them from
 * the environment and the current year, while the conversion tests set them directly before
 * calling. Stored dates are eight digits, year first. Display texts follow the format code and
 * show two year digits, so the century base has to supply the rest when they are read back. Most
 * tests run a table of cases and print the failing input with the result.
 */
#include "engine/dates.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>

#include "engine_test.h"

using namespace engine;

namespace {

// Sets the variables that decide the country and puts the old values back afterwards.
class ScopedEnv {
 public:
  // Each old value is copied into a string before the variable changes, because setenv may
  // invalidate the pointer getenv returned. An empty optional removes the variable, which is not
  // the same as setting it to an empty text.
  ScopedEnv(std::map<std::string, std::optional<std::string>> vars) {
    for (auto& [name, value] : vars) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }
  // A variable that did not exist before is removed again rather than left empty, so later tests
  // see the environment they started with.
  ~ScopedEnv() {
    for (auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }

 private:
  // Holds the earlier value by variable name; nullopt means the variable was not set.
  std::map<std::string, std::optional<std::string>> saved_;
};

const std::nullopt_t kUnset = std::nullopt;

}  // namespace

class DatesTest : public EngineTest {};

TEST_F(DatesTest, CountryFromCountryVariableOrLocale) {
  // The expected pair is the country number and the format code derived from it. "049,850" gives
  // country 49 and code 5, with the part after the comma ignored. "490" is kept as a number but
  // gets code 0. "4x" yields 0 even though LANG names Germany: a COUNTRY that is not empty keeps
  // the locale out.
  struct Case {
    std::optional<std::string> country, lcAll, lcTime, lang;
    int expectCountry;
    int expectCode;
  } cases[] = {
      {"049,850", kUnset, kUnset, "en_US.UTF-8", 49, 5},  // COUNTRY wins over the locale
      {"1", kUnset, kUnset, "de_DE.UTF-8", 1, 0},
      {"7", kUnset, kUnset, kUnset, 7, 8},
      {"490", kUnset, kUnset, kUnset, 490, 0},
      {" 0 3 3", kUnset, kUnset, kUnset, 33, 4},          // blanks removed, leading 0 dropped
      {"4x", kUnset, kUnset, "de_DE", 0, 0},               // not a number
      {"", kUnset, kUnset, "de_DE.UTF-8", 49, 5},          // empty: the locale decides
      {kUnset, kUnset, kUnset, "en_US.UTF-8", 1, 0},
      {kUnset, "it_IT.UTF-8", "de_DE", "en_US", 39, 3},    // LC_ALL before LC_TIME before LANG
      {kUnset, kUnset, "es_ES@euro", "en_US", 34, 6},
      {kUnset, kUnset, kUnset, "fr_FR", 33, 4},
      {kUnset, kUnset, kUnset, "en_GB.ISO-8859-1", 44, 2},
      {kUnset, kUnset, kUnset, "de_CH.UTF-8", 41, 0},
      {kUnset, kUnset, kUnset, "de_AT.UTF-8", 43, 0},
      {kUnset, kUnset, kUnset, "nl_NL.UTF-8", 31, 0},
      {kUnset, kUnset, kUnset, "fr_CA.UTF-8", 2, 7},
      {kUnset, kUnset, kUnset, "C.UTF-8", 0, 0},
      {kUnset, kUnset, kUnset, kUnset, 0, 0},
  };
  for (const auto& c : cases) {
    // The variables must be in place before InitDates reads them. The object lives for one round,
    // so no case inherits settings from the one before.
    ScopedEnv env({{"COUNTRY", c.country}, {"LC_ALL", c.lcAll}, {"LC_TIME", c.lcTime}, {"LANG", c.lang}});
    InitDates();
    std::string tag = c.country.value_or("-") + "/" + c.lcAll.value_or("-") + "/" +
                      c.lcTime.value_or("-") + "/" + c.lang.value_or("-");
    EXPECT_EQ(CountryCode(), c.expectCountry) << tag;
    EXPECT_EQ(DateFormatCode(), c.expectCode) << tag;
  }
}

TEST_F(DatesTest, CenturyBaseComesFromTheCurrentYear) {
  InitDates();
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // tm_year counts from 1900, and the integer division drops the last two digits: 2024 / 100 * 100
  // is 2000.
  EXPECT_EQ(CenturyBase(), (tm.tm_year + 1900) / 100 * 100);
}

TEST_F(DatesTest, StoredAndDisplayInEachFormat) {
  // The century is chosen to match each stored year, so that both directions agree: "17.03.95"
  // reads back as 19950317 with base 1900 and as 20950317 with base 2000.
  struct Case { uint8_t code; int century; const char* stored; const char* display; } cases[] = {
      {5, 1900, "19950317", "17.03.95"},
      {5, 2000, "20950317", "17.03.95"},
      {0, 1900, "19950317", "03/17/95"},
      {2, 1900, "19950317", "17/03/95"},
      {3, 1900, "19950317", "17-03-95"},
      {4, 2000, "20241224", "24.12.24"},
      {8, 1900, "19601224", "24.12.60"},
  };
  for (const auto& c : cases) {
    SetDateFormatCode(c.code);
    SetCenturyBase(c.century);
    EXPECT_EQ(StoredToDisplay(c.stored), c.display) << int(c.code) << " " << c.stored;
    EXPECT_EQ(DisplayToStored(c.display), c.stored) << int(c.code) << " " << c.display;
  }
  // The stored year's century is not shown; reading it back gives the current century.
  SetDateFormatCode(5);
  SetCenturyBase(2000);
  // The round trip is lossy: 1995 is shown as 95, and base 2000 turns that into 2095.
  EXPECT_EQ(DisplayToStored(StoredToDisplay("19950317")), "20950317");
  // A four-digit year in a display text is kept as it stands.
  EXPECT_EQ(DisplayToStored("17.03.1995"), "19950317");
}

TEST_F(DatesTest, BlankDatesInEveryForm) {
  SetDateFormatCode(5);
  EXPECT_EQ(BlankDisplayDate(), "  .  .  ");
  EXPECT_EQ(StoredToDisplay("        "), "  .  .  ");
  EXPECT_EQ(StoredToDisplay(""), "  .  .  ");
  // Blank texts of eight and ten characters count, with any of the three separators whatever the
  // current format. All become the eight blanks of an empty stored date.
  for (const char* blank : {"", "        ", "          ", "  /  /  ", "  /  /    ", "  -  -  ",
                            "  -  -    ", "  .  .  ", "  .  .    "})
    EXPECT_EQ(DisplayToStored(blank), "        ") << "[" << blank << "]";
  EXPECT_FALSE(IsValidDate("  .  .  "));
  SetDateFormatCode(0);
  EXPECT_EQ(BlankDisplayDate(), "  /  /  ");
  EXPECT_EQ(StoredToDisplay("        "), "  /  /  ");
  SetDateFormatCode(3);
  EXPECT_EQ(BlankDisplayDate(), "  -  -  ");
  EXPECT_EQ(StoredToDisplay("        "), "  -  -  ");
}

TEST_F(DatesTest, NormaliseAndDisplayFromAmerican) {
  // The result is in American order, month first, with day and month padded to two digits. With
  // code 5, "17.3.95" is read as day 17, month 3 and becomes "03/17/95".
  struct Case { uint8_t code; const char* in; const char* normalised; } cases[] = {
      {0, "3/7/95", "03/07/95"},
      {5, "3/7/95", "07/03/95"},  // day first: 3 July
      {5, "17.3.95", "03/17/95"},
      {5, "1-2-1995", "02/01/1995"},
      {3, "17-03-95", "03/17/95"},
      {0, "19950317", "19950317"},  // no separator: unchanged
      {5, "1.2.19955", "02/01/1995"},  // the year part is cut to four characters
  };
  for (const auto& c : cases) {
    SetDateFormatCode(c.code);
    EXPECT_EQ(NormaliseDate(c.in), c.normalised) << int(c.code) << " " << c.in;
  }
  // With two separators the last one tested ('/', '.', '-') decides the split.
  SetDateFormatCode(0);
  // Splitting at '-' leaves "1/2", "3" and "4". The first part is already longer than two
  // characters and stays as it is; the others are padded to 03 and 04.
  EXPECT_EQ(NormaliseDate("1/2-3-4"), "1/2/03/04");

  SetDateFormatCode(0);
  EXPECT_EQ(DisplayFromAmerican("03/17/95"), "03/17/95");
  SetDateFormatCode(5);
  EXPECT_EQ(DisplayFromAmerican("03/17/95"), "17.03.95");
  SetDateFormatCode(3);
  EXPECT_EQ(DisplayFromAmerican("03/17/95"), "17-03-95");
  SetDateFormatCode(2);
  EXPECT_EQ(DisplayFromAmerican("03/17/95"), "17/03/95");
}

TEST_F(DatesTest, Validity) {
  // The century matters only for two-digit years, where it can decide whether 29 February exists.
  // "29.02.00" is valid with base 2000 but not with 1900, whereas a four-digit year ignores the
  // base.
  struct Case { uint8_t code; int century; const char* text; bool valid; } cases[] = {
      {5, 1900, "29.02.96", true},
      {5, 1900, "29.02.95", false},
      {5, 1900, "31.04.95", false},
      {5, 1900, "30.02.96", false},
      {5, 1900, "31.12.95", true},
      {5, 1900, "31.06.95", false},
      {5, 1900, "31.07.95", true},
      {5, 1900, "32.01.95", false},
      {5, 1900, "00.01.95", false},
      {5, 1900, "01.13.95", false},
      {5, 1900, "1.1.95", true},
      {5, 1900, "29.02.2000", true},
      {5, 1900, "29.02.1900", false},
      {5, 2000, "29.02.00", true},   // 2000 is a leap year
      {5, 1900, "29.02.00", false},  // 1900 is not
      {5, 1900, "17.03.995", false},  // length 9
      {5, 1900, "ab.03.95", false},
      {0, 1900, "3/7/95", true},
      {0, 1900, "2/29/96", true},
      {0, 1900, "29/2/96", false},
      {3, 1900, "17-03-95", true},
  };
  for (const auto& c : cases) {
    SetDateFormatCode(c.code);
    SetCenturyBase(c.century);
    EXPECT_EQ(IsValidDate(c.text), c.valid) << int(c.code) << " " << c.century << " " << c.text;
  }
}

// Dates as people type them into other programs; a text that is no real day gives nothing,
// never a stored date made of the wrong digits.
TEST_F(DatesTest, WrittenDates) {
  // The separator helps decide the order. With slashes the format code counts: "6/2/1964" is 6
  // February under code 5 and 2 June under code 0. With dots the day comes first even under code
  // 0, and a leading four-digit year means year, month, day. Mixed separators, three-digit years
  // and digits without separators are refused.
  struct Case { uint8_t code; const char* text; const char* stored; } cases[] = {
      {5, "1.1.1960", "19600101"},   {5, "1.12.1960", "19601201"}, {5, "14.3.75", "20750314"},
      {5, "1.1.60", "20600101"},     {5, " 06.02.1964 ", "19640206"}, {5, "1964-02-06", "19640206"},
      {5, "1964-2-6", "19640206"},   {5, "6/2/1964", "19640206"},  {0, "6/2/1964", "19640602"},
      {0, "6.2.1964", "19640206"},   {3, "6-2-64", "20640206"},    {5, "29.2.2000", "20000229"},
      {5, "29.2.1900", nullptr},     {5, "31.4.1960", nullptr},    {5, "1.13.1960", nullptr},
      {5, "1.1.960", nullptr},       {5, "1.1.", nullptr},         {5, "1.1", nullptr},
      {5, "1.2-1960", nullptr},      {5, "19600101", nullptr},     {5, "0.1.1960", nullptr},
      {5, "1.1.0000", nullptr},      {5, "1960-1-1-1", nullptr},   {5, "Jan 1960", nullptr},
      {5, "", nullptr},              {5, "  .  .  ", nullptr},
  };
  // One base serves all cases, so the two-digit year in "14.3.75" becomes 2075.
  SetCenturyBase(2000);
  for (const auto& c : cases) {
    SetDateFormatCode(c.code);
    // The marker text shows up in the comparison if the call reports success without writing a
    // date.
    std::string stored = "unset";
    EXPECT_EQ(ReadWrittenDate(c.text, &stored), c.stored != nullptr) << c.text;
    if (c.stored) EXPECT_EQ(stored, c.stored) << c.text;
  }
  EXPECT_TRUE(IsStoredDate("19640206"));
  // Eight characters are not enough: they must all be digits and name a real day. "19610229" fails
  // because 1961 is no leap year, "00000101" because of its year 0, and "1960010" is one digit
  // short.
  for (const char* bad : {"2060.11.", "9602.1. ", "20053.14", "19610229", "00000101", "1960010"})
    EXPECT_FALSE(IsStoredDate(bad)) << bad;
}

TEST_F(DatesTest, LeapYears) {
  // The century years carry the test: 1900 and 2100 divide by 100 but not by 400 and are no leap
  // years, while 2000 divides by 400 and is one.
  EXPECT_TRUE(IsLeapYear(1996));
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(1995));
  EXPECT_FALSE(IsLeapYear(2100));
}
