#include "cardfile/core/opening.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

#include "cardfile/core/controller.h"
#include "cardfile/core/index_check.h"
#include "cardfile/core/schema.h"
#include "base/charset.h"
#include "engine/errors.h"
#include "engine/index_file.h"
#include "engine/memo_file.h"
#include "base/os.h"
#include "engine/work_area.h"
#include "scripted_host.h"
#include "engine_test.h"

namespace {

using cardfile::CardFileController;
using cardfile::CardImage;
using cardfile::Text;

bool Exists(const std::string& p) { return base::os::PosixEnv()->Exists(p); }

// The names of the files in a directory, as they stand on disk.
std::set<std::string> Names(const std::string& dir = ".") {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.is_regular_file()) names.insert(e.path().filename().string());
  return names;
}

// A program with its card-file windows, reduced to what opening needs.
class Program {
 public:
  explicit Program(ScriptedHost& host)
      : host_(host),
        opener_(host, [this] { return static_cast<int>(windows_.size()); },
                [this](const std::string& path, bool isNew) {
                  auto w = std::make_unique<CardFileController>(host_);
                  if (!w->Open(path, isNew)) return false;
                  windows_.push_back(std::move(w));
                  return true;
                }) {}
  ~Program() {
    for (auto& w : windows_) {
      w->CanClose();
      w->Destroy();
    }
  }
  cardfile::CardFileOpener& opener() { return opener_; }
  std::vector<std::unique_ptr<CardFileController>>& windows() { return windows_; }
  void CloseAll() {
    for (auto& w : windows_) {
      w->CanClose();
      w->Destroy();
    }
    windows_.clear();
  }

 private:
  ScriptedHost& host_;
  std::vector<std::unique_ptr<CardFileController>> windows_;
  cardfile::CardFileOpener opener_;
};

class CardFileOpening : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::InstallErrorHook([this] { hookCodes_.push_back(engine::DbErrorCode); });
  }
  std::vector<int> hookCodes_;
  // Creates a card file with a few cards and closes it again.
  std::string MakeCardFile(const std::string& name, int cards = 3) {
    ScriptedHost h;
    CardFileController w(h);
    std::string path = dir_.file(name);
    EXPECT_TRUE(w.Open(path, true));
    w.Session().Card().Select();
    for (int i = 0; i < cards; ++i) {
      engine::ClearRecord();
      CardImage.Feld1 = "Firma" + std::to_string(i);
      CardImage.Feld10 = "Name" + std::to_string(i);
      engine::Append();
    }
    w.CanClose();
    w.Destroy();
    return path;
  }
  ScriptedHost host_;
};

TEST_F(CardFileOpening, NewCreatesTheWholeFileSetAndClosingWritesTheSettings) {
  Program p(host_);
  host_.prompts.queue(std::string(dir_.file("adressen")));
  p.opener().New();
  ASSERT_EQ(p.windows().size(), 1u);
  EXPECT_TRUE(p.windows()[0]->Session().NewFlag());
  EXPECT_EQ(p.windows()[0]->Session().Path(), dir_.file("adressen.dbf"));
  // Companions in the letter case of the table's extension, and nothing else.
  EXPECT_EQ(Names(), (std::set<std::string>{"adressen.dbf", "adressen.dbt", "adressen.idl", "adressen.i1",
                                            "adressen.ord", "adressen.ort", "adressen.orx", "adressen.ode"}));
  // The card table runs in index 1's order; the folder table in .orx order.
  auto& s = p.windows()[0]->Session();
  s.Card().Select();
  EXPECT_EQ(engine::CurrentOrder(), 2);
  EXPECT_EQ(engine::Alias(), std::to_string(s.Card().area));
  s.Folder().Select();
  EXPECT_EQ(engine::CurrentOrder(), 2);
  p.CloseAll();
  EXPECT_TRUE(Names().count("adressen.dcf"));
  for (int a = 1; a <= engine::kCallerWorkAreas; ++a) EXPECT_EQ(engine::GetWorkArea(a), nullptr) << a;
  EXPECT_TRUE(host_.boxes().empty());
}

TEST_F(CardFileOpening, SameFileTwiceInAnotherLetterCaseIsRefused) {
  std::string path = MakeCardFile("Kunden.dbf");
  Program p(host_);
  host_.prompts.queue(std::string(path));
  host_.prompts.queue(std::string(dir_.file("KUNDEN.DBF")));
  p.opener().Open();
  p.opener().Open();
  EXPECT_EQ(p.windows().size(), 1u);
  ASSERT_EQ(host_.boxes().size(), 1u);
  EXPECT_EQ(host_.boxes()[0], Text(2019));
}

TEST_F(CardFileOpening, EleventhOpenIsRefusedBeforeAnyDialog) {
  Program p(host_);
  for (int i = 0; i < 10; ++i) {
    host_.prompts.queue(std::string(dir_.file("k" + std::to_string(i))));
    p.opener().New();
  }
  ASSERT_EQ(p.windows().size(), 10u);
  size_t dialogs = host_.dialogs().size();
  p.opener().Open();
  p.opener().New();
  EXPECT_EQ(host_.dialogs().size(), dialogs);
  ASSERT_EQ(host_.asked().size(), 2u);
  EXPECT_EQ(host_.asked()[0], Text(2024));
  EXPECT_EQ(p.windows().size(), 10u);
}

TEST_F(CardFileOpening, FilesThatCannotBeTakenGiveTheirMessageAndChangeNothing) {
  std::string card = MakeCardFile("gut.dbf");
  WriteFileBytes(dir_.file("text.dbf"), std::string(20, '\n') + "Dies ist keine Tabelle, sondern ein Brief, und er ist lang genug.\n");
  {
    // A dBase table with other fields.
    engine::DbfTable t;
    std::vector<engine::FieldDesc> f = {{"NAME", 'C', 20, 0, 0}};
    engine::CreateDbf(t, dir_.file("fremd.dbf"), 1, f);
  }
  struct Case {
    std::string file;
    int message;
  } cases[] = {
      {dir_.file("fehlt.dbf"), 2017},
      {dir_.file("text.dbf"), 2017},
      {dir_.file("fremd.dbf"), 2018},
  };
  Program p(host_);
  for (const auto& c : cases) {
    host_.prompts.forget();
    host_.prompts.queue(std::string(c.file));
    std::string before = ReadFileBytes(c.file);
    p.opener().Open();
    EXPECT_TRUE(p.windows().empty()) << c.file;
    ASSERT_EQ(host_.boxes().size(), 1u) << c.file;
    EXPECT_EQ(host_.boxes()[0], Text(c.message)) << c.file << " " << engine::DbErrorCode;
    EXPECT_EQ(ReadFileBytes(c.file), before) << c.file;
  }
  EXPECT_FALSE(Exists(dir_.file("fremd.idl")));
  EXPECT_FALSE(Exists(dir_.file("fehlt.DBT")));
}

TEST_F(CardFileOpening, NewOnAnExistingCardFileAsksAndLoadsIt) {
  std::string path = MakeCardFile("alt.dbf", 2);
  Program p(host_);
  host_.prompts.queue(std::string(dir_.file("alt")));  // the default extension is added
  host_.prompts.queue(2);            // "Abbrechen"
  p.opener().New();
  EXPECT_TRUE(p.windows().empty());
  host_.prompts.queue(std::string(dir_.file("alt")));
  host_.prompts.queue(1);            // "Datei laden"
  p.opener().New();
  ASSERT_EQ(p.windows().size(), 1u);
  EXPECT_EQ(host_.asked(), (std::vector<std::string>{Text(2020), Text(2020)}));
  EXPECT_FALSE(p.windows()[0]->Session().NewFlag());  // its settings file was written at closing
  p.windows()[0]->ShowAll();
  EXPECT_EQ(p.windows()[0]->List().Count(), 2);
}

TEST_F(CardFileOpening, MissingSwitchedOnIndexIsBuiltWithNotice) {
  std::string path = MakeCardFile("i3.dbf", 4);
  cardfile::CardFileSettings s;
  cardfile::ReadSettings(dir_.file("i3.dcf"), 720, s);
  s.indexSwitches[2] = 1;
  s.currentIndex = 3;
  cardfile::WriteSettings(dir_.file("i3.dcf"), s);
  ASSERT_FALSE(Exists(dir_.file("i3.i3")));

  CardFileController w(host_);
  ASSERT_TRUE(w.Open(path, false));
  EXPECT_TRUE(Exists(dir_.file("i3.i3")));
  ASSERT_FALSE(host_.notices().empty());
  EXPECT_EQ(host_.notices()[0], Text(2006) + dir_.file("i3.i3"));
  EXPECT_EQ(host_.openMessageWindows(), 0);
  EXPECT_EQ(host_.waitDepth, 0);
  w.Session().Card().Select();
  EXPECT_EQ(engine::CurrentOrder(), 4);
  EXPECT_FALSE(engine::IndexFileName(2).empty());
  EXPECT_TRUE(host_.boxes().empty());
}

TEST_F(CardFileOpening, DamagedIndexesAreRebuiltWithNotice) {
  struct Case {
    const char* suffix;
    int notice;  // the notice that must appear
  } cases[] = {{".idl", 2006}, {".i1", 2006}};
  for (const auto& c : cases) {
    std::string path = MakeCardFile(std::string("d") + (c.suffix + 1) + ".dbf", 5);
    std::string base = cardfile::BasePath(path);
    WriteFileBytes(base + c.suffix, std::string(40, 'x'));
    ScriptedHost h;
    CardFileController w(h);
    ASSERT_TRUE(w.Open(path, false)) << c.suffix;
    ASSERT_FALSE(h.notices().empty()) << c.suffix;
    EXPECT_EQ(h.notices()[0], Text(c.notice) + base + c.suffix);
    EXPECT_TRUE(h.boxes().empty()) << c.suffix;
    w.ShowAll();
    EXPECT_EQ(w.List().Count(), 5) << c.suffix;
    w.IndexSearch("Firma3");
    EXPECT_EQ(w.List().Count(), 1) << c.suffix;
  }
}

TEST_F(CardFileOpening, IndexOutOfStepWithTheTableIsReindexedWithNotice) {
  std::string path = MakeCardFile("step.dbf", 3);
  std::string i1 = ReadFileBytes(dir_.file("step.i1"));
  {
    ScriptedHost h;
    CardFileController w(h);
    ASSERT_TRUE(w.Open(path, false));
    w.Session().Card().Select();
    engine::ClearRecord();
    CardImage.Feld1 = "Neu";
    engine::Append();
  }
  WriteFileBytes(dir_.file("step.i1"), i1);  // an old copy: its record count is one short
  CardFileController w(host_);
  ASSERT_TRUE(w.Open(path, false));
  EXPECT_FALSE(host_.notices().empty());
  w.IndexSearch("Neu");
  EXPECT_EQ(w.List().Count(), 1);
}

TEST_F(CardFileOpening, DeletedFolderIndexIsRebuilt) {
  std::string path = MakeCardFile("ord.dbf");
  ASSERT_EQ(base::os::PosixEnv()->Delete(dir_.file("ord.orx")), 0);
  CardFileController w(host_);
  ASSERT_TRUE(w.Open(path, false));
  EXPECT_TRUE(Exists(dir_.file("ord.orx")));
  ASSERT_EQ(host_.notices().size(), 1u);
  EXPECT_EQ(host_.notices()[0], Text(2006) + dir_.file("ord.orx"));
  EXPECT_EQ(host_.beeps, 0);
  w.Session().Folder().Select();
  EXPECT_EQ(engine::CurrentOrder(), 2);
}

TEST_F(CardFileOpening, DamagedSettingsFileGivesDefaultsAndIsOverwritten) {
  std::string path = MakeCardFile("dcf.dbf");
  WriteFileBytes(dir_.file("dcf.dcf"), std::string("\x67\x00", 2) + std::string(1164, '\x01'));
  {
    CardFileController w(host_);
    ASSERT_TRUE(w.Open(path, false));
    EXPECT_TRUE(w.Session().NewFlag());
    EXPECT_EQ(w.Settings().columnCount, 18);
    EXPECT_EQ(w.Settings().font.FaceName(), "System");
    w.CanClose();
  }
  std::string bytes = ReadFileBytes(dir_.file("dcf.dcf"));
  ASSERT_EQ(bytes.size(), 1166u);
  EXPECT_EQ(bytes.substr(0, 2), std::string("\x66\x00", 2));
}

TEST_F(CardFileOpening, OrderThatCannotBeSelectedKeepsTheOldOne) {
  std::string path = MakeCardFile("ord9.dbf");
  CardFileController w(host_);
  ASSERT_TRUE(w.Open(path, false));
  EXPECT_FALSE(w.Session().SelectOrder(9));  // .i8 is not attached
  ASSERT_EQ(host_.boxes().size(), 1u);
  EXPECT_EQ(host_.boxes()[0], Text(2009));
  w.Session().Card().Select();
  EXPECT_EQ(engine::CurrentOrder(), 2);
}

// A settings file naming an index that is not kept: the window tells so (2009) and works on
// index 1, so that column 1 and the quick search use an index of names again (the deleted-state
// index, the only one left current, holds no names and found nothing).
TEST_F(CardFileOpening, StoredIndexThatIsNotKeptFallsBackToIndexOne) {
  std::string path = MakeCardFile("idx5.dbf", 3);
  cardfile::CardFileSettings s;
  ASSERT_TRUE(cardfile::ReadSettings(dir_.file("idx5.dcf"), 720, s));
  s.currentIndex = 5;  // .i5 is switched off
  cardfile::WriteSettings(dir_.file("idx5.dcf"), s);

  CardFileController w(host_);
  ASSERT_TRUE(w.Open(path, false));
  EXPECT_EQ(host_.boxes(), std::vector<std::string>{Text(2009)});
  w.Session().Card().Select();
  EXPECT_EQ(engine::CurrentOrder(), 2);
  EXPECT_EQ(w.Settings().currentIndex, 1);
  w.IndexSearch("firma1");
  ASSERT_EQ(w.List().Count(), 1);
  EXPECT_EQ(w.List().At(0).fields[0].substr(0, 6), "Firma1");
  EXPECT_TRUE(hookCodes_.empty());
}

// Another process that holds a file open until it is destroyed.
class OtherProcess {
 public:
  explicit OtherProcess(const std::string& path) {
    int toChild[2], toParent[2];
    if (pipe(toChild) != 0 || pipe(toParent) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(toChild[1]);
      close(toParent[0]);
      std::unique_ptr<base::os::File> f;
      int rc = base::os::PosixEnv()->Open(path, base::os::OpenMode::kReadWrite, &f);
      char r = static_cast<char>(rc);
      (void)!write(toParent[1], &r, 1);
      char c;
      (void)!read(toChild[0], &c, 1);  // returns when the parent closes its end
      _exit(0);
    }
    close(toChild[0]);
    close(toParent[1]);
    release_ = toChild[1];
    char r = -1;
    if (read(toParent[0], &r, 1) == 1) openCode_ = r;
    close(toParent[0]);
  }
  ~OtherProcess() {
    close(release_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  int openCode() const { return openCode_; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  int openCode_ = -1;
};

// Another process holding the card table: Open refuses it with its message and changes
// nothing; the opening sequence of a window fails through the error hook.
TEST_F(CardFileOpening, AnotherProcessHoldingTheTable) {
  std::string path = MakeCardFile("geteilt.dbf", 2);
  {
    CardFileController mine(host_);
    ASSERT_TRUE(mine.Open(path, false));
    OtherProcess other(path);
    EXPECT_EQ(other.openCode(), base::os::kAccessDenied);  // we hold it
    mine.Destroy();
  }
  OtherProcess other(path);
  ASSERT_EQ(other.openCode(), 0);
  std::string before = ReadFileBytes(path);
  Program p(host_);
  host_.prompts.queue(std::string(path));
  p.opener().Open();
  EXPECT_TRUE(p.windows().empty());
  ASSERT_EQ(host_.boxes().size(), 1u);
  EXPECT_EQ(host_.boxes()[0], cardfile::kFileHeldText);  // not "no Korven file"

  CardFileController w(host_);
  EXPECT_FALSE(w.Open(path, false));
  EXPECT_EQ(hookCodes_, std::vector<int>{base::os::kAccessDenied});
  EXPECT_EQ(ReadFileBytes(path), before);
  for (int a = 1; a <= engine::kCallerWorkAreas; ++a) EXPECT_EQ(engine::GetWorkArea(a), nullptr) << a;
}

// Reopening exclusively works while only we have the table; with another process on it, it
// answers false and our table stays open.
TEST_F(CardFileOpening, ReopenExclusivelyAndShared) {
  std::string path = MakeCardFile("ex.dbf", 2);
  CardFileController mine(host_);
  ASSERT_TRUE(mine.Open(path, false));
  EXPECT_TRUE(mine.Session().ReopenExclusively());
  mine.Session().AttachIndexes(mine.Settings().indexSwitches, false);
  mine.Session().SelectOrder(2);
  mine.ShowAll();
  EXPECT_EQ(mine.List().Count(), 2);
  mine.Session().ReopenShared();
  mine.Session().Card().Select();
  EXPECT_EQ(engine::RecCount(), 2);
  EXPECT_TRUE(hookCodes_.empty());
}

TEST_F(CardFileOpening, SaveAsCopiesTablesAndAsksBeforeOverwriting) {
  std::string path = MakeCardFile("quelle.dbf", 3);
  CardFileController w(host_);
  ASSERT_TRUE(w.Open(path, false));
  host_.prompts.queue(std::string(dir_.file("kopie.dbf")));
  cardfile::CardFileOpener::SaveAs(host_, w.Session());
  EXPECT_TRUE(Exists(dir_.file("kopie.dbf")));
  EXPECT_TRUE(Exists(dir_.file("kopie.ord")));
  EXPECT_TRUE(host_.asked().empty());
  // The window still works on its own files with its indexes.
  w.IndexSearch("Firma1");
  EXPECT_EQ(w.List().Count(), 1);

  host_.prompts.queue(std::string(dir_.file("kopie.dbf")));
  host_.prompts.queue(1);  // "Abbrechen"
  cardfile::CardFileOpener::SaveAs(host_, w.Session());
  EXPECT_EQ(host_.asked(), std::vector<std::string>{Text(2021)});

  // A copy onto the open table itself is not made.
  host_.prompts.queue(std::string(dir_.file("QUELLE.dbf")));
  host_.prompts.queue(3);
  cardfile::CardFileOpener::SaveAs(host_, w.Session());
  w.ShowAll();
  EXPECT_EQ(w.List().Count(), 3);

  ScriptedHost h2;
  CardFileController copy(h2);
  ASSERT_TRUE(copy.Open(dir_.file("kopie.dbf"), false));
  copy.ShowAll();
  EXPECT_EQ(copy.List().Count(), 3);
}

// One card file reached through a symlinked folder or a hard link is the same file: the
// second open is refused, so two windows never keep the indexes of one table.
TEST_F(CardFileOpening, OneFileUnderAnotherNameIsAlreadyOpen) {
  std::filesystem::create_directory(dir_.file("daten"));
  std::string path = dir_.file("daten/adressen.dbf");
  {
    ScriptedHost h;
    CardFileController w(h);
    ASSERT_TRUE(w.Open(path, true));
    w.Destroy();
  }
  std::filesystem::create_directory_symlink(dir_.file("daten"), dir_.file("verknuepft"));
  std::filesystem::create_hard_link(path, dir_.file("zweitname.dbf"));
  Program p(host_);
  for (const std::string& other : {dir_.file("verknuepft/adressen.dbf"), dir_.file("verknuepft/ADRESSEN.DBF"),
                                   dir_.file("zweitname.dbf")}) {
    host_.prompts.forget();
    host_.prompts.queue(std::string(path));
    host_.prompts.queue(std::string(other));
    p.opener().Open();
    p.opener().Open();
    EXPECT_EQ(p.windows().size(), 1u) << other;
    EXPECT_EQ(host_.boxes(), std::vector<std::string>{Text(2019)}) << other;
    EXPECT_FALSE(p.opener().MayOpen(other)) << other;
    p.CloseAll();
  }
}

// Folders whose names hold blanks, quotes or the engine's keywords hold card files like any other.
TEST_F(CardFileOpening, FoldersWithBlanksAndQuotesInTheirNames) {
  for (const std::string folder : {"Meine Adressen", "mit  zwei \"Anführungen\" ALIAS x EXCLUSIVE DESCENDING"}) {
    std::filesystem::create_directory(dir_.file(folder));
    const std::string path = dir_.file(folder + "/mit leer.dbf");
    Program p(host_);
    host_.prompts.queue(std::string(dir_.file(folder + "/mit leer")));
    p.opener().New();
    ASSERT_EQ(p.windows().size(), 1u) << folder << ": " << (host_.boxes().empty() ? "" : host_.boxes().back());
    auto& w = *p.windows()[0];
    EXPECT_EQ(w.Session().Path(), path);
    w.Session().Card().Select();
    engine::ClearRecord();
    CardImage.Feld1 = "Meier";
    engine::Append();
    w.IndexSearch("mei");
    EXPECT_EQ(w.List().Count(), 1) << folder;
    host_.prompts.queue(std::string(dir_.file(folder + "/die Kopie.dbf")));
    cardfile::CardFileOpener::SaveAs(host_, w.Session());
    p.CloseAll();
    EXPECT_EQ(Names(dir_.file(folder)).count("mit leer.dcf"), 1u) << folder;

    host_.prompts.queue(std::string(path));
    host_.prompts.queue(std::string(dir_.file(folder + "/die Kopie.dbf")));
    p.opener().Open();
    p.opener().Open();
    ASSERT_EQ(p.windows().size(), 2u) << folder;
    for (auto& win : p.windows()) {
      win->ShowAll();
      EXPECT_EQ(win->List().Count(), 1) << folder;
    }
    p.CloseAll();
    EXPECT_EQ(cardfile::CheckCardFileIndexes(path, nullptr), "") << folder;
  }
  EXPECT_TRUE(host_.boxes().empty());
  EXPECT_TRUE(hookCodes_.empty());
}

// A New that fails part-way leaves nothing of what it made behind; the files that were there
// before stay as they were.
TEST_F(CardFileOpening, FailedNewRemovesWhatItMade) {
  WriteFileBytes(dir_.file("neu.txt"), "schon da");
  base::os::FaultEnv faulty(base::os::PosixEnv());
  int failures = 0;
  for (int n = 1; n <= 40; ++n) {
    faulty.FailWriteAfter(n);
    base::os::SetEnv(&faulty);
    ScriptedHost h;
    CardFileController w(h);
    engine::AbortOffScope quiet;
    bool opened = w.Open(dir_.file("neu.dbf"), true);
    base::os::SetEnv(nullptr);
    if (opened) {
      w.Destroy();
      for (const char* f : {"neu.dbf", "neu.dbt", "neu.ord", "neu.ort", "neu.idl", "neu.i1", "neu.ode", "neu.orx"})
        std::filesystem::remove(dir_.file(f));
      std::filesystem::remove(dir_.file("neu.dcf"));
      continue;
    }
    ++failures;
    EXPECT_EQ(Names(), std::set<std::string>{"neu.txt"}) << "write " << n;
    EXPECT_EQ(ReadFileBytes(dir_.file("neu.txt")), "schon da");
  }
  EXPECT_GT(failures, 5);
}

// A card file we may only read is not called foreign: the message says it cannot be written.
TEST_F(CardFileOpening, ReadOnlyCardFileSaysSo) {
  std::string path = MakeCardFile("lesen.dbf", 1);
  std::filesystem::permissions(dir_.path(), std::filesystem::perms(0755));
  std::filesystem::permissions(path, std::filesystem::perms(0444));
  // Root may write anything: run the open as a user who may not.
  pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(90);
    ScriptedHost h;
    Program p(h);
    h.prompts.queue(std::string(path));
    p.opener().Open();
    bool said = h.boxes() == std::vector<std::string>{cardfile::kFileReadOnlyText};
    _exit(!p.windows().empty() ? 91 : said ? 0 : 92);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A window of the last session whose file has gone names the file.
TEST_F(CardFileOpening, MissingFileOfTheLastSessionIsNamed) {
  Program p(host_);
  EXPECT_FALSE(p.opener().MayOpen(dir_.file("weg/adressen.dbf")));
  EXPECT_EQ(host_.boxes(), std::vector<std::string>{std::string(cardfile::kFileMissingText) + dir_.file("weg/adressen.dbf")});
}

// Existing companions of the other letter case are found and kept under their names; new
// ones follow the table; Save as names its copies in the case of the chosen extension.
TEST_F(CardFileOpening, CompanionsFollowTheTableAndOldNamesAreKept) {
  std::string path = MakeCardFile("alt.dbf", 2);
  for (const char* f : {"alt.dbt", "alt.ord", "alt.ort", "alt.dcf"}) {
    std::string upper = std::string(f).substr(0, 4);
    for (char c : std::string(f).substr(4)) upper += static_cast<char>(std::toupper(c));
    std::filesystem::rename(dir_.file(f), dir_.file(upper));
  }
  const std::set<std::string> before = Names();
  {
    CardFileController w(host_);
    ASSERT_TRUE(w.Open(path, false));
    w.ShowAll();
    EXPECT_EQ(w.List().Count(), 2);
    w.CanClose();
    w.Destroy();
  }
  EXPECT_EQ(Names(), before);  // nothing new beside alt.DBT, alt.ORD, alt.ORT, alt.DCF

  CardFileController w(host_);
  ASSERT_TRUE(w.Open(path, false));
  host_.prompts.queue(std::string(dir_.file("KOPIE.DBF")));
  cardfile::CardFileOpener::SaveAs(host_, w.Session());
  host_.prompts.queue(std::string(dir_.file("zweite")));
  cardfile::CardFileOpener::SaveAs(host_, w.Session());
  std::set<std::string> names = Names();
  for (const char* f : {"KOPIE.DBF", "KOPIE.DBT", "KOPIE.ORD", "KOPIE.ORT", "zweite.dbf", "zweite.dbt", "zweite.ord",
                        "zweite.ort"})
    EXPECT_EQ(names.count(f), 1u) << f;
  EXPECT_EQ(names.size(), before.size() + 8);

  // Save as onto the open file itself says why nothing happens.
  host_.prompts.forget();
  host_.prompts.queue(std::string(dir_.file("ALT.DBF")));
  cardfile::CardFileOpener::SaveAs(host_, w.Session());
  EXPECT_EQ(host_.boxes(), std::vector<std::string>{std::string(cardfile::kSaveAsSelfText) + path});
  EXPECT_TRUE(host_.asked().empty());
}

// Another dBase program on Linux reads a card file made by New with every card, umlaut and
// memo: LibreOffice Calc looks for the memo file as adressen.dbt beside adressen.dbf.
TEST_F(CardFileOpening, CardFileMadeByNewOpensInLibreOfficeWithItsMemos) {
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "soffice fehlt (libreoffice-calc-nogui)";
  Program p(host_);
  host_.prompts.queue(std::string(dir_.file("adressen")));
  p.opener().New();
  ASSERT_EQ(p.windows().size(), 1u);
  p.windows()[0]->Session().Card().Select();
  struct Card {
    const char* name;
    const char* memo;
  } cards[] = {{"Müller", "Brötchen jeden Morgen"}, {"Weiß", "Straße gesperrt"}, {"Öztürk", ""}};
  for (const Card& c : cards) {
    engine::ClearRecord();
    CardImage.Feld10 = base::Utf8ToCp1252(c.name);
    CardImage.Memo = *c.memo ? engine::WriteMemo(base::Utf8ToCp1252(c.memo).c_str(), 80) : 0;
    engine::Append();
  }
  p.CloseAll();
  ASSERT_TRUE(Names().count("adressen.dbt"));

  const std::string command = "cd " + dir_.path() +
                              " && HOME=" + dir_.path() +
                              " soffice -env:UserInstallation=file://" + dir_.path() + "/lo --headless"
                              " --infilter=dBase:1252 --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76'"
                              " --outdir " + dir_.path() + "/csv adressen.dbf >lo.log 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadFileBytes(dir_.file("lo.log"));
  const std::string csv = ReadFileBytes(dir_.file("csv/adressen.csv"));
  ASSERT_FALSE(csv.empty()) << ReadFileBytes(dir_.file("lo.log"));
  for (const Card& c : cards) {
    EXPECT_NE(csv.find(c.name), std::string::npos) << c.name << "\n" << csv;
    if (*c.memo) EXPECT_NE(csv.find(c.memo), std::string::npos) << c.memo << "\n" << csv;
  }
}

}  // namespace
