/*
 * Runs a CardFile against real tables in a test directory and checks which record an append takes,
 * whether the indexes follow a change, which cards a walk hands on, how folder entries follow
 * their card, and what failing calls report. Open starts the session, switches on two field
 * indexes and stores the cards; the tests then work through file_, while an error hook gathers the
 * reported codes in hookCodes_. CloseAndCheck has to come last, because it closes the card file.
 */
#include "cardfile/core/card_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cardfile/core/index_check.h"
#include "cardfile/core/opening.h"
#include "engine/errors.h"
#include "engine/index_file.h"
#include "base/os.h"
#include "engine/work_area.h"
#include "scripted_host.h"
#include "engine_test.h"

namespace {

using cardfile::CardFile;
using cardfile::CardFilter;
using cardfile::CardRecord;

struct Card {
  const char* firm;  // field 1
  const char* name;  // field 10
  bool deleted = false;
  bool marked = false;
  int group = 0;  // 1 … 10, 0 = none
};

// For a text of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
// string is erased and the result is empty.
std::string Trimmed(std::string text) { return text.erase(text.find_last_not_of(' ') + 1); }

// The display fields and the date get their empty forms first, so that cards differ only in firm,
// name, flags and group. Group 0 sets no group.
CardRecord MakeCard(const Card& c) {
  CardRecord r{};
  for (int f = 1; f <= 17; ++f) r.SetDisplayField(f, "");
  r.DATUM = "  .  .  ";
  r.Feld1 = c.firm;
  r.Feld10 = c.name;
  r.deleted = c.deleted;
  r.Markieren = c.marked;
  if (c.group) r.SetGroup(c.group, true);
  return r;
}

class CardFileTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::InstallErrorHook([this] { hookCodes_.push_back(engine::DbErrorCode); });
  }
  void TearDown() override {
    session_.reset();
    base::os::SetEnv(nullptr);
    EngineTest::TearDown();
  }
  // A new card file with the indexes of field 1 (order 2) and field 10 (order 11) switched on,
  // standing in order 2, holding the cards in record order.
  CardFile& Open(std::initializer_list<Card> cards) {
    session_ = std::make_unique<cardfile::CardFileSession>(host_);
    EXPECT_TRUE(session_->Open(Path(), true));
    auto switches = session_->Settings().indexSwitches;
    // The array counts from 0, so field n sits at n - 1 and has order n + 1: field 1 is
    // switches[0] and order 2, field 10 is switches[9] and order 11.
    switches[0] = switches[9] = 1;
    session_->AttachIndexes(switches, false);
    EXPECT_TRUE(session_->SelectOrder(2));
    file_ = std::make_unique<CardFile>(*session_);
    // All go in as live cards first, or a card after a deleted one would reuse its record.
    int32_t expected = 0;
    for (const Card& c : cards) {
      Card live = c;
      live.deleted = false;
      // Append answers with the record number, which must equal the card's place in the list; the
      // deletions below and the tests rely on that.
      EXPECT_EQ(file_->Append(MakeCard(live)), ++expected);
    }
    expected = 0;
    for (const Card& c : cards) {
      ++expected;
      if (c.deleted) {
        EXPECT_TRUE(file_->SetDeleted(expected, true));
      }
    }
    return *file_;
  }
  std::string Path() const { return dir_.file("karten.dbf"); }
  // Closes the card file and checks every index file beside it.
  std::string CloseAndCheck() {
    file_->Commit();
    // The CardFile was built on the session, so it goes first; then the session closes, and the
    // check works on the files on disk.
    file_.reset();
    session_.reset();
    std::vector<std::string> checked;
    std::string result = cardfile::CheckCardFileIndexes(Path(), &checked);
    EXPECT_EQ(checked.size(), 5u);  // .idl .i1 .i10 .ode .orx
    return result;
  }
  // The firms a walk hands on, in its order.
  std::vector<std::string> Firms(int slot, const CardFilter& filter, cardfile::WalkResult* result = nullptr,
                                 const cardfile::WalkStop& stop = {}) {
    std::vector<std::string> firms;
    auto r = file_->Walk(slot, filter, [&](int32_t, const CardRecord& c) { firms.push_back(Trimmed(c.Feld1.str())); },
                         stop);
    if (result) *result = r;
    return firms;
  }

  ScriptedHost host_;
  std::unique_ptr<cardfile::CardFileSession> session_;
  std::unique_ptr<CardFile> file_;
  std::vector<int> hookCodes_;
};

using Names = std::vector<std::string>;

TEST_F(CardFileTest, AppendReusesTheFirstDeletedRecordOfTheDeletedIndex) {
  CardFile& cards = Open({{"A", "a"}, {"B", "b"}, {"C", "c"}, {"D", "d"}});
  ASSERT_EQ(cards.Count(), 4);
  ASSERT_TRUE(cards.SetDeleted(3, true));
  ASSERT_TRUE(cards.SetDeleted(2, true));

  // Record 2 stands before record 3 among the deleted keys, whatever order they were deleted in.
  EXPECT_EQ(cards.Append(MakeCard({"Neu", "Neumann", true})), 2);
  auto reused = cards.Read(2);
  ASSERT_TRUE(reused.has_value());
  EXPECT_EQ(Trimmed(reused->Feld1.str()), "Neu");
  EXPECT_EQ(Trimmed(reused->Feld10.str()), "Neumann");
  EXPECT_FALSE(reused->deleted);  // stored as a live card even when handed in deleted
  EXPECT_EQ(cards.Append(MakeCard({"Noch", "x"})), 3);
  EXPECT_EQ(cards.Append(MakeCard({"Ende", "y"})), 5);  // none deleted left: appended
  EXPECT_EQ(cards.Count(), 5);
  EXPECT_EQ(cards.CurrentOrder(), 2);  // the order searched in is given back
  // Slot 0 walks in the current order, here by firm. B and C are gone, since Neu and Noch took
  // over their records.
  EXPECT_EQ(Firms(0, {}), (Names{"A", "D", "Ende", "Neu", "Noch"}));
  EXPECT_TRUE(hookCodes_.empty());
  EXPECT_EQ(CloseAndCheck(), "");
}

TEST_F(CardFileTest, WriteKeepsEveryIndexInStep) {
  CardFile& cards = Open({{"Meier", "Zeh"}, {"Adler", "Abt"}, {"Xaver", "Mo"}});
  CardRecord c = *cards.Read(1);
  c.Feld1 = "Aaron";
  c.Feld10 = "Berg";
  c.Markieren = true;
  // Both indexed fields change, so the card's key must leave its old place in each index: by firm
  // it moves from the middle (Meier) to the front (Aaron), by name from last (Zeh) to second
  // (Berg).
  ASSERT_TRUE(cards.Write(1, c));
  EXPECT_TRUE(cards.Read(1)->Markieren);
  EXPECT_EQ(Firms(2, {}), (Names{"Aaron", "Adler", "Xaver"}));
  EXPECT_EQ(Firms(11, {}), (Names{"Adler", "Aaron", "Xaver"}));  // Abt, Berg, Mo
  CardFilter berg;
  berg.keyPrefix = "BER";
  EXPECT_EQ(Firms(11, berg), (Names{"Aaron"}));
  EXPECT_EQ(cards.CurrentOrder(), 2);
  EXPECT_TRUE(hookCodes_.empty());
  EXPECT_EQ(CloseAndCheck(), "");
}

TEST_F(CardFileTest, WalkFiltersAndStops) {
  CardFile& cards = Open({{"Dora", "", false, true, 3},
                          {"Berta", "", true, false, 3},
                          {"Anton", "", false, false, 2},
                          {"Cesar", "", true, true, 0},
                          {"Emil", "", false, true, 0},
                          {"Anna", "", false, false, 3}});
  // Starts from the default filter, which leaves out deleted cards, so each case shows just what
  // it changes.
  auto with = [](auto change) {
    CardFilter f;
    change(f);
    return f;
  };
  struct Case {
    const char* what;
    int slot;
    CardFilter filter;
    Names firms;
  };
  const Case cases[] = {
      {"live cards in the current order", 0, {}, {"Anna", "Anton", "Dora", "Emil"}},
      {"deleted ones only, in record order", 1, with([](CardFilter& f) { f.deleted = CardFilter::Deleted::kOnly; }),
       {"Berta", "Cesar"}},
      {"deleted ones in the name order", 2, with([](CardFilter& f) { f.deleted = CardFilter::Deleted::kOnly; }),
       {"Berta", "Cesar"}},
      {"both", 2, with([](CardFilter& f) { f.deleted = CardFilter::Deleted::kAlso; }),
       {"Anna", "Anton", "Berta", "Cesar", "Dora", "Emil"}},
      {"marked", 2, with([](CardFilter& f) { f.markedOnly = true; }), {"Dora", "Emil"}},
      {"groups 2 or 3", 2, with([](CardFilter& f) { f.groups = 0b110; }), {"Anna", "Anton", "Dora"}},
      {"group 3 and marked, deleted too", 2,
       with([](CardFilter& f) {
         // Bit n - 1 stands for group n: 0b100 is group 3, and 0b110 in the case above is 2 or 3.
         // A card must meet all conditions: Berta is in group 3 but unmarked, Cesar is marked but
         // in no group, so Dora alone is left although deleted cards are admitted.
         f.groups = 0b100;
         f.markedOnly = true;
         f.deleted = CardFilter::Deleted::kAlso;
       }),
       {"Dora"}},
      {"key prefix", 2, with([](CardFilter& f) { f.keyPrefix = "AN"; }), {"Anna", "Anton"}},
      {"key prefix past the last key", 2, with([](CardFilter& f) { f.keyPrefix = "ZZ"; }), {}},
      {"key prefix longer than the key text", 2, with([](CardFilter& f) { f.keyPrefix = std::string(31, 'A'); }),
       {}},
  };
  for (const Case& c : cases) {
    cardfile::WalkResult r;
    EXPECT_EQ(Firms(c.slot, c.filter, &r), c.firms) << c.what;
    // visited counts the cards handed on, not those the filter passed over: the marked case gives
    // 2 although there are six cards.
    EXPECT_EQ(r.visited, static_cast<int32_t>(c.firms.size())) << c.what;
    EXPECT_FALSE(r.stopped) << c.what;
    EXPECT_EQ(cards.CurrentOrder(), 2) << c.what;
  }

  // The stop condition is asked before each record and ends the walk there.
  int asked = 0;
  cardfile::WalkResult r;
  // The first two questions answer false and let Anna and Anton through; the third raises asked to
  // 3, answers true and ends the walk before Dora.
  EXPECT_EQ(Firms(2, {}, &r, [&] { return ++asked > 2; }), (Names{"Anna", "Anton"}));
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(asked, 3);
  EXPECT_TRUE(hookCodes_.empty());
}

TEST_F(CardFileTest, FolderEntriesAreListedAndMarkedWithTheirCard) {
  CardFile& cards = Open({{"A", ""}, {"B", ""}});
  session_->Folder().Select();
  // The entries become records 1 to 4. Card 1 owns records 1, 3 and 4 in folders 2, 1 and 4, so
  // sorted by folder they come as 3, 1, 4; card 2 owns record 2.
  for (auto [owner, folder] : {std::pair{1, " 2"}, {2, " 1"}, {1, " 1"}, {1, " 4"}}) {
    engine::ClearRecord();
    cardfile::FolderImage.Besitzer = owner;
    cardfile::FolderImage.Ordner = folder;
    cardfile::FolderImage.Name = std::string("brief") + folder[1] + ".txt";
    engine::Append();
  }
  auto entries = cards.FolderEntries(1);
  ASSERT_TRUE(entries.has_value());
  std::vector<int32_t> records;
  for (const auto& e : *entries) records.push_back(e.record);
  EXPECT_EQ(records, (std::vector<int32_t>{3, 1, 4}));  // folder by folder
  EXPECT_EQ(Trimmed((*entries)[1].entry.Name.str()), "brief2.txt");

  ASSERT_TRUE(cards.SetFolderEntriesDeleted(1, true));
  entries = cards.FolderEntries(1);
  ASSERT_TRUE(entries.has_value());
  for (const auto& e : *entries) EXPECT_TRUE(e.entry.deleted) << e.record;
  // Card 2's entry lies in folder 1, as does one of card 1's, so this shows that the owner decides
  // and not the folder.
  EXPECT_FALSE(cards.FolderEntries(2)->front().entry.deleted);
  ASSERT_TRUE(cards.SetFolderEntriesDeleted(1, false));
  entries = cards.FolderEntries(1);
  ASSERT_TRUE(entries.has_value());
  for (const auto& e : *entries) EXPECT_FALSE(e.entry.deleted) << e.record;
  EXPECT_TRUE(cards.FolderEntries(7)->empty());
  EXPECT_TRUE(hookCodes_.empty());
  EXPECT_EQ(CloseAndCheck(), "");
}

TEST_F(CardFileTest, FailuresAreReportedAndSaidSo) {
  base::os::FaultEnv faults(base::os::PosixEnv());
  base::os::SetEnv(&faults);
  CardFile& cards = Open({{"A", ""}, {"B", ""}});
  session_->Folder().Select();
  engine::ClearRecord();
  cardfile::FolderImage.Besitzer = 2;
  cardfile::FolderImage.Ordner = " 1";
  engine::Append();
  cards.Commit();

  EXPECT_FALSE(cards.Read(3).has_value());
  EXPECT_FALSE(cards.Read(0).has_value());
  // The table has two records, so 3 lies past the end and 0 before the first. Each read reports
  // once, with the same code.
  EXPECT_EQ(hookCodes_, (std::vector<int>{212, 212}));
  hookCodes_.clear();

  // Each failing write says so and has been reported.
  faults.FailWriteAfter(1);
  // The array only stores the calls; they run in the loop below, in this order, after the fault is
  // armed. Card 2 owns the one folder entry, so the first call has something to change.
  const std::pair<const char*, std::function<bool()>> writes[] = {
      {"folder entries", [&] { return cards.SetFolderEntriesDeleted(2, true); }},
      {"delete", [&] { return cards.SetDeleted(1, true); }},
      {"write", [&] { return cards.Write(2, MakeCard({"X", ""})); }},
      {"append", [&] { return cards.Append(MakeCard({"Y", ""})).has_value(); }},
  };
  for (const auto& [what, write] : writes) {
    // Codes of earlier failures stay in the list, so each call is judged by the growth from its
    // own starting size.
    const size_t before = hookCodes_.size();
    EXPECT_FALSE(write()) << what;
    EXPECT_GT(hookCodes_.size(), before) << what;
  }
  for (int code : hookCodes_) EXPECT_NE(code, 0);
}

}  // namespace
