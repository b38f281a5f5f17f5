// Dialling through the desktop: the tel: URI handed to a stand-in for the desktop's program,
// what the user is told when none takes it, and where the choice of modem or desktop is kept.
#include "phone/core/desktop_dial.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "engine/dates.h"
#include "temp_dir.h"

namespace phone {
namespace {

TEST(DesktopDial, NumbersGoAsGlobalTelUris) {
  ModemSettings settings;
  settings.LocalAreaCode = "0711";
  setenv("COUNTRY", "049", 1);
  engine::InitDates();
  const NumberRules rules = DialRules(settings);
  EXPECT_EQ(rules.countryCode, "49");
  std::vector<std::string> handed;
  UriOpener desktop = [&](const std::string& uri) {
    handed.push_back(uri);
    return true;
  };
  struct Case {
    const char* typed;  // Windows-1252
    const char* uri;
  } cases[] = {
      {"0711/123 45-6", "tel:+49711123456"},         // own area code
      {"123456", "tel:+49711123456"},                // local: the own area code goes in front
      {"(089) 12 34 56", "tel:+4989123456"},         // another area code
      {"+33 1 42 68 53 00", "tel:+33142685300"},     // another country
      {"0049 30 123456", "tel:+4930123456"},         // international prefix
      {"0711 12345 App. 67", "tel:+4971112345;ext=67"},
  };
  for (const Case& c : cases) {
    std::string uri;
    EXPECT_EQ(DialThroughDesktop(c.typed, rules, desktop, &uri), DesktopDialResult::kHandedOver) << c.typed;
    EXPECT_EQ(uri, c.uri) << c.typed;
  }
  ASSERT_EQ(handed.size(), std::size(cases));
  EXPECT_EQ(handed.back(), "tel:+4971112345;ext=67");
  EXPECT_EQ(DesktopDialText(DesktopDialResult::kHandedOver, "123456", "tel:+49711123456"),
            "An das Telefonieprogramm übergeben: tel:+49711123456");

  // Without an own area code a local number keeps its context; the country comes from the
  // date settings.
  settings.LocalAreaCode.clear();
  setenv("COUNTRY", "043", 1);
  engine::InitDates();
  std::string uri;
  DialThroughDesktop("123456", DialRules(settings), desktop, &uri);
  EXPECT_EQ(uri, "tel:123456;phone-context=+43");
  setenv("COUNTRY", "049", 1);
  engine::InitDates();
}

TEST(DesktopDial, NoProgramOrNoNumberIsSaid) {
  const NumberRules rules{"49", "0711"};
  int calls = 0;
  UriOpener none = [&](const std::string&) {
    ++calls;
    return false;
  };
  EXPECT_EQ(DialThroughDesktop("0711 1234", rules, none), DesktopDialResult::kNoHandler);
  EXPECT_EQ(DialThroughDesktop("0711 1234", rules, UriOpener{}), DesktopDialResult::kNoHandler);
  EXPECT_EQ(DialThroughDesktop("Zentrale", rules, none), DesktopDialResult::kNoNumber);
  EXPECT_EQ(calls, 1);  // a text that is no number is not handed on
  EXPECT_NE(DesktopDialText(DesktopDialResult::kNoHandler, "0711 1234", "tel:+497111234").find("kein Programm"),
            std::string::npos);
  EXPECT_EQ(DesktopDialText(DesktopDialResult::kNoNumber, "Zentrale \xFC", ""), "„Zentrale ü“ ist keine Telefonnummer.");
}

// A card's number as the form shows it (UTF-8): blank dials nothing, a number is handed over,
// a text that is no number is said in the program's characters.
TEST(DesktopDial, ShownNumbersFromACard) {
  const NumberRules rules{"49", "0711"};
  std::vector<std::string> handed;
  UriOpener desktop = [&](const std::string& uri) {
    handed.push_back(uri);
    return true;
  };
  EXPECT_EQ(DialShownNumberThroughDesktop("   ", rules, desktop), "");
  EXPECT_EQ(DialShownNumberThroughDesktop("0711 1234", rules, desktop), "");
  EXPECT_EQ(handed, std::vector<std::string>{"tel:+497111234"});
  EXPECT_EQ(DialShownNumberThroughDesktop("Zentrale ü", rules, desktop), "„Zentrale ü“ ist keine Telefonnummer.");
  EXPECT_EQ(handed.size(), 1u);
}

TEST(DesktopDial, RouteKeptInTheProfileWithTheDesktopWithoutAModem) {
  TempDir dir;
  const std::string ini = dir.file("KORVEN.INI");
  EXPECT_EQ(ReadDialRoute(ini, false), DialRoute::kDesktop);
  EXPECT_EQ(ReadDialRoute(ini, true), DialRoute::kModem);
  ASSERT_TRUE(WriteDialRoute(ini, DialRoute::kDesktop));
  EXPECT_EQ(ReadDialRoute(ini, true), DialRoute::kDesktop);
  ASSERT_TRUE(WriteDialRoute(ini, DialRoute::kModem));
  EXPECT_EQ(ReadDialRoute(ini, false), DialRoute::kModem);
  std::ofstream(ini) << "[telefon]\r\nwaehlen = desktop\r\n";  // written by hand
  EXPECT_EQ(ReadDialRoute(ini, true), DialRoute::kDesktop);
  std::ofstream(ini) << "[Telefon]\r\nWaehlen=Brieftaube\r\n";
  EXPECT_EQ(ReadDialRoute(ini, true), DialRoute::kModem);
}

}  // namespace
}  // namespace phone
