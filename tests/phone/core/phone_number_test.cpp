// Telephone numbers as people write them, to the one form they are compared in and to the
// tel: URI the desktop dials.
#include "phone/core/phone_number.h"

#include <gtest/gtest.h>

namespace {

using phone::NormalisePhoneNumber;
using phone::NumberRules;
using phone::TelUri;

TEST(PhoneNumber, WrittenFormsComeToOneNumber) {
  NumberRules stuttgart{"49", "0711"};
  struct Case {
    const char* written;
    const char* normal;
  } cases[] = {
      {"0711/123 45-6", "0711123456"},
      {"0711 123456", "0711123456"},
      {"(0711) 12 34 56", "0711123456"},
      {"+49 711 123456", "0711123456"},
      {"+49 (0)711 123456", "0711123456"},
      {"0049 711 123456", "0711123456"},
      {"+49-711-123456", "0711123456"},
      {"123456", "0711123456"},             // a local number gets the own area code
      {"0711.12.34.56", "0711123456"},
      {"+33 1 42 68 53 00", "+33142685300"},  // another country keeps its code
      {"0033 1 42 68 53 00", "+33142685300"},
      {"0711 12345 App. 67", "07111234567"},  // an extension is dialled after the number
      {"0711 12345 Durchwahl 67", "07111234567"},
      {"", ""},
      {"   ", ""},
      {"siehe Memo", ""},
      {"12", ""},                            // too short to be a number
      {"0711 12+34", ""},                    // "+" only in front
      {"0711 App.", ""},                     // an extension word without digits
  };
  for (const Case& c : cases) EXPECT_EQ(NormalisePhoneNumber(c.written, stuttgart), c.normal) << c.written;

  // Without a known area code a local number stays local; with another country code +49 is foreign.
  EXPECT_EQ(NormalisePhoneNumber("123456", NumberRules{"49", ""}), "123456");
  EXPECT_EQ(NormalisePhoneNumber("123456", NumberRules{"49", "711"}), "0711123456");
  EXPECT_EQ(NormalisePhoneNumber("+49 711 123456", NumberRules{"43", ""}), "+49711123456");
  EXPECT_EQ(NormalisePhoneNumber("+43 1 234567", NumberRules{"43", ""}), "01234567");
}

TEST(PhoneNumber, TelUrisAreGlobalNumbers) {
  NumberRules stuttgart{"49", "0711"};
  struct Case {
    const char* written;
    NumberRules rules;
    const char* uri;
  } cases[] = {
      {"0711/123 45-6", stuttgart, "tel:+49711123456"},
      {"+49 (0)711 123456", stuttgart, "tel:+49711123456"},
      {"123456", stuttgart, "tel:+49711123456"},
      {"123456", NumberRules{"49", ""}, "tel:123456;phone-context=+49"},
      {"+33 1 42 68 53 00", stuttgart, "tel:+33142685300"},
      {"0711 12345 App. 67", stuttgart, "tel:+4971112345;ext=67"},
      {"0171 2345678", stuttgart, "tel:+491712345678"},
      {"01 234567", NumberRules{"43", ""}, "tel:+431234567"},
      {"keine", stuttgart, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TelUri(c.written, c.rules), c.uri) << c.written;
}

}  // namespace
