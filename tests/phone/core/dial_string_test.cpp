/*
 * Checks how DialString turns a written number into the text for the modem: it keeps the digits,
 * drops the own area code where it leads them, and puts the dial command in front. A number
 * without digits gives an empty text, not a bare dial command.
 */
#include <gtest/gtest.h>

#include "phone/core/dial_string.h"

namespace phone {
namespace {

TEST(DialString, TableOfNumbers) {
  struct Case {
    const char* areaCode;
    // Carries its own trailing blank: DialString joins it to the digits as it stands.
    const char* dialCommand;
    const char* number;
    const char* dial;
  } const cases[] = {
      {"", "AT DP ", "030 / 123 45-67", "AT DP 0301234567"},
      {"030", "AT DP ", "030 1234567", "AT DP 1234567"},
      {"030", "AT DP ", "(030) 12 34 567", "AT DP 1234567"},
      {"030", "AT DT ", "030/1234-567", "AT DT 1234567"},
      {"030", "AT DP ", "089 4030 123", "AT DP 0894030123"},   // the code inside another number stays
      {"030", "AT DP ", "+49 30 1234567", "AT DP 49301234567"},  // "+" is not a digit
      {"030", "AT DP ", "0049 30 1234567", "AT DP 0049301234567"},
      {"", "AT DP ", "Tel. 0 40-1, Zentrale", "AT DP 0401"},
      {"", "AT DP ", "", ""},
      {"", "", " - - ", ""},
      {"", "", "5", "5"},
      {"", "AT DP ", "12-P-34", "AT DP 1234"},  // letters and the pause character fall away
  };
  for (const Case& c : cases) {
    ModemSettings s;
    s.LocalAreaCode = c.areaCode;
    s.DialCommand = c.dialCommand;
    EXPECT_EQ(DialString(s, c.number), c.dial) << "number \"" << c.number << "\" area \"" << c.areaCode << "\"";
  }
}

}  // namespace
}  // namespace phone
