// The service's items without a bus: which item is meant, which texts are taken, and what
// reaches the frame and the active card-file window.
#include "shell/core/dde_service.h"

#include <gtest/gtest.h>

#include "fake_card_file_window.h"

namespace {

using namespace shell;

// The frame as the service sees it: it names the active window and keeps the search field.
struct FakeFrame : DdeFrame {
  CardFileWindow* activeCardFile() const override { return active; }
  void setSearchText(const std::string& text) override { searchField = text; }
  CardFileWindow* active = nullptr;
  std::string searchField;
};

TEST(DdeItems, NamesMatchWithoutRegardToCase) {
  EXPECT_EQ(ParseDdeItem("Suche_normal"), DdeItem::kQuickSearch);
  EXPECT_EQ(ParseDdeItem("SUCHE_NORMAL"), DdeItem::kQuickSearch);
  EXPECT_EQ(ParseDdeItem("suche_stichwort"), DdeItem::kKeywordSearch);
  EXPECT_EQ(ParseDdeItem("Send_Feldnamen"), DdeItem::kFieldNames);
  EXPECT_EQ(ParseDdeItem("Send_Feldname"), DdeItem::kUnknown);
  EXPECT_EQ(ParseDdeItem(""), DdeItem::kUnknown);
}

TEST(DdeItems, PokedTextsAreTakenWholeOrRefused) {
  struct Case {
    std::string utf8;
    bool taken;
    std::string cp1252;
  } cases[] = {
      {"Mül", true, "M\xFCl"},
      {"", true, ""},
      {std::string(35, 'a'), true, std::string(35, 'a')},
      {std::string(36, 'a'), false, ""},
      // 35 umlauts are 70 UTF-8 bytes but 35 characters of the card file.
      {[] { std::string s; for (int i = 0; i < 35; ++i) s += "ä"; return s; }(), true, std::string(35, '\xE4')},
      {"€ „Zitat“ – Œuvre", true, "\x80 \x84Zitat\x93 \x96 \x8Cuvre"},
      {"Łódź", false, ""},            // Ł and ź are not in the card files' character set
      {"日本", false, ""},
      {"a\nb", false, ""},            // control characters
      {"\xC2\x81", false, ""},        // U+0081, an unassigned byte of the character set
      {"M\xFCller", false, ""},       // Latin-1 bytes, not UTF-8
      {"ab\xE2\x82", false, ""},      // a sequence cut in the middle
  };
  for (const Case& c : cases) {
    std::string out = "junk", why;
    EXPECT_EQ(CheckPokeText(c.utf8, kQuickSearchMaxChars, &out, &why), c.taken) << c.utf8;
    EXPECT_EQ(out, c.cp1252) << c.utf8;
    EXPECT_EQ(why.empty(), c.taken) << c.utf8;
  }
}

class DdeServiceTest : public ::testing::Test {
 protected:
  DdeServiceTest() { window_.fieldNames = "Firma;Straße"; }
  FakeFrame frame_;
  FakeCardFileWindow window_;
  DdeService service_{frame_};
};

TEST_F(DdeServiceTest, QuickSearchFillsTheFieldAndSearchesTheActiveWindow) {
  frame_.active = &window_;
  DdeReply r = service_.poke("Suche_normal", "Mül");
  EXPECT_EQ(r.status, DdeReply::Status::kOk);
  EXPECT_EQ(frame_.searchField, "Mül");
  EXPECT_EQ(window_.received, std::vector<std::string>{"indexSearch Mül"});
}

TEST_F(DdeServiceTest, RefusedTextsLeaveEverythingAlone) {
  frame_.active = &window_;
  EXPECT_EQ(service_.poke("Suche_normal", std::string(36, 'x')).status, DdeReply::Status::kInvalidText);
  EXPECT_EQ(service_.poke("Suche_Stichwort", std::string(21, 'x')).status, DdeReply::Status::kInvalidText);
  EXPECT_EQ(service_.poke("Suche_normal", "Łódź").status, DdeReply::Status::kInvalidText);
  EXPECT_TRUE(window_.received.empty());
  EXPECT_EQ(frame_.searchField, "");
}

TEST_F(DdeServiceTest, KeywordSearchOpensTheDialogThroughTheHook) {
  frame_.active = &window_;
  // Without a hook the window gets the search command that opens its dialog.
  EXPECT_EQ(service_.poke("Suche_Stichwort", "Meier").status, DdeReply::Status::kOk);
  EXPECT_EQ(window_.received, std::vector<std::string>{"search"});

  CardFileWindow* hookWindow = nullptr;
  std::string keyword;
  service_.setKeywordSearch([&](CardFileWindow& w, const std::string& k) {
    hookWindow = &w;
    keyword = k;
  });
  EXPECT_EQ(service_.poke("Suche_Stichwort", "Größe").status, DdeReply::Status::kOk);
  EXPECT_EQ(hookWindow, &window_);
  EXPECT_EQ(keyword, "Größe");
}

TEST_F(DdeServiceTest, WithoutACardFilePokesDoNothingAndTheLabelsAreMissing) {
  EXPECT_EQ(service_.poke("Suche_normal", "Mül").status, DdeReply::Status::kOk);
  EXPECT_EQ(frame_.searchField, "");
  DdeReply r = service_.request("Send_Feldnamen");
  EXPECT_EQ(r.status, DdeReply::Status::kOk);
  EXPECT_EQ(r.data, "Keine Daten da!");

  frame_.active = &window_;
  EXPECT_EQ(service_.request("send_feldnamen").data, "Firma;Straße");
}

TEST_F(DdeServiceTest, UnknownItemsAndWrongTransactionsAreRefused) {
  frame_.active = &window_;
  EXPECT_EQ(service_.poke("Suche_anders", "x").status, DdeReply::Status::kUnknownItem);
  EXPECT_EQ(service_.request("Suche_anders").status, DdeReply::Status::kUnknownItem);
  EXPECT_EQ(service_.request("Suche_normal").status, DdeReply::Status::kWrongTransaction);
  EXPECT_EQ(service_.poke("Send_Feldnamen", "x").status, DdeReply::Status::kWrongTransaction);
  EXPECT_TRUE(window_.received.empty());
  EXPECT_NE(service_.request("Suche_anders").message.find("Suche_anders"), std::string::npos);
}

}  // namespace
