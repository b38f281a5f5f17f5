// Duplicates in an open card file: the scan through the card file's walk, and merging a group
// into one card without losing a value, undone by undeleting.
#include "cardfile/core/merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cardfile/core/card_file.h"
#include "cardfile/core/duplicates.h"
#include "cardfile/core/index_check.h"
#include "cardfile/core/opening.h"
#include "base/charset.h"
#include "engine/dates.h"
#include "engine/errors.h"
#include "base/os.h"
#include "engine/work_area.h"
#include "scripted_host.h"
#include "engine_test.h"

namespace {

using cardfile::CardRecord;

// Display fields by number (Windows-1252), a stored birthday, flags and a memo.
struct Card {
  std::map<int, std::string> fields;
  const char* storedBirthday = nullptr;  // YYYYMMDD
  std::vector<int> groups;
  bool reminder = false;
  bool marked = false;
  bool privateAddress = false;
  std::string memo;
  std::vector<const char*> documents;  // folder 1
};

std::string Trimmed(std::string text) { return text.erase(text.find_last_not_of(' ') + 1); }

class MergeTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::SetCenturyBase(2000);
    engine::InstallErrorHook([this] { hookCodes_.push_back(engine::DbErrorCode); });
  }
  void TearDown() override {
    file_.reset();
    session_.reset();
    base::os::SetEnv(nullptr);
    EngineTest::TearDown();
  }

  cardfile::CardFile& Open(const std::vector<Card>& cards, const std::string& name = "karten.dbf") {
    path_ = dir_.file(name);
    session_ = std::make_unique<cardfile::CardFileSession>(host_);
    EXPECT_TRUE(session_->Open(path_, true));
    file_ = std::make_unique<cardfile::CardFile>(*session_);
    for (const Card& c : cards) {
      CardRecord r{};
      for (int f = 1; f <= 17; ++f) r.SetDisplayField(f, "");
      r.DATUM = "  .  .  ";
      for (const auto& [field, text] : c.fields) r.SetDisplayField(field, text);
      for (int g : c.groups) r.SetGroup(g, true);
      r.Erinnern = c.reminder;
      r.Markieren = c.marked;
      r.Geschaeft = !c.privateAddress;
      r.Privat = c.privateAddress ? 1 : 0;
      if (!c.memo.empty()) r.Memo = *file_->StoreMemo(c.memo);
      const int32_t record = *file_->Append(r);
      if (c.storedBirthday) {
        session_->Card().Select();
        engine::Poke(c.storedBirthday, 18, record);
      }
      session_->Folder().Select();
      for (const char* name : c.documents) {
        engine::ClearRecord();
        cardfile::FolderImage.Besitzer = record;
        cardfile::FolderImage.Ordner = " 1";
        cardfile::FolderImage.Name = name;
        engine::Append();
      }
    }
    file_->Commit();
    return *file_;
  }
  std::vector<std::string> Labels() const {
    std::vector<std::string> labels;
    for (int f = 1; f <= cardfile::kDisplayFields; ++f) labels.push_back(session_->Settings().Label(f));
    return labels;
  }
  cardfile::MergePlan Plan(const std::vector<int32_t>& records) {
    auto cards = cardfile::ReadMergeCards(*file_, records);
    EXPECT_TRUE(cards.has_value());
    return cardfile::MergePlan(cards.value_or(std::vector<cardfile::MergeCard>{}), Labels());
  }
  std::string StoredBirthday(int32_t record) {
    session_->Card().Select();
    return engine::Peek(18, record);
  }
  std::string Memo(int32_t record) { return *file_->ReadMemo(file_->Read(record)->Memo); }
  std::vector<std::string> Documents(int32_t owner) {
    std::vector<std::string> names;
    const auto entries = file_->FolderEntries(owner);
    EXPECT_TRUE(entries.has_value());
    for (const auto& e : entries.value_or(std::vector<cardfile::FolderEntry>{}))
      if (!e.entry.deleted) names.push_back(Trimmed(e.entry.Name.str()));
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string CloseAndCheck() {
    file_.reset();
    session_.reset();
    std::vector<std::string> checked;
    return cardfile::CheckCardFileIndexes(path_, &checked);
  }

  ScriptedHost host_;
  std::unique_ptr<cardfile::CardFileSession> session_;
  std::unique_ptr<cardfile::CardFile> file_;
  std::vector<int> hookCodes_;
  std::string path_;
};

const Card kHans = {{{4, "Hauptstr. 5"}, {5, "70173"}, {6, "Stuttgart"}, {9, "Hans"}, {10, "Meier"}, {13, "0711 123456"}},
                    "19340305", {2}, true, false, false, "Kunde seit 1990", {"angebot.odt"}};
const Card kHansAgain = {{{4, "Hauptstra\xDF" "e 5"}, {5, "70173"}, {9, "Hans"}, {10, "Mayer"},
                          {13, "0711/12 34 56"}, {14, "0711 99"}, {11, "VIP"}},
                         nullptr, {5}, false, true, true, "Rabatt 3 %", {"rechnung.pdf", "brief.odt"}};
// The same name at another address: a different person.
const Card kOtherHans = {{{4, "Seeweg 1"}, {5, "20095"}, {6, "Hamburg"}, {9, "Hans"}, {10, "Meier"}}};

TEST_F(MergeTest, TheScanOffersGroupsOfTheOpenCardFileAndChangesNothing) {
  cardfile::CardFile& cards = Open({kHans, kHansAgain, kOtherHans, {{{10, "Schulz"}}}});
  const std::string before = ReadFileBytes(path_);
  cardfile::DuplicateScan scan = cardfile::ScanCardFile(cards, {"49", "0711"}, cardfile::kAllDuplicateRules);
  EXPECT_EQ(scan.cards, 4);
  EXPECT_FALSE(scan.cancelled);
  EXPECT_EQ(scan.error, 0);
  std::vector<std::pair<std::vector<int32_t>, std::string>> groups;
  for (const auto& g : scan.groups) groups.emplace_back(g.records, g.reason);
  // Meier and Mayer sound alike and share the postcode and the number: one group with both
  // reasons. The Hans Meier in Hamburg shares only the name and is not offered.
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].first, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(groups[0].second,
            "ähnlich klingender Name (Kölner Phonetik 67 068); gleicher Vorname und PLZ; "
            "gleiche Telefonnummer 0711123456");
  EXPECT_EQ(ReadFileBytes(path_), before);

  // A deleted card is no longer offered: the two Hans Meier left are two people.
  ASSERT_TRUE(cards.SetDeleted(2, true));
  scan = cardfile::ScanCardFile(cards, {"49", "0711"}, cardfile::kAllDuplicateRules);
  EXPECT_TRUE(scan.groups.empty());
}

TEST_F(MergeTest, TheScanStopsWhenTheProgressSaysSo) {
  std::vector<Card> many(2500, Card{{{10, "Meier"}}});
  cardfile::CardFile& cards = Open(many);
  std::vector<long> told;
  cardfile::DuplicateScan scan = cardfile::ScanCardFile(cards, {}, cardfile::kRuleNames, [&](long read) {
    told.push_back(read);
    return told.size() < 2;
  });
  EXPECT_TRUE(scan.cancelled);
  EXPECT_TRUE(scan.groups.empty());
  EXPECT_EQ(told, (std::vector<long>{1000, 2000}));
}

// The progress window stands where the work stands: the grouping after the last card is told
// too, and the walk's end counts the deleted cards it passed over.
TEST_F(MergeTest, TheScanTellsItsProgressThroughTheGrouping) {
  std::vector<Card> many(2500, Card{{{10, "Meier"}, {1, "Adler KG"}}});
  cardfile::CardFile& cards = Open(many);
  for (int32_t r = 2491; r <= 2500; ++r) ASSERT_TRUE(cards.SetDeleted(r, true));
  const unsigned rules = cardfile::kRuleNames | cardfile::kRuleCompany;
  const long steps = cardfile::DuplicateScanSteps(cards.Count(), rules);
  EXPECT_EQ(steps, 2500 + 2 * 83);
  std::vector<long> told;
  cardfile::DuplicateScan scan = cardfile::ScanCardFile(cards, {}, rules, [&](long done) {
    told.push_back(done);
    return true;
  });
  EXPECT_EQ(scan.cards, 2490);
  // The same name at the same firm, by both rules: one group with both reasons.
  ASSERT_EQ(scan.groups.size(), 1u);
  EXPECT_EQ(scan.groups[0].records.size(), 2490u);
  EXPECT_EQ(scan.groups[0].reason, "gleicher Name; gleiche Firma; gleiche Firma, PLZ und Straße");
  EXPECT_EQ(told, (std::vector<long>{1000, 2000, 2500, 2583, steps}));

  // Abbrechen during the grouping gives no groups.
  told.clear();
  scan = cardfile::ScanCardFile(cards, {}, rules, [&](long done) {
    told.push_back(done);
    return done <= 2500;
  });
  EXPECT_TRUE(scan.cancelled);
  EXPECT_TRUE(scan.groups.empty());
  EXPECT_EQ(told, (std::vector<long>{1000, 2000, 2500, 2583}));

  // An empty card file still ends at its last step.
  cardfile::CardFile& none = Open({}, "leer.dbf");
  told.clear();
  scan = cardfile::ScanCardFile(none, {}, cardfile::kAllDuplicateRules, [&](long done) {
    told.push_back(done);
    return true;
  });
  EXPECT_EQ(told, (std::vector<long>{0, 1, 2, 3}));
  EXPECT_EQ(cardfile::DuplicateScanSteps(0, cardfile::kAllDuplicateRules), 3);
}

TEST_F(MergeTest, AMergeKeepsEveryValueAndIsUndoneByUndeleting) {
  cardfile::CardFile& cards = Open({kHans, kHansAgain});
  const CardRecord second = *cards.Read(2);
  cardfile::MergePlan plan = Plan({1, 2});
  // The second card has more filled fields and stays with its own values; a value only the
  // other card has comes from that card.
  EXPECT_EQ(plan.Keep(), 1);
  EXPECT_EQ(plan.Choice(4), 1);   // street: both, different
  EXPECT_EQ(plan.Choice(6), 0);   // town: only the first
  EXPECT_EQ(plan.Choice(18), 0);  // birthday: only the first
  EXPECT_EQ(plan.Choice(5), 1);   // postcode: the same, the kept card's
  EXPECT_TRUE(plan.Differs(10));
  EXPECT_FALSE(plan.Differs(5));
  plan.Choose(10, 0);  // the user takes "Meier"

  std::vector<std::pair<bool, bool>> reminders;  // deleted, wish
  cardfile::MergeOutcome out = cardfile::MergeCards(
      cards, plan, "16.12.2026", [&](const CardRecord& c) { reminders.emplace_back(c.deleted, c.Erinnern); });
  EXPECT_TRUE(out.Complete()) << out.problem;
  EXPECT_EQ(out.kept, 2);
  EXPECT_EQ(out.deleted, (std::vector<int32_t>{1}));
  // The kept card gains the reminder, the deleted one hands its own back.
  EXPECT_EQ(reminders, (std::vector<std::pair<bool, bool>>{{false, true}, {true, false}}));

  const CardRecord kept = *cards.Read(2);
  EXPECT_EQ(Trimmed(kept.Feld10.str()), "Meier");
  EXPECT_EQ(Trimmed(kept.Feld6.str()), "Stuttgart");
  EXPECT_EQ(Trimmed(kept.Feld11.str()), "VIP");
  EXPECT_TRUE(kept.Group(2) && kept.Group(5));
  EXPECT_TRUE(kept.Erinnern && kept.Markieren);
  EXPECT_EQ(kept.Privat, 1);
  // The birthday keeps its century, although the card image shows two digits of the year.
  EXPECT_EQ(StoredBirthday(2), "19340305");
  // Memos one after the other, then the note naming the merged card and every value not taken.
  const std::string memo = Memo(2);
  EXPECT_EQ(memo.find("Rabatt 3 %"), 0u) << memo;
  EXPECT_NE(memo.find("----- Memo der Karte Nr. 1 -----\r\nKunde seit 1990"), std::string::npos) << memo;
  EXPECT_NE(memo.find(base::Utf8ToCp1252("Zusammengeführt am 16.12.2026: Nr. 1 wurde in diese Karte")),
            std::string::npos)
      << memo;
  // Every value of both cards is in the kept card or its memo.
  for (const Card* c : {&kHans, &kHansAgain})
    for (const auto& [field, text] : c->fields) {
      const std::string now = Trimmed(kept.DisplayField(field));
      EXPECT_TRUE(now == text || memo.find(text) != std::string::npos) << field << " " << text;
    }
  EXPECT_NE(memo.find(base::Utf8ToCp1252("Nicht übernommen: Straße Nr.: Hauptstr. 5 (Nr. 1)")), std::string::npos)
      << memo;

  // Undeleting brings the merged card back as it was (only its reminder now lives on the kept card).
  ASSERT_TRUE(cards.SetDeleted(1, false));
  const CardRecord back = *cards.Read(1);
  EXPECT_FALSE(back.Erinnern);
  EXPECT_EQ(Trimmed(back.Feld10.str()), "Meier");
  EXPECT_EQ(Trimmed(back.Feld13.str()), "0711 123456");
  EXPECT_EQ(Memo(1), "Kunde seit 1990");
  EXPECT_EQ(StoredBirthday(1), "19340305");
  EXPECT_EQ(cards.Read(2)->Feld4.str(), second.Feld4.str());
  EXPECT_TRUE(hookCodes_.empty());
  EXPECT_EQ(CloseAndCheck(), "");
}

// One telephone number shared by a man, his namesake's card, his wife and a stranger in
// another town: the proposal never hands the stranger's values to the card that stays.
TEST_F(MergeTest, TheProposalTakesTheStayingCardsValuesAndLeavesStrangersOut) {
  const Card mayer = {{{4, "Rheinweg 7"}, {5, "53113"}, {6, "Bonn"}, {9, "Hans"}, {10, "Mayer"},
                       {11, "Prokurist"}, {12, "Dipl.-Ing."}, {13, "0228123456"}, {16, "0228 9"}}};
  const Card kurz = {{{4, "Lindenweg 2"}, {5, "53721"}, {6, "Siegburg"}, {9, "Jan"}, {10, "Kurz"},
                      {13, "0228123456"}, {14, "02241 5555"}},
                     "19700101"};
  const Card meyer = {{{4, "Rheinweg 9"}, {6, "BONN"}, {9, "Hans"}, {10, "Meyer"}, {15, "0228 777"}}};
  const Card erika = {{{6, "Bonn"}, {9, "Erika"}, {10, "Mayer"}, {13, "0228123456"}}};
  Open({mayer, kurz, meyer, erika});
  cardfile::MergePlan plan = Plan({1, 2, 3, 4});
  ASSERT_EQ(plan.Keep(), 0);
  // Another name and another town: only offered. A name that sounds alike, or another name in
  // the same town, is included.
  EXPECT_EQ((std::vector<bool>{plan.Included(0), plan.Included(1), plan.Included(2), plan.Included(3)}),
            (std::vector<bool>{true, false, true, true}));
  struct Expect {
    int field;
    int card;
  };
  auto check = [&plan](const char* step, std::initializer_list<Expect> table) {
    for (Expect e : table) EXPECT_EQ(plan.Choice(e.field), e.card) << step << ", field " << e.field;
  };
  check("proposed", {{4, 0}, {5, 0}, {6, 0}, {9, 0}, {10, 0}, {13, 0}, {14, 0}, {15, 2}, {18, 0}});
  CardRecord result = plan.Result();
  EXPECT_EQ(Trimmed(result.Feld4.str()), "Rheinweg 7");
  EXPECT_EQ(Trimmed(result.Feld10.str()), "Mayer");
  EXPECT_EQ(Trimmed(result.Feld15.str()), "0228 777");
  EXPECT_EQ(plan.Others(), (std::vector<int32_t>{3, 4}));
  // Included on purpose, the stranger fills only what the staying card lacks.
  plan.SetIncluded(1, true);
  check("Kurz included", {{4, 0}, {10, 0}, {13, 0}, {14, 1}, {15, 2}, {18, 1}});
  // A choice of the user stands when a card is left out again, unless it was that card's.
  plan.Choose(9, 3);
  plan.SetIncluded(1, false);
  check("Kurz left out", {{9, 3}, {14, 0}, {18, 0}});
  // Another card stays: the proposal follows it.
  plan.SetKeep(1);
  EXPECT_TRUE(plan.Included(1));
  check("Kurz stays", {{4, 1}, {5, 1}, {6, 1}, {9, 1}, {10, 1}, {13, 1}, {14, 1}, {11, 0}, {15, 2}, {18, 1}});
}

TEST_F(MergeTest, FolderEntriesFollowTheKeptCard) {
  cardfile::CardFile& cards = Open({kHans, kHansAgain, kOtherHans});
  cardfile::MergePlan plan = Plan({1, 2, 3});
  EXPECT_EQ(Documents(1), (std::vector<std::string>{"angebot.odt"}));
  EXPECT_EQ(Documents(2), (std::vector<std::string>{"brief.odt", "rechnung.pdf"}));
  plan.SetKeep(0);
  plan.SetIncluded(2, false);  // the Hamburg Hans is someone else
  EXPECT_EQ(plan.Others(), (std::vector<int32_t>{2}));
  cardfile::MergeOutcome out = cardfile::MergeCards(cards, plan, "16.12.2026");
  ASSERT_TRUE(out.Complete()) << out.problem;
  EXPECT_EQ(Documents(1), (std::vector<std::string>{"angebot.odt", "brief.odt", "rechnung.pdf"}));
  EXPECT_TRUE(Documents(2).empty());
  EXPECT_NE(Memo(1).find(base::Utf8ToCp1252("Ordnereinträge übernommen von Nr. 2: 2")), std::string::npos);
  // The card left out is untouched and not named.
  EXPECT_FALSE(cards.Read(3)->deleted);
  EXPECT_EQ(Memo(1).find("Hamburg"), std::string::npos);
  EXPECT_EQ(CloseAndCheck(), "");
}

// Every write of a merge fails in turn: either the merge went through, or the user is told,
// and no value is lost either way.
TEST_F(MergeTest, AFailingWriteIsReportedAndLosesNothing) {
  base::os::FaultEnv faults(base::os::PosixEnv());
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    base::os::SetEnv(&faults);
    cardfile::CardFile& cards = Open({kHans, kHansAgain}, "karten" + std::to_string(n) + ".dbf");
    cardfile::MergePlan plan = Plan({1, 2});
    hookCodes_.clear();
    faults.FailWriteAfter(n);
    cardfile::MergeOutcome out = cardfile::MergeCards(cards, plan, "16.12.2026");
    faults.FailWriteAfter(0);
    // A failure the merge did not get past is said in its outcome; one in the final commit
    // has been reported by the engine's error prompt (the hook).
    const bool failed = !hookCodes_.empty();
    EXPECT_TRUE(out.Complete() || (failed && !out.problem.empty())) << out.problem;
    // Each card is live as it was, merged into the kept card, or marked deleted and named by
    // the kept card; a card the outcome calls deleted is.
    const CardRecord first = *cards.Read(1);
    if (!out.deleted.empty()) {
      EXPECT_TRUE(first.deleted);
    }
    EXPECT_EQ(Trimmed(first.Feld6.str()), "Stuttgart");
    EXPECT_EQ(Trimmed(first.Feld13.str()), "0711 123456");
    EXPECT_EQ(Trimmed(cards.Read(2)->Feld14.str()), "0711 99");
    if (first.deleted) {
      EXPECT_NE(Memo(2).find("Kunde seit 1990"), std::string::npos);
    }
    file_.reset();
    session_.reset();
    if (!failed) break;
    ASSERT_LT(n, 200);
  }
}

}  // namespace
