// Work areas against SQLite on the same rows: a full-text search that finds nothing (one
// whole pass over the table) and a walk over every record with its image filled.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/dbf_table.h"
#include "engine/errors.h"
#include "engine/state.h"
#include "engine/work_area.h"

namespace {

// Widths in bytes, in the same order as kFieldNames and the strings Row() returns; the three are
// matched by position alone.
constexpr int kFieldWidths[] = {30, 20, 30, 25, 60};
const char* const kFieldNames[] = {"NAME", "VORNAME", "STRASSE", "ORT", "NOTIZ"};

// Holds one data set at a time; rows tells Setup() whether it already has the size asked for.
struct Data {
  std::string dir;
  int rows = 0;
  sqlite3* db = nullptr;
};

// Makes one row of unpadded UTF-8 texts, such as "Gartenweg 17" or "Kunde seit 1987". No list
// contains "Zzyzx Weg", which is what forces the search benchmarks through the whole table.
std::vector<std::string> Row(std::mt19937& rng) {
  static const char* names[] = {"Müller", "Schmidt", "Schneider", "Fischer", "Weber", "Meyer", "Wagner", "Becker"};
  static const char* first[] = {"Hans", "Anna", "Peter", "Ursula", "Klaus", "Monika", "Jürgen", "Sabine"};
  static const char* streets[] = {"Hauptstraße", "Bahnhofstraße", "Gartenweg", "Lindenallee", "Schulstraße"};
  static const char* towns[] = {"Berlin", "Hamburg", "München", "Köln", "Frankfurt", "Stuttgart", "Bremen"};
  std::uniform_int_distribution<int> d(0, 1000);
  return {names[d(rng) % 8], first[d(rng) % 8], std::string(streets[d(rng) % 5]) + " " + std::to_string(d(rng) % 200),
          towns[d(rng) % 7], "Kunde seit " + std::to_string(1980 + d(rng) % 40)};
}

// Builds the table and its SQLite twin only when the row count changes. The benchmarks call it
// before their timed loop, and all of them ask for 100,000 rows, so the first one builds and the
// rest reuse the data.
Data& Setup(int rows) {
  static Data data;
  if (data.rows == rows) return data;
  engine::ResetEngine();
  engine::AbortOff();
  if (data.db) sqlite3_close(data.db);
  // mkdtemp writes the final name over the X's, so this must be a writable array and not a pointer
  // to a literal.
  char tmpl[] = "/tmp/korven-bench-XXXXXX";
  data.dir = mkdtemp(tmpl);
  data.rows = rows;
  std::string table = data.dir + "/adressen.dbf";
  std::vector<engine::FieldDesc> fields;
  for (int i = 0; i < 5; ++i) {
    engine::FieldDesc f;
    f.name = kFieldNames[i];
    f.type = 'C';
    f.length = static_cast<uint8_t>(kFieldWidths[i]);
    fields.push_back(f);
  }
  engine::DbfTable t;
  engine::CreateDbf(t, table, 5, fields);
  engine::Select(1);
  // No struct is bound here; the loop below reaches the fields through FieldAddress() instead.
  engine::Use(table, nullptr, 0);

  sqlite3_open((data.dir + "/adressen.db").c_str(), &data.db);
  sqlite3_exec(data.db, "CREATE TABLE t(name TEXT, vorname TEXT, strasse TEXT, ort TEXT, notiz TEXT)", nullptr, nullptr,
               nullptr);
  sqlite3_exec(data.db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(data.db, "INSERT INTO t VALUES(?,?,?,?,?)", -1, &ins, nullptr);
  std::mt19937 rng(42);
  for (int r = 0; r < rows; ++r) {
    auto row = Row(rng);
    // Only the used part of each field is written below, so the record is cleared first to keep
    // the tail of a longer earlier text out of it.
    engine::ClearRecord();
    for (int i = 0; i < 5; ++i) {
      // Fields are numbered from 1. The first byte takes the length and the text follows: "Hans"
      // is stored as 4 and then four letters.
      uint8_t* p = engine::FieldAddress(i + 1);
      // Keeps the copy inside the field. The longest street, "Bahnhofstraße 199", takes 18 of 30
      // bytes, so with these lists both sides hold the same text.
      size_t n = std::min<size_t>(row[i].size(), kFieldWidths[i]);
      p[0] = static_cast<uint8_t>(n);
      std::memcpy(p + 1, row[i].data(), n);
      sqlite3_bind_text(ins, i + 1, row[i].c_str(), -1, SQLITE_TRANSIENT);
    }
    engine::Append();
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sqlite3_exec(data.db, "COMMIT", nullptr, nullptr, nullptr);
  engine::FlushDbf();
  return data;
}

void BM_Search_Engine(benchmark::State& state) {
  Setup(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // Search() takes the field number by reference, so each round sets it back to 0 and starts
    // from the top again.
    uint8_t field = 0;
    bool found = engine::Search("Zzyzx Weg", field, true);
    benchmark::DoNotOptimize(found);
  }
}

void BM_Search_SQLite(benchmark::State& state) {
  Data& d = Setup(static_cast<int>(state.range(0)));
  sqlite3_stmt* q = nullptr;
  // With no match, LIMIT 1 never ends the scan early, and all five columns are tested in every
  // row. The leading % also rules out an index lookup.
  sqlite3_prepare_v2(d.db,
                     "SELECT rowid FROM t WHERE name LIKE '%Zzyzx Weg%' OR vorname LIKE '%Zzyzx Weg%' OR strasse LIKE "
                     "'%Zzyzx Weg%' OR ort LIKE '%Zzyzx Weg%' OR notiz LIKE '%Zzyzx Weg%' LIMIT 1",
                     -1, &q, nullptr);
  for (auto _ : state) {
    // A single step runs through the whole table, since there is no row to stop at; the reset lets
    // the next round start over.
    int rc = sqlite3_step(q);
    benchmark::DoNotOptimize(rc);
    sqlite3_reset(q);
  }
  sqlite3_finalize(q);
}

void BM_Walk_Engine(benchmark::State& state) {
  Setup(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    int64_t n = 0;
    for (engine::GoTop(); !engine::dEOF(); engine::SKIP(1)) ++n;
    benchmark::DoNotOptimize(n);
  }
}

void BM_Walk_SQLite(benchmark::State& state) {
  Data& d = Setup(static_cast<int>(state.range(0)));
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(d.db, "SELECT name, vorname, strasse, ort, notiz FROM t", -1, &q, nullptr);
  for (auto _ : state) {
    int64_t n = 0;
    while (sqlite3_step(q) == SQLITE_ROW) {
      // Asks for the first column only, so the other four are selected but never fetched as text.
      benchmark::DoNotOptimize(sqlite3_column_text(q, 0));
      ++n;
    }
    sqlite3_reset(q);
    benchmark::DoNotOptimize(n);
  }
  sqlite3_finalize(q);
}

BENCHMARK(BM_Search_Engine)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search_SQLite)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Walk_Engine)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Walk_SQLite)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
