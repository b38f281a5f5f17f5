// The table engine beside SQLite on the same generated cards, so that every figure is a
// ratio Korven / SQLite measured in one run.
//
//   engine_bench [--cards N] [--peak-build N] [--peak-build-all N] [google benchmark flags]
//
// --peak-build N generates N cards, builds the surname index once and prints the peak
// resident memory of the process before and after the build (run it alone);
// --peak-build-all N does the same for all fourteen card indexes.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "cardfile/core/card_indexes.h"
#include "cardfile/core/keys.h"
#include "cardfile/core/sample_data.h"
#include "cardfile/core/schema.h"
#include "base/charset.h"
#include "engine/dates.h"
#include "engine/errors.h"
#include "engine/index_file.h"
#include "engine/work_area.h"

namespace fs = std::filesystem;
using namespace cardfile;

namespace {

int g_cards = 100000;
// Slot numbers run one ahead of the file suffixes, because slot 1 is .idl: slot 2 is .i1 and slot
// 11 is .i10, the index over field 10, the surname.
constexpr int kSurnameSlot = 11;  // .i10
const char* kRareWord = "Zwetschgenbaum";  // planted in 0.1 % of the cards

// Filled once by Setup and then shared by the benchmarks through g_fx. The SQLite connection stays
// open across them, while the card table is opened and closed by each case that needs it.
struct Fixture {
  fs::path dir;
  std::string table;   // card table path
  std::string sqlite;  // database path
  std::vector<std::string> surnames;  // of every card, Windows-1252
  sqlite3* db = nullptr;
};

// Null until Setup has run; the benchmarks dereference it without a check, so Setup must come
// before the first of them.
Fixture* g_fx = nullptr;

// Accepts DONE and ROW besides OK because the result of sqlite3_step passes through here too, and
// a finished insert answers DONE. Any other code ends the process.
void Check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite %s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
  }
}

void Exec(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n%s\n", err, sql.c_str());
    std::exit(1);
  }
}

// Same order as SampleCard::fields, so index 9 (name) is the surname and index 10 (info) receives
// the planted word. The first twelve entries are also the columns that get an index, so their
// order matters beyond the table definition.
const char* kColumns[17] = {"firma1", "firma2", "abteilung", "strasse", "plz",     "ort",
                            "anrede", "titel",  "vorname",   "name",    "info",    "kndnr",
                            "tel1",   "fax1",   "autotel",   "tel2",    "fax2"};

// Seventeen text columns and four more make 21. InsertSql and the parameter numbers in
// InsertSqlite depend on this count and order, so the three must change together.
std::string CreateTableSql(const std::string& name) {
  std::string sql = "CREATE TABLE " + name + "(";
  for (int i = 0; i < 17; ++i) sql += std::string(kColumns[i]) + " TEXT, ";
  sql += "datum TEXT, erinnern INT, markieren INT, memo TEXT)";
  return sql;
}

SampleCard PlantedCard(SampleCardGenerator& gen, int i) {
  SampleCard c = gen.Next();
  // With 100,000 cards this hits i = 500, 1500, … 99500, which is 100 cards; with 500 cards or
  // fewer no card gets the word.
  if (i % 1000 == 500) c.fields[10] = std::string("Baumschule ") + kRareWord;
  return c;
}

// Puts a card into the shared record image, from which the engine::Append that follows takes it.
// Fields are numbered from 1 there, so fields[9] becomes field 10.
void FillImage(const SampleCard& c) {
  // The image still holds the card before; clearing it keeps old values out of members that are
  // not set below.
  std::memset(&CardImage, 0, sizeof CardImage);
  engine::ClearRecord();
  for (int f = 0; f < 17; ++f) CardImage.SetDisplayField(f + 1, c.fields[f]);
  CardImage.DATUM = engine::StoredToDisplay(c.birthday);
  CardImage.Erinnern = c.erinnern;
  CardImage.Markieren = c.markieren;
}

// Expects a statement prepared from InsertSql and leaves it reset, so one statement serves a whole
// run of cards. Parameters count from 1: fields take 1 to 17, then datum 18, erinnern 19,
// markieren 20 and memo 21.
void InsertSqlite(sqlite3_stmt* st, const SampleCard& c) {
  for (int f = 0; f < 17; ++f) sqlite3_bind_text(st, f + 1, c.fields[f].c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(st, 18, c.birthday.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int(st, 19, c.erinnern);
  sqlite3_bind_int(st, 20, c.markieren);
  sqlite3_bind_text(st, 21, c.memo.c_str(), -1, SQLITE_TRANSIENT);
  Check(sqlite3_step(st), sqlite3_db_handle(st), "insert");
  sqlite3_reset(st);
}

// Names no columns, so the 21 placeholders fill the table strictly in the order of CreateTableSql.
std::string InsertSql(const std::string& table) {
  std::string sql = "INSERT INTO " + table + " VALUES(";
  for (int i = 1; i <= 21; ++i) sql += (i > 1 ? ",?" : "?");
  return sql + ")";
}

// Opens the card table in area 1 with the image; no index.
void UseCards(const std::string& path) {
  engine::Select(1);
  engine::Use(path, &CardImage, sizeof CardImage);
}

void Setup() {
  // Static, so that g_fx stays valid after Setup returns.
  static Fixture fx;
  g_fx = &fx;
  fx.dir = fs::temp_directory_path() / ("korven-bench-" + std::to_string(getpid()));
  fs::create_directories(fx.dir);
  fx.table = (fx.dir / "karten.dbf").string();
  fx.sqlite = (fx.dir / "karten.sqlite").string();

  std::fprintf(stderr, "Erzeuge %d Karten ...\n", g_cards);
  if (!CreateCardTable(fx.table) || !CreateFolderTable(BasePath(fx.table) + kFolderTableSuffix)) std::exit(1);
  UseCards(fx.table);
  sqlite3_open(fx.sqlite.c_str(), &fx.db);
  // These settings belong to this connection and database, so the timed append case runs under
  // them as well, not just the loading here.
  Exec(fx.db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
  Exec(fx.db, CreateTableSql("karten"));
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(fx.db, InsertSql("karten").c_str(), -1, &ins, nullptr);
  // One transaction around the whole load; otherwise each insert would be committed on its own.
  Exec(fx.db, "BEGIN");
  SampleCardGenerator gen;
  // Each card goes to both sides in the same pass, so the two tables hold the same cards in the
  // same order.
  for (int i = 0; i < g_cards; ++i) {
    SampleCard c = PlantedCard(gen, i);
    FillImage(c);
    engine::Append();
    InsertSqlite(ins, c);
    fx.surnames.push_back(c.fields[9]);
  }
  Exec(fx.db, "COMMIT");
  sqlite3_finalize(ins);
  engine::FlushDbf();
  engine::Use("", nullptr, 0);
}

// ---- 1. building the surname index ----

void Korven_BuildSurnameIndex(benchmark::State& state) {
  // Opened before the loop, so the time covers building the index but not opening the table. Each
  // round builds to the same path, the one UseCardsWithSurnameIndex attaches later.
  UseCards(g_fx->table);
  std::string idx = CardIndexPath(g_fx->table, kSurnameSlot);
  for (auto _ : state) engine::Index_On(idx, CardKeyRoutine(kSurnameSlot));
  engine::Use("", nullptr, 0);
}

void SQLite_BuildSurnameIndex(benchmark::State& state) {
  for (auto _ : state) {
    // The index of the round before must go before it can be created again; dropping it is kept
    // out of the time.
    state.PauseTiming();
    Exec(g_fx->db, "DROP INDEX IF EXISTS karten_name");
    state.ResumeTiming();
    Exec(g_fx->db, "CREATE INDEX karten_name ON karten(name)");
  }
}

// ---- 1b. building all fourteen card indexes (.idl, .i1 … .i13) ----

std::vector<int> AllCardSlots() {
  std::vector<int> slots;
  for (int slot = 1; slot <= kCardSlots; ++slot) slots.push_back(slot);
  return slots;
}

void Korven_Build14Indexes(benchmark::State& state) {
  for (auto _ : state) {
    if (!BuildCardFileIndexes(g_fx->table, AllCardSlots(), false)) state.SkipWithError("build failed");
  }
}

// The fourteen SQLite indexes of the append case: a flag column for the deleted state, the
// twelve columns of .i1 … .i12 and the month-day of the birthday.
void CreateSqliteIndexes(sqlite3* db, const std::string& table) {
  // Index names are unique within an SQLite database, so they carry the table name: karten_name
  // and app_name can exist side by side. One flag index, twelve column indexes and one date index
  // make fourteen.
  Exec(db, "CREATE INDEX " + table + "_del ON " + table + "(markieren)");
  for (int i = 0; i < 12; ++i)
    Exec(db, "CREATE INDEX " + table + "_" + kColumns[i] + " ON " + table + "(" + kColumns[i] + ")");
  // substr counts from 1, so a stored birthday such as 19650423 gives the key 0423.
  Exec(db, "CREATE INDEX " + table + "_datum ON " + table + "(substr(datum,5,4))");
}

// IF EXISTS covers the first round, when nothing has been built. The loop also removes the
// karten_name left by SQLite_BuildSurnameIndex, since kColumns[9] yields the same name; without
// that the next CREATE INDEX would fail.
void DropSqliteIndexes(sqlite3* db, const std::string& table) {
  Exec(db, "DROP INDEX IF EXISTS " + table + "_del");
  for (int i = 0; i < 12; ++i) Exec(db, "DROP INDEX IF EXISTS " + table + "_" + kColumns[i]);
  Exec(db, "DROP INDEX IF EXISTS " + table + "_datum");
}

void SQLite_Build14Indexes(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    DropSqliteIndexes(g_fx->db, "karten");
    state.ResumeTiming();
    CreateSqliteIndexes(g_fx->db, "karten");
  }
  // Leaves the table without these indexes for the cases that follow; the surname cases create
  // karten_name again themselves.
  DropSqliteIndexes(g_fx->db, "karten");
}

// ---- 2. finding random surnames ----

std::vector<std::string> RandomSurnames(int n) {
  // The fixed seed makes both engines look up the same names in the same order. Names are drawn
  // with repetition and come from existing cards, so each lookup has a match.
  std::mt19937 rng(7);
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(g_fx->surnames[rng() % g_fx->surnames.size()]);
  return out;
}

void UseCardsWithSurnameIndex() {
  UseCards(g_fx->table);
  engine::Set_Index_To(1, CardIndexPath(g_fx->table, kSurnameSlot), CardKeyRoutine(kSurnameSlot));
}

void Korven_FindSurnames(benchmark::State& state) {
  UseCardsWithSurnameIndex();
  auto names = RandomSurnames(10000);
  std::vector<std::string> folded;
  // The index is searched with folded keys; folding them ahead keeps that work out of the measured
  // time.
  for (auto& n : names) folded.push_back(Fold(n));
  int found = 0;
  for (auto _ : state) {
    for (auto& f : folded) {
      engine::FIND(f);
      found += engine::Found();
    }
  }
  // Guards against a figure that measured nothing but misses.
  if (found == 0) state.SkipWithError("nothing found");
  engine::Use("", nullptr, 0);
}

void SQLite_FindSurnames(benchmark::State& state) {
  Exec(g_fx->db, "CREATE INDEX IF NOT EXISTS karten_name ON karten(name)");
  auto names = RandomSurnames(10000);
  sqlite3_stmt* st = nullptr;
  // LIMIT 1 stops at the first match, the counterpart of a single FIND. The name is compared as
  // the same bytes that were inserted.
  sqlite3_prepare_v2(g_fx->db, "SELECT * FROM karten WHERE name = ? ORDER BY name LIMIT 1", -1, &st, nullptr);
  int found = 0;
  for (auto _ : state) {
    for (auto& n : names) {
      // SQLITE_STATIC spares a copy; it is allowed because names outlives the statement.
      sqlite3_bind_text(st, 1, n.c_str(), -1, SQLITE_STATIC);
      if (sqlite3_step(st) == SQLITE_ROW) {
        benchmark::DoNotOptimize(sqlite3_column_text(st, 9));
        ++found;
      }
      // A statement that has been stepped must be reset before it accepts a new binding.
      sqlite3_reset(st);
    }
  }
  sqlite3_finalize(st);
  if (found == 0) state.SkipWithError("nothing found");
}

// ---- 3. walking in surname order ----

void Korven_WalkSurnameOrder(benchmark::State& state) {
  UseCardsWithSurnameIndex();
  int64_t rows = 0;
  for (auto _ : state) {
    engine::GoTop();
    while (!engine::dEOF()) {
      benchmark::DoNotOptimize(CardImage.Feld10.len);
      ++rows;
      engine::SKIP(1);
    }
  }
  // rows adds up over the rounds, so it is divided by their number: three rounds over 100,000
  // cards count 300,000 and report 100,000.
  state.counters["rows"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
  engine::Use("", nullptr, 0);
}

void SQLite_WalkSurnameOrder(benchmark::State& state) {
  Exec(g_fx->db, "CREATE INDEX IF NOT EXISTS karten_name ON karten(name)");
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(g_fx->db, "SELECT * FROM karten ORDER BY name", -1, &st, nullptr);
  int64_t rows = 0;
  for (auto _ : state) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      // Fetch every column, as the engine's image receives every field.
      for (int c = 0; c < 21; ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
      ++rows;
    }
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  state.counters["rows"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
}

// ---- 4. full-text search for a rare word ----

void Korven_SearchRareWord(benchmark::State& state) {
  // Each call of Search continues after the last hit once fromTop is false, and the round ends
  // when it returns false or leaves field at 0. field is therefore cleared before each call. hits
  // restarts in each round, so the counter shows one round's hits, not a sum.
  UseCards(g_fx->table);
  int hits = 0;
  for (auto _ : state) {
    hits = 0;
    uint8_t field = 0;
    bool fromTop = true;
    while (true) {
      field = 0;
      if (!engine::Search(kRareWord, field, fromTop) || field == 0) break;
      ++hits;
      fromTop = false;
    }
  }
  state.counters["hits"] = hits;
  engine::Use("", nullptr, 0);
}

void SQLite_SearchRareWord(benchmark::State& state) {
  std::string sql = "SELECT rowid FROM karten WHERE ";
  // Gives firma1 LIKE '%…%' OR firma2 LIKE '%…%' and so on over the seventeen text columns. The
  // leading % rules out an index lookup, so SQLite has to read the whole table; a card matching in
  // two columns still counts once.
  for (int i = 0; i < 17; ++i) sql += std::string(i ? " OR " : "") + kColumns[i] + " LIKE '%" + kRareWord + "%'";
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(g_fx->db, sql.c_str(), -1, &st, nullptr);
  int hits = 0;
  for (auto _ : state) {
    hits = 0;
    while (sqlite3_step(st) == SQLITE_ROW) ++hits;
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  state.counters["hits"] = hits;
}

void Grep_SearchRareWord(benchmark::State& state) {
  // The C locale makes grep compare plain bytes, which suits a table that is not UTF-8. The time
  // includes starting the shell and grep.
  std::string cmd = std::string("LC_ALL=C grep -c -i ") + kRareWord + " '" + g_fx->table + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(cmd.c_str()) == -1) state.SkipWithError("grep");
  }
}

// ---- 5. appending 10,000 cards with fourteen indexes ----

void Korven_Append10kWith14Indexes(benchmark::State& state) {
  // Works on a copy in its own directory, so the shared card table never receives the appended
  // cards.
  fs::path work = g_fx->dir / "append";
  fs::create_directories(work);
  std::string table = (work / "karten.dbf").string();
  // Build the fourteen index files once; every round starts from copies of them.
  fs::path seed = g_fx->dir / "append-seed";
  fs::create_directories(seed);
  for (auto ext : {".dbf", ".dbt"})
    fs::copy_file(BasePath(g_fx->table) + ext, (seed / "karten").string() + ext, fs::copy_options::overwrite_existing);
  UseCards((seed / "karten.dbf").string());
  for (int slot = 14; slot >= 1; --slot) engine::Index_On(CardIndexPath((seed / "karten.dbf").string(), slot), CardKeyRoutine(slot));
  // The files must be closed before they are copied, because the index headers are written on
  // closing.
  engine::Use("", nullptr, 0);

  for (auto _ : state) {
    state.PauseTiming();
    // Overwriting the work files undoes the appends of the round before, so each round starts from
    // the same size.
    for (auto& e : fs::directory_iterator(seed))
      fs::copy_file(e.path(), work / e.path().filename(), fs::copy_options::overwrite_existing);
    UseCards(table);
    for (int slot = 1; slot <= 14; ++slot) engine::Set_Index_To(slot, CardIndexPath(table, slot), CardKeyRoutine(slot));
    // The same seed as in the SQLite case, so both append the same 10,000 cards; they are
    // generated before the clock resumes.
    SampleCardGenerator gen(4711);
    std::vector<SampleCard> cards;
    for (int i = 0; i < 10000; ++i) cards.push_back(gen.Next());
    state.ResumeTiming();
    // Timed are filling the image, appending with fourteen attached indexes, and the closing
    // below, which stands against COMMIT on the SQLite side.
    for (auto& c : cards) {
      FillImage(c);
      engine::Append();
    }
    engine::Use("", nullptr, 0);  // closing commits the header and writes the index headers
  }
}

void SQLite_Append10kWith14Indexes(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    // Dropping the table drops its indexes too, so their names are free again in the next round.
    // The rows are copied in before the indexes exist.
    Exec(g_fx->db, "DROP TABLE IF EXISTS app; " + CreateTableSql("app") + "; INSERT INTO app SELECT * FROM karten;");
    CreateSqliteIndexes(g_fx->db, "app");
    SampleCardGenerator gen(4711);
    std::vector<SampleCard> cards;
    for (int i = 0; i < 10000; ++i) cards.push_back(gen.Next());
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(g_fx->db, InsertSql("app").c_str(), -1, &ins, nullptr);
    state.ResumeTiming();
    Exec(g_fx->db, "BEGIN");
    for (auto& c : cards) InsertSqlite(ins, c);
    Exec(g_fx->db, "COMMIT");
    state.PauseTiming();
    sqlite3_finalize(ins);
    // The clock has to be running again when the round ends, because the next one begins with
    // PauseTiming.
    state.ResumeTiming();
  }
}

// Prints Korven / SQLite for every pair after the run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // function_name is the registered name without the suffixes for iterations and real time, so
    // Finalize can look it up directly. A later run under the same name replaces the earlier
    // value.
    for (const auto& r : runs) times_[r.run_name.function_name] = r.GetAdjustedRealTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-28s %12s %12s %8s %8s\n", "Vergleich", "Korven", "SQLite", "Faktor", "Ziel");
    // Each name must match a registered pair once Korven_ or SQLite_ is put before it. The target
    // is only printed beside the factor; nothing is compared with it.
    struct Pair { const char* name; double target; } pairs[] = {
        {"BuildSurnameIndex", 1.0}, {"Build14Indexes", 0.75}, {"FindSurnames", 2.0}, {"WalkSurnameOrder", 2.0},
        {"SearchRareWord", 0.5},    {"Append10kWith14Indexes", 2.0}};
    for (auto& p : pairs) {
      // A case left out by a filter is missing from the map and reads as 0, so its line is skipped
      // and nothing is divided by zero. A factor below 1 means Korven was faster: 50 ms against
      // 100 ms gives 0.5.
      double k = times_["Korven_" + std::string(p.name)], s = times_["SQLite_" + std::string(p.name)];
      if (k > 0 && s > 0) std::printf("%-28s %12.2f %12.2f %8.3f %8.2f\n", p.name, k, s, k / s, p.target);
    }
    double k = times_["Korven_SearchRareWord"], g = times_["Grep_SearchRareWord"];
    if (k > 0 && g > 0) std::printf("%-28s %12.2f %12.2f %8.3f %8.1f  (gegen grep -c -i)\n", "SearchRareWord", k, g, k / g, 3.0);
  }

 private:
  std::map<std::string, double> times_;
};

// A high-water mark of the whole process that never falls, in KiB on Linux. If generating the
// cards peaked at 180,000 and the build needs only 150,000, both readings show 180,000.
long PeakRssKb() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

// Runs in place of the benchmarks and returns the exit status for main. The count must be stored
// before Setup, which generates that many cards.
int PeakBuild(int cards, bool all) {
  g_cards = cards;
  Setup();
  long before = PeakRssKb();
  auto t0 = std::chrono::steady_clock::now();
  if (all) {
    BuildCardFileIndexes(g_fx->table, AllCardSlots(), false);
  } else {
    UseCards(g_fx->table);
    engine::Index_On(CardIndexPath(g_fx->table, kSurnameSlot), CardKeyRoutine(kSurnameSlot));
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  long after = PeakRssKb();
  std::printf("Indexaufbau %s über %d Karten: %.2f s, Spitze des Speichers vorher %ld KiB, nachher %ld KiB\n",
              all ? "aller 14 Indexe" : ".i10", cards, secs, before, after);
  engine::CloseDatabases();
  fs::remove_all(g_fx->dir);
  return engine::DbErrorCode == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest;
  // Starts at 0 because benchmark::Initialize expects the program name first. An option of this
  // program that comes last, without its value, is passed on with the others.
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--cards" && i + 1 < argc) {
      g_cards = std::atoi(argv[++i]);
    } else if (a == "--peak-build" && i + 1 < argc) {
      // Returns at once, so arguments after this one are not read, and its own number replaces an
      // earlier --cards.
      return PeakBuild(std::atoi(argv[++i]), false);
    } else if (a == "--peak-build-all" && i + 1 < argc) {
      return PeakBuild(std::atoi(argv[++i]), true);
    } else {
      rest.push_back(argv[i]);
    }
  }
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  Setup();
  auto reg = [](const char* name, void (*fn)(benchmark::State&), int iters) {
    // Wall time is needed for the grep case, whose work happens in a child process that this
    // process's CPU time would not show.
    benchmark::RegisterBenchmark(name, fn)->Iterations(iters)->Unit(benchmark::kMillisecond)->UseRealTime();
  };
  // The cases run in the order registered here, and the names are the keys RatioReporter looks up.
  reg("Korven_BuildSurnameIndex", Korven_BuildSurnameIndex, 3);
  reg("SQLite_BuildSurnameIndex", SQLite_BuildSurnameIndex, 3);
  reg("Korven_Build14Indexes", Korven_Build14Indexes, 3);
  reg("SQLite_Build14Indexes", SQLite_Build14Indexes, 3);
  reg("Korven_FindSurnames", Korven_FindSurnames, 3);
  reg("SQLite_FindSurnames", SQLite_FindSurnames, 3);
  reg("Korven_WalkSurnameOrder", Korven_WalkSurnameOrder, 3);
  reg("SQLite_WalkSurnameOrder", SQLite_WalkSurnameOrder, 3);
  reg("Korven_SearchRareWord", Korven_SearchRareWord, 5);
  reg("SQLite_SearchRareWord", SQLite_SearchRareWord, 5);
  reg("Grep_SearchRareWord", Grep_SearchRareWord, 5);
  reg("Korven_Append10kWith14Indexes", Korven_Append10kWith14Indexes, 2);
  reg("SQLite_Append10kWith14Indexes", SQLite_Append10kWith14Indexes, 2);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Both engines let go of their files before the directory is removed.
  engine::CloseDatabases();
  sqlite3_close(g_fx->db);
  fs::remove_all(g_fx->dir);
  return 0;
}
