// Crash safety of a card file: whichever write fails, and wherever the process is killed, in
// appends, replaces, a memo pack or an index build, the card file reopens through the opening
// path with every committed card, each with its own memo, and indexes that agree with the table.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "cardfile/core/card_indexes.h"
#include "cardfile/core/controller.h"
#include "cardfile/core/index_check.h"
#include "cardfile/core/keys.h"
#include "cardfile/core/opening.h"
#include "cardfile/core/sample_data.h"
#include "cardfile/core/schema.h"
#include "engine/errors.h"
#include "engine/index_file.h"
#include "engine/memo_file.h"
#include "base/os.h"
#include "engine/work_area.h"
#include "scripted_host.h"
#include "engine_test.h"

namespace {

namespace fs = std::filesystem;
using cardfile::CardImage;

// A card as a reader sees it.
struct Card {
  std::string name, memo;
  bool deleted = false;
  bool operator==(const Card&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Card& c) {
  return os << "{" << c.name << (c.deleted ? " deleted" : "") << ", " << c.memo.size() << " memo bytes}";
}

// Every card in record order through an open session. GO keeps the primary index on each
// record, so a record missing from it shows as an error.
std::vector<Card> CardsOf(cardfile::CardFileSession& s, uint16_t* code) {
  std::vector<Card> cards;
  s.Card().Select();
  std::string buf(65000, '\0');
  *code = 0;
  for (int32_t r = 1; r <= engine::RecCount(); ++r) {
    engine::DbErrorCode = 0;
    engine::GO(r);
    if (engine::DbErrorCode == 0) engine::ReadMemo(CardImage.Memo, buf.data(), uint16_t(buf.size()), 0);
    if (engine::DbErrorCode != 0) {
      *code = engine::DbErrorCode;
      break;
    }
    std::string name = CardImage.Feld10.str();
    name.erase(name.find_last_not_of(' ') + 1);
    cards.push_back({name, buf.c_str(), CardImage.deleted});
  }
  return cards;
}

// The card file as the next start of the program finds it.
struct Reopened {
  bool opened = false;
  std::vector<Card> cards;
  uint16_t code = 0;        // an error met while reading the cards
  std::string check;        // the index checker's finding, "" when every index agrees
  std::vector<std::string> notices;
};

Reopened Reopen(const std::string& path) {
  Reopened r;
  ScriptedHost h;
  {
    cardfile::CardFileSession s(h);
    r.opened = s.Open(path, false);
    if (r.opened) r.cards = CardsOf(s, &r.code);
    s.Close();
  }
  r.notices = h.notices();
  std::vector<std::string> checked;
  r.check = cardfile::CheckCardFileIndexes(path, &checked);
  return r;
}

void CopyDir(const std::string& from, const std::string& to) {
  fs::remove_all(to);
  fs::create_directories(to);
  for (const auto& e : fs::directory_iterator(from)) fs::copy_file(e.path(), to + "/" + e.path().filename().string());
}

class CardFileCrash : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The program's error hook lets the user go on; so does this one.
    engine::InstallErrorHook([] {});
  }
  // A sample card file with its indexes (.idl, .i1, .ode, .orx) in dir_/name.
  std::string MakeCardFile(const std::string& name, int cards) {
    fs::create_directories(dir_.file(name));
    std::string path = dir_.file(name + "/adressen.dbf");
    engine::AbortOffScope quiet;
    EXPECT_TRUE(cardfile::WriteSampleCardFile(path, cards));
    EXPECT_TRUE(cardfile::BuildCardFileIndexes(path, {1, 2}, true));
    return path;
  }
};

const char* const kNewMemo = "Neu angelegt\r\nmit zwei Zeilen";
const char* const kChangedMemo = "Geändert: eine Notiz, die so lang ist, dass sie über die Breite von achtzig "
                                 "Zeichen hinaus geht und umbrochen wird.";

// One session of work: a new card with its memo, a changed card with a new memo (each
// committed as the user operations do), a memo pack and a rebuilt index. A step whose memo
// could not be written is not carried on, as the record form would not.
void Session(const std::string& path) {
  ScriptedHost h;
  cardfile::CardFileSession s(h);
  if (!s.Open(path, false)) return;
  s.Card().Select();
  engine::DbErrorCode = 0;
  engine::ClearRecord();
  CardImage.Feld10 = "Neumann";
  CardImage.Memo = engine::WriteMemo(kNewMemo, 80);
  if (engine::DbErrorCode == 0) engine::Append();
  s.CommitWork();
  s.Card().Select();
  engine::DbErrorCode = 0;
  engine::GO(3);
  if (engine::DbErrorCode == 0) {
    CardImage.Feld10 = "Geaendert";
    CardImage.Memo = engine::WriteMemo(kChangedMemo, 80);
    if (engine::DbErrorCode == 0) engine::Replace();
  }
  s.CommitWork();
  s.Card().Select();
  engine::PackMemoFile();
  s.Card().Select();
  engine::REINDEX(2);
  s.Close();
}

// Each card after a failed session is the card before it or the card after a whole session,
// never a mix; the new card is there or not, and whole. Nothing else changes.
void ExpectWholeCards(const Reopened& r, const std::vector<Card>& before, const std::vector<Card>& after,
                      const std::string& run) {
  ASSERT_TRUE(r.opened) << run;
  EXPECT_EQ(r.code, 0) << run;
  EXPECT_EQ(r.check, "") << run;
  ASSERT_GE(r.cards.size(), before.size()) << run;
  ASSERT_LE(r.cards.size(), after.size()) << run;
  for (size_t i = 0; i < r.cards.size(); ++i) {
    const bool asBefore = i < before.size() && r.cards[i] == before[i];
    EXPECT_TRUE(asBefore || r.cards[i] == after[i]) << run << " card " << i + 1 << ": " << r.cards[i];
  }
}

TEST_F(CardFileCrash, AFailedWriteAnywhereInASessionLosesNoCommittedCardNorMemoNorOrder) {
  const std::string pristine = fs::path(MakeCardFile("pristine", 12)).parent_path().string();
  const std::string run = dir_.file("run"), path = run + "/adressen.dbf";
  CopyDir(pristine, run);
  const std::vector<Card> before = Reopen(path).cards;
  ASSERT_EQ(before.size(), 12u);
  CopyDir(pristine, run);
  Session(path);
  const Reopened whole = Reopen(path);
  ASSERT_EQ(whole.cards.size(), 13u);
  ASSERT_EQ(whole.check, "");
  ASSERT_EQ(whole.cards[2].name, "Geaendert");
  ASSERT_EQ(whole.cards[12].name, "Neumann");

  base::os::FaultEnv faults(base::os::PosixEnv());
  int runs = 0;
  for (bool failAll : {true, false}) {
    for (int n = 1;; ++n) {
      CopyDir(pristine, run);
      faults.FailWriteAfter(n, failAll);
      base::os::SetEnv(&faults);
      Session(path);
      engine::CloseDatabases();
      const bool hit = faults.writeCalls() >= n;
      base::os::SetEnv(nullptr);
      ++runs;
      const std::string name = std::string(failAll ? "every write from " : "write ") + std::to_string(n);
      ExpectWholeCards(Reopen(path), before, whole.cards, name);
      if (HasFailure() || !hit) break;
    }
  }
  std::printf("[          ] %d sessions with a failing write, each reopened whole\n", runs);
}

TEST_F(CardFileCrash, CommittedWorkSurvivesAKillAndPendingIndexChangesFailTheCheck) {
  const std::string path = MakeCardFile("live", 5);
  const std::string live = fs::path(path).parent_path().string(), snap = dir_.file("snap");
  ScriptedHost h;
  cardfile::CardFileSession s(h);
  ASSERT_TRUE(s.Open(path, false));
  s.Card().Select();
  engine::ClearRecord();
  CardImage.Feld10 = "Neumann";
  engine::Append();
  engine::GO(2);
  CardImage.Feld1 = "Aaron AG";  // the key of .i1
  CardImage.Feld10 = "Aaron";
  engine::Replace();  // its index nodes reach the file now, the header count not yet
  ASSERT_EQ(engine::DbErrorCode, 0);

  // Killed now: the files as they are on disk at this moment.
  CopyDir(live, snap);
  Reopened r = Reopen(snap + "/adressen.dbf");
  EXPECT_EQ(r.cards.size(), 5u);  // the append was not committed
  EXPECT_EQ(r.check, "");
  EXPECT_FALSE(r.notices.empty()) << "the unfinished indexes must be rebuilt";
  EXPECT_EQ(r.cards[1].name, "Aaron");

  s.CommitWork();
  CopyDir(live, snap);
  r = Reopen(snap + "/adressen.dbf");
  ASSERT_EQ(r.cards.size(), 6u);
  EXPECT_EQ(r.cards[5].name, "Neumann");
  EXPECT_EQ(r.check, "");
  EXPECT_TRUE(r.notices.empty()) << "committed indexes open as they are: " << r.notices[0];
  s.Close();
}

// The child runs one long operation on the card file and is killed just before its write-like
// call number killAt (0: never), so each kill lands at a known point of the work however busy
// the machine is. Returns how many write-like calls the child made, or -1 when it was killed.
int KillAtWrite(const std::function<void()>& work, int killAt) {
  int calls[2];
  if (pipe(calls) != 0) return -2;
  pid_t pid = fork();
  if (pid == 0) {
    close(calls[0]);
    engine::AbortOff();
    base::os::FaultEnv counting(base::os::PosixEnv());
    counting.BeforeEachWrite([killAt](int call) {
      if (call == killAt) raise(SIGKILL);
    });
    base::os::SetEnv(&counting);
    work();
    const int n = counting.writeCalls();
    if (write(calls[1], &n, sizeof n) != sizeof n) _exit(2);
    _exit(engine::DbErrorCode == 0 ? 0 : 1);
  }
  close(calls[1]);
  int n = -1;
  if (read(calls[0], &n, sizeof n) != sizeof n) n = -1;
  close(calls[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? -1 : n;
}

TEST_F(CardFileCrash, KilledDuringAPackOrAnIndexBuildTheCardFileReopensWhole) {
  const std::string pristine = fs::path(MakeCardFile("pristine", 4000)).parent_path().string();
  const std::string run = dir_.file("run"), path = run + "/adressen.dbf";
  CopyDir(pristine, run);
  const std::vector<Card> cards = Reopen(path).cards;
  ASSERT_EQ(cards.size(), 4000u);

  struct Work {
    const char* what;
    std::function<void()> run;
  } works[] = {
      {"pack",
       [&] {
         engine::Select(1);
         engine::Use(path, nullptr, 0);
         engine::PackMemoFile();
         engine::Use("", nullptr, 0);
       }},
      {"index build", [&] { cardfile::BuildCardFileIndexes(path, {1, 2}, true); }},
  };
  for (const Work& w : works) {
    // How many writes the whole operation makes, so that the kills fall inside it.
    CopyDir(pristine, run);
    const int whole = KillAtWrite(w.run, 0);
    ASSERT_GT(whole, 9) << w.what;
    int inside = 0;
    for (int k = 1; k <= 8; ++k) {
      CopyDir(pristine, run);
      if (KillAtWrite(w.run, whole * k / 9) == -1) ++inside;
      Reopened r = Reopen(path);
      const std::string at = std::string(w.what) + " killed at " + std::to_string(k) + "/9";
      ASSERT_TRUE(r.opened) << at;
      EXPECT_EQ(r.code, 0) << at;
      EXPECT_EQ(r.check, "") << at;
      EXPECT_EQ(r.cards, cards) << at;
    }
    std::printf("[          ] %s (%d writes): %d of 8 kills inside it, each reopened whole\n", w.what, whole,
                inside);
    EXPECT_EQ(inside, 8) << w.what;
  }
}

TEST_F(CardFileCrash, ASaveAsThatFailsOnTheWayLeavesNoPartialCopy) {
  const std::string path = MakeCardFile("quelle", 20);
  ScriptedHost h;
  cardfile::CardFileSession s(h);
  ASSERT_TRUE(s.Open(path, false));
  base::os::FaultEnv faults(base::os::PosixEnv());
  int failed = 0;
  for (int n = 1;; ++n) {
    faults.FailWriteAfter(n, true);
    base::os::SetEnv(&faults);
    const bool copied = s.SaveAs(dir_.file("kopie.dbf"));
    const bool hit = faults.writeCalls() >= n;
    base::os::SetEnv(nullptr);
    if (!hit) {
      EXPECT_TRUE(copied);
      break;
    }
    ++failed;
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir_.path()))
      if (e.is_regular_file()) left.push_back(e.path().filename().string());
    if (!copied) {
      EXPECT_TRUE(left.empty()) << "write " << n << " failed, yet " << left[0] << " is left";
    }
    for (const auto& f : left) fs::remove(dir_.file(f));
  }
  EXPECT_GT(failed, 10);
  EXPECT_TRUE(fs::exists(dir_.file("kopie.dbf")));
  EXPECT_TRUE(fs::exists(dir_.file("kopie.ord")));
  s.Close();
}

TEST_F(CardFileCrash, DeleteAndMarkAreCommittedBeforeTheyReportDone) {
  const std::string path = MakeCardFile("live", 6);
  const std::string live = fs::path(path).parent_path().string(), snap = dir_.file("snap");
  ScriptedHost h;
  cardfile::CardFileController w(h);
  ASSERT_TRUE(w.Open(path, false));
  w.ShowAll();
  w.List().SetSelected(0, true);
  w.List().SetSelected(1, true);
  h.prompts.queue(true);
  w.DeleteSelected();
  w.List().SetSelected(0, true);
  w.MarkSelected(true);
  // Killed now: the deletions and the mark are in the files, and the indexes open as they are.
  CopyDir(live, snap);
  Reopened r = Reopen(snap + "/adressen.dbf");
  ASSERT_EQ(r.cards.size(), 6u);
  EXPECT_EQ(std::count_if(r.cards.begin(), r.cards.end(), [](const Card& c) { return c.deleted; }), 2);
  EXPECT_EQ(r.check, "");
  EXPECT_TRUE(r.notices.empty()) << r.notices[0];
  w.Destroy();
}

// A clock that moves one millisecond each time the engine reads it: a second is a known number
// of appends, however busy the machine is.
class PacedClock : public base::os::FaultEnv {
 public:
  PacedClock() : FaultEnv(base::os::PosixEnv()), now_(base::os::PosixEnv()->NowMicros()) {}
  int64_t NowMicros() override { return now_ += 1000; }

 private:
  int64_t now_;
};

TEST_F(CardFileCrash, KilledDuringBulkAppendsLosesAtMostTheLastSecond) {
  const std::string path = MakeCardFile("bulk", 10);
  constexpr int32_t kAppends = 6500;
  int progress[2];
  ASSERT_EQ(pipe(progress), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(progress[0]);
    PacedClock clock;
    base::os::SetEnv(&clock);
    engine::AbortOff();
    engine::Select(1);
    engine::Use(path, &CardImage, sizeof CardImage);
    engine::Set_Index_To(1, cardfile::CardIndexPath(path, 1), cardfile::CardKeyRoutine(1));
    engine::Set_Index_To(2, cardfile::CardIndexPath(path, 2), cardfile::CardKeyRoutine(2));
    for (int32_t i = 1; i <= kAppends && engine::DbErrorCode == 0; ++i) {
      engine::ClearRecord();
      CardImage.Feld1 = "Firma " + std::to_string(i);
      CardImage.Feld10 = "Name " + std::to_string(i);
      engine::Append();
    }
    // Done, but nothing closes: the parent kills the process here.
    const int32_t done = engine::DbErrorCode == 0 ? kAppends : -1;
    if (write(progress[1], &done, sizeof done) != sizeof done) _exit(1);
    pause();
    _exit(1);
  }
  close(progress[1]);
  int32_t done = 0;
  ASSERT_EQ(read(progress[0], &done, sizeof done), static_cast<ssize_t>(sizeof done));
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(progress[0]);
  ASSERT_EQ(done, kAppends);
  // Appends commit on their own once a second of the clock has passed: a thousand appends here.
  Reopened r = Reopen(path);
  ASSERT_TRUE(r.opened);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.check, "");
  EXPECT_GE(r.cards.size(), size_t(10 + kAppends - 1001));
  EXPECT_LE(r.cards.size(), size_t(10 + kAppends));
  for (size_t i = 10; i < r.cards.size(); ++i)
    ASSERT_EQ(r.cards[i].name, "Name " + std::to_string(i - 9)) << i;
  std::printf("[          ] killed after %d appends: %zu kept, the last %d lost\n", kAppends, r.cards.size() - 10,
              kAppends - int(r.cards.size() - 10));
}

// The index updates of one session on the bare engine: appends, a replace that moves a card's
// name key, a deletion that moves its deletion key, a commit and the close.
void IndexSession(const std::string& path) {
  engine::Select(1);
  engine::Use(base::os::QuotedFileName(path), &CardImage, sizeof CardImage);
  if (engine::CurrentWorkArea() == nullptr) return;
  for (int slot : {1, 2})
    engine::Set_Index_To(slot, base::os::QuotedFileName(cardfile::CardIndexPath(path, slot)),
                         cardfile::CardKeyRoutine(slot));
  for (const char* name : {"Zander", "Abel", "Mohr", "Abel", "Kranz"}) {
    engine::ClearRecord();
    CardImage.Feld1 = name;
    engine::Append();
  }
  engine::GO(2);
  CardImage.Feld1 = "Ypsilon";
  engine::Replace();
  engine::GO(4);
  CardImage.deleted = true;
  engine::Replace();
  engine::CommitArea();
  engine::GO(1);
  CardImage.Feld1 = "Nachzuegler";  // pending at the close
  engine::Replace();
  engine::Use("", nullptr, 0);
}

// What the engine makes of each index file after a session: whether it attaches the file, and
// whether the file agrees with the table.
struct IndexVerdict {
  bool attached = false;
  std::string check;
};

std::vector<IndexVerdict> JudgeIndexes(const std::string& path) {
  std::vector<IndexVerdict> verdicts;
  engine::QuietRun quiet(engine::QuietRun::Outer::kRestore);
  engine::Select(1);
  engine::Use(base::os::QuotedFileName(path), &CardImage, sizeof CardImage);
  if (engine::CurrentWorkArea() == nullptr) return verdicts;
  const int32_t count = engine::RecCount();
  for (int slot : {1, 2}) {
    const std::string file = cardfile::CardIndexPath(path, slot);
    IndexVerdict v;
    v.check = cardfile::CheckIndexFile(file, cardfile::CardKeyLength(slot), count, [&](int32_t r) {
      engine::GO(r);
      return cardfile::CardKeyOf(slot, CardImage, r);
    });
    v.attached = engine::RunQuietly([&] {
      engine::Set_Index_To(1, base::os::QuotedFileName(file), cardfile::CardKeyRoutine(slot));
    }) && !engine::IndexFileName(1).empty();
    engine::CloseIndexes();
    verdicts.push_back(v);
  }
  engine::Use("", nullptr, 0);
  return verdicts;
}

// Whichever write of an index update fails, the index files left behind either agree with
// their table or are refused when the engine attaches them (and so built anew at the next
// opening): never an index that the engine takes and that lies about the table. (A replace
// whose index mark could not be written used to write the record all the same, leaving .i1
// with a sound header and record 2 under its old key.)
TEST_F(CardFileCrash, AFailedWriteInAnIndexUpdateNeverLeavesAnIndexThatLies) {
  const std::string pristine = fs::path(MakeCardFile("pristine", 40)).parent_path().string();
  const std::string run = dir_.file("run"), path = run + "/adressen.dbf";
  base::os::FaultEnv faults(base::os::PosixEnv());
  int runs = 0, refused = 0;
  for (bool failAll : {true, false}) {
    for (int n = 1;; ++n) {
      CopyDir(pristine, run);
      faults.FailWriteAfter(n, failAll);
      base::os::SetEnv(&faults);
      IndexSession(path);
      engine::CloseDatabases();
      const bool hit = faults.writeCalls() >= n;
      base::os::SetEnv(nullptr);
      if (!hit) break;
      ++runs;
      const std::vector<IndexVerdict> verdicts = JudgeIndexes(path);
      ASSERT_EQ(verdicts.size(), 2u) << "write " << n;
      for (size_t i = 0; i < verdicts.size(); ++i) {
        if (!verdicts[i].attached) ++refused;
        EXPECT_TRUE(!verdicts[i].attached || verdicts[i].check.empty())
            << (failAll ? "every write from " : "write ") << n << ", index " << i + 1 << ": "
            << verdicts[i].check;
      }
      if (HasFailure()) return;
    }
  }
  EXPECT_GT(runs, 20);
  EXPECT_GT(refused, 0);
  std::printf("[          ] %d index updates with a failing write: %d index files refused, the rest sound\n",
              runs, refused);
}

// Gives the first three cards two folder entries each.
void AddFolderEntries(const std::string& path) {
  ScriptedHost h;
  cardfile::CardFileSession s(h);
  EXPECT_TRUE(s.Open(path, false));
  s.Folder().Select();
  for (int32_t owner : {1, 2, 3, 1, 2, 3}) {
    engine::ClearRecord();
    cardfile::FolderImage.Besitzer = owner;
    cardfile::FolderImage.Ordner = " 1";
    cardfile::FolderImage.Name = "brief.txt";
    engine::Append();
  }
  s.CommitWork();
  s.Close();
}

// What the files hold after a run: each card's deletion and mark, and whether every folder
// entry of a card shares its card's deletion.
struct StoredState {
  std::vector<bool> deleted, marked, foldersFollow;
};

StoredState ReadStored(const std::string& path) {
  StoredState st;
  ScriptedHost h;
  cardfile::CardFileSession s(h);
  EXPECT_TRUE(s.Open(path, false));
  s.Card().Select();
  for (int32_t r = 1; r <= engine::RecCount(); ++r) {
    engine::GO(r);
    st.deleted.push_back(CardImage.deleted);
    st.marked.push_back(CardImage.Markieren);
    st.foldersFollow.push_back(true);
  }
  s.Folder().Select();
  for (int32_t r = 1; r <= engine::RecCount(); ++r) {
    engine::GO(r);
    const int32_t owner = cardfile::FolderImage.Besitzer;
    if (owner >= 1 && owner <= int32_t(st.deleted.size()) && cardfile::FolderImage.deleted != st.deleted[owner - 1])
      st.foldersFollow[owner - 1] = false;
  }
  s.Close();
  return st;
}

// Whichever write fails while rows are deleted, undeleted or marked, a row leaves the list (or
// changes its mark) only when its card was written, and a card whose folder entries were not
// all changed with it is named to the user. (A card written whose index could not follow used
// to count as not written, so its row stayed although the card was deleted on disk.)
TEST_F(CardFileCrash, ListRowsChangeOnlyForCardsWrittenAndFolderFailuresAreReported) {
  const std::string made = MakeCardFile("pristine", 6);
  AddFolderEntries(made);
  const std::string pristine = fs::path(made).parent_path().string();
  const std::string run = dir_.file("run"), path = run + "/adressen.dbf";
  base::os::FaultEnv faults(base::os::PosixEnv());
  enum class Step { kDelete, kUndelete, kMark };
  int runs = 0, rowsKept = 0, folderReports = 0;
  for (Step step : {Step::kDelete, Step::kUndelete, Step::kMark}) {
    for (int n = 1;; ++n) {
      CopyDir(pristine, run);
      ScriptedHost h;
      std::vector<int32_t> listed;
      std::vector<bool> listedMarks;
      bool hit = false;
      {
        // Opened through the faulty Env (no fault yet), so the files write through it.
        faults.FailWriteAfter(0);
        base::os::SetEnv(&faults);
        cardfile::CardFileController w(h);
        ASSERT_TRUE(w.Open(path, false));
        if (step == Step::kUndelete) {
          w.ShowAll();
          for (int row : {0, 1, 2}) w.List().SetSelected(row, true);
          h.prompts.queue(true);
          w.DeleteSelected();
          w.ShowDeleted();
          w.SelectAll(true);
        } else {
          w.ShowAll();
          for (int row : {0, 1, 2}) w.List().SetSelected(row, true);
          h.prompts.queue(true);
        }
        faults.FailWriteAfter(n, true);
        if (step == Step::kMark) w.MarkSelected(true);
        else if (step == Step::kDelete) w.DeleteSelected();
        else w.UndeleteSelected();
        hit = faults.writeCalls() >= n;
        faults.FailWriteAfter(0);
        for (int row = 0; row < w.List().Count(); ++row) {
          listed.push_back(w.List().At(row).record);
          listedMarks.push_back(w.List().At(row).marked);
        }
        w.Destroy();
      }
      engine::CloseDatabases();
      base::os::SetEnv(nullptr);
      if (!hit) break;
      ++runs;
      const StoredState st = ReadStored(path);
      const std::string name = "write " + std::to_string(n) + " of step " + std::to_string(int(step));
      for (int32_t r = 1; r <= 3; ++r) {
        const bool inList = std::find(listed.begin(), listed.end(), r) != listed.end();
        if (step == Step::kDelete) {
          EXPECT_EQ(inList, !st.deleted[r - 1]) << name << ", card " << r;
        }
        if (step == Step::kUndelete) {
          EXPECT_EQ(inList, st.deleted[r - 1]) << name << ", card " << r;
        }
        if (step == Step::kMark) {
          ASSERT_TRUE(inList) << name;
          const size_t row = std::find(listed.begin(), listed.end(), r) - listed.begin();
          EXPECT_EQ(listedMarks[row], bool(st.marked[r - 1])) << name << ", card " << r;
        }
        if (inList && step != Step::kMark) ++rowsKept;
        const std::vector<std::string> boxes = h.boxes();
        const bool named = std::any_of(boxes.begin(), boxes.end(), [&](const std::string& b) {
          return b.rfind(cardfile::Text(2071), 0) == 0 && b.find(std::to_string(r)) != std::string::npos;
        });
        if (!st.foldersFollow[r - 1]) {
          EXPECT_TRUE(named) << name << ": the folder entries of card " << r << " did not follow, unreported";
          ++folderReports;
        }
      }
      if (HasFailure()) return;
    }
  }
  EXPECT_GT(runs, 6);
  EXPECT_GT(rowsKept, 0);
  std::printf("[          ] %d runs with a failing write: %d rows kept for unwritten cards, %d folder failures reported\n",
              runs, rowsKept, folderReports);
}

// A card written whose index cannot follow it counts as written: its row leaves the list, the
// user is told once which index the next opening rebuilds, and that opening rebuilds it.
TEST_F(CardFileCrash, ACardWrittenWhoseIndexCannotFollowCountsAsWrittenAndTheIndexIsRebuilt) {
  const std::string pristine = fs::path(MakeCardFile("pristine", 5)).parent_path().string();
  const std::string run = dir_.file("run"), path = run + "/adressen.dbf";
  base::os::FaultEnv faults(base::os::PosixEnv());
  int runs = 0, staleRuns = 0;
  for (int n = 1;; ++n) {
    CopyDir(pristine, run);
    ScriptedHost h;
    std::vector<int32_t> gone, listed;
    bool hit = false;
    {
      faults.FailWriteAfter(0);
      base::os::SetEnv(&faults);
      cardfile::CardFileController w(h);
      ASSERT_TRUE(w.Open(path, false));
      w.ShowAll();
      faults.FailWriteAfter(n, false);  // that write alone
      // Two deletions, each committed: an index gone stale in the first is named once.
      for (int round = 0; round < 2; ++round) {
        w.List().SelectAll(false);
        w.List().SetSelected(0, true);
        gone.push_back(w.List().At(0).record);
        h.prompts.queue(true);
        w.DeleteSelected();
      }
      hit = faults.writeCalls() >= n;
      faults.FailWriteAfter(0);
      for (int row = 0; row < w.List().Count(); ++row) listed.push_back(w.List().At(row).record);
      w.Destroy();
    }
    engine::CloseDatabases();
    base::os::SetEnv(nullptr);
    if (!hit) break;
    ++runs;
    const std::string name = "write " + std::to_string(n);
    std::vector<std::string> told;
    for (const std::string& b : h.boxes())
      if (b.rfind(cardfile::Text(2073), 0) == 0) told.push_back(b.substr(cardfile::Text(2073).size()));
    const Reopened r = Reopen(path);
    ASSERT_TRUE(r.opened) << name;
    EXPECT_EQ(r.check, "") << name;
    for (int32_t record : gone) {
      const bool inList = std::find(listed.begin(), listed.end(), record) != listed.end();
      EXPECT_EQ(inList, !r.cards[record - 1].deleted) << name << ", card " << record;
    }
    for (size_t i = 0; i < told.size(); ++i) {
      EXPECT_EQ(std::count(told.begin(), told.end(), told[i]), 1) << name << ": " << told[i];
      const bool rebuilt = std::any_of(r.notices.begin(), r.notices.end(), [&](const std::string& notice) {
        return notice.find(told[i]) != std::string::npos;
      });
      EXPECT_TRUE(rebuilt) << name << ": " << told[i] << " was not rebuilt";
    }
    if (!told.empty()) ++staleRuns;
    if (HasFailure()) return;
  }
  EXPECT_GT(staleRuns, 0);
  std::printf("[          ] %d deletions with a failing write: %d left an index stale, each named and rebuilt\n",
              runs, staleRuns);
}

// Closing with a settings file that cannot be written: the user is told and may try again;
// the file keeps its last good contents until a write succeeds.
TEST_F(CardFileCrash, ClosingReportsAFailedSettingsWriteAndKeepsTheOldFile) {
  const std::string path = MakeCardFile("einstellungen", 3);
  const std::string dcf = cardfile::CompanionPath(path, cardfile::kSettingsSuffix);
  {
    ScriptedHost h;
    cardfile::CardFileController w(h);
    ASSERT_TRUE(w.Open(path, false));
    w.CanClose();
    w.Destroy();
    ASSERT_TRUE(h.asked().empty());
  }
  const std::string before = ReadFileBytes(dcf);
  base::os::FaultEnv faults(base::os::PosixEnv());
  for (int answer : {2, 1}) {
    ScriptedHost h;
    cardfile::CardFileController w(h);
    ASSERT_TRUE(w.Open(path, false));
    w.Settings().secondRank = 10;
    faults.FailWriteAfter(1, true);
    base::os::SetEnv(&faults);
    if (answer == 1) {
      // "Wiederholen" after the disk was freed: the second write goes through.
      h.prompts.queue(1);
      faults.FailWriteAfter(1, false);
    }
    w.CanClose();
    base::os::SetEnv(nullptr);
    ASSERT_FALSE(h.asked().empty());
    EXPECT_EQ(h.asked()[0], cardfile::Text(2070) + dcf);
    const std::string after = ReadFileBytes(dcf);
    if (answer == 2) {
      EXPECT_EQ(h.asked().size(), 1u);
      EXPECT_EQ(after, before);  // "Schließen": nothing written, nothing lost
    } else {
      EXPECT_EQ(h.asked().size(), 1u);
      EXPECT_NE(after, before);
      EXPECT_EQ(after.size(), before.size());
    }
    EXPECT_FALSE(fs::exists(dcf + ".~$$"));
    w.Destroy();
  }
}

}  // namespace
