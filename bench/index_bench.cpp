// Index build and search on the surnames of 100,000 generated cards, measured beside SQLite
// on the same rows: Index_On against CREATE INDEX, FIND against an indexed SELECT.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/dbf_table.h"
#include "engine/errors.h"
#include "engine/index_file.h"
#include "engine/work_area.h"

namespace {

// Every benchmark counts its items from these two, so the reported items per second are cards for
// the index builds and single lookups for the searches.
constexpr int kCards = 100000;
constexpr int kFinds = 10000;

#pragma pack(push, 1)
// Laid out as the engine fills it: one deletion byte, then per field a length byte followed by its
// characters, 1 + 31 + 21 + 26 = 79 bytes. The widths 30, 20 and 25 must match the field list in
// Shared(), which hands the engine this struct's address and size.
struct CardImage {
  uint8_t deleted;
  uint8_t nameLen;
  char name[30];
  uint8_t firstLen;
  char first[20];
  uint8_t townLen;
  char town[25];
};
#pragma pack(pop)

const char* const kStems[] = {"Müller", "Schmidt", "Schneider", "Fischer", "Weber", "Meyer", "Wagner", "Becker",
                              "Schulz", "Hoffmann", "Schäfer", "Koch", "Bauer", "Richter", "Klein", "Wolf",
                              "Schröder", "Neumann", "Schwarz", "Zimmermann", "Braun", "Krüger", "Hofmann",
                              "Hartmann", "Lange", "Schmitt", "Werner", "Krause", "Meier", "Lehmann"};
const char* const kSuffixes[] = {"", "-Lüdenscheid", "berger", "mann", "er", "s", "hausen", "bach", "feld", "stein"};
const char* const kFirst[] = {"Anna", "Bernd", "Claudia", "Dieter", "Erika", "Frank", "Gisela", "Hans", "Ingrid", "Jürgen"};
const char* const kTowns[] = {"Berlin", "Hamburg", "München", "Köln", "Frankfurt", "Stuttgart", "Düsseldorf", "Leipzig"};

struct Data {
  std::string dir;
  std::vector<std::string> names;  // Windows-1252 surnames as stored (30 characters)
  CardImage img{};
  sqlite3* db = nullptr;
};

// Turns UTF-8 into one byte per letter. After the lead byte 0xC3 the second byte plus 0x40 is the
// code: "ü" is C3 BC and becomes FC. Other bytes pass unchanged, so only ASCII and the letters
// from U+00C0 to U+00FF come out right.
std::string Latin1(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    unsigned char c = utf8[i];
    if (c == 0xC3 && i + 1 < utf8.size()) out += static_cast<char>(static_cast<unsigned char>(utf8[++i]) + 0x40);
    else out += static_cast<char>(c);
  }
  return out;
}

// Counts bytes and cuts anything longer, so it has to run after Latin1(); before it, an umlaut
// would count twice and leave the field one short.
std::string Pad(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

// The first call builds both tables and later calls return the same object. It lives on the heap
// until the process ends, because the engine keeps working with the address of img.
Data& Shared() {
  static Data* d = [] {
    auto* data = new Data;
    data->dir = (std::filesystem::temp_directory_path() / ("korven-bench-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(data->dir);
    // The engine's files are named without a path, so the working directory decides where
    // karten.dbf and karten.ind end up.
    std::filesystem::current_path(data->dir);
    engine::AbortOff();

    std::vector<engine::FieldDesc> fields(3);
    fields[0] = {"NAME", 'C', 30, 0, 0};
    fields[1] = {"VORNAME", 'C', 20, 0, 0};
    fields[2] = {"ORT", 'C', 25, 0, 0};
    engine::DbfTable t;
    engine::CreateDbf(t, "karten.dbf", 3, fields);
    engine::CloseDbf(t);
    engine::Select(1);
    engine::Use("karten.dbf", &data->img, sizeof(CardImage));

    sqlite3_open((data->dir + "/karten.db").c_str(), &data->db);
    // One transaction spans all the inserts up to the COMMIT below; otherwise SQLite would commit
    // 100,000 times during setup.
    sqlite3_exec(data->db, "CREATE TABLE karten(name TEXT, vorname TEXT, ort TEXT); BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(data->db, "INSERT INTO karten VALUES(?,?,?)", -1, &ins, nullptr);

    std::mt19937 rng(2024);
    for (int i = 0; i < kCards; ++i) {
      // Stem and suffix give at most 300 different names, and about one card in four gets a number
      // from 0 to 999 as well. The index therefore holds many duplicate keys. The longest result
      // has 25 characters, so Pad() cuts nothing.
      std::string name = Pad(Latin1(std::string(kStems[rng() % 30]) + kSuffixes[rng() % 10] +
                                    (rng() % 4 == 0 ? std::to_string(rng() % 1000) : "")),
                             30);
      std::string first = Pad(Latin1(kFirst[rng() % 10]), 20);
      std::string town = Pad(Latin1(kTowns[rng() % 8]), 25);
      CardImage& img = data->img;
      img.deleted = 0;
      img.nameLen = 30;
      std::memcpy(img.name, name.data(), 30);
      img.firstLen = 20;
      std::memcpy(img.first, first.data(), 20);
      img.townLen = 25;
      std::memcpy(img.town, town.data(), 25);
      engine::Append();
      data->names.push_back(name);
      // Binds the same padded bytes the engine stores. SQLite compares them byte by byte, so the
      // Windows-1252 letters need no conversion as long as the searches bind the same form.
      sqlite3_bind_text(ins, 1, name.data(), 30, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 2, first.data(), 20, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 3, town.data(), 25, SQLITE_TRANSIENT);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(data->db, "COMMIT", nullptr, nullptr, nullptr);
    return data;
  }();
  return *d;
}

// The key comes from the shared image, not from an argument, so it belongs to whichever record the
// image holds at the time of the call. The length is explicit because the field has no terminating
// zero.
engine::KeyFunction NameKey() {
  return [] { return std::string(Shared().img.name, 30); };
}

void BM_IndexOn(benchmark::State& state) {
  Data& d = Shared();
  for (auto _ : state) {
    engine::Index_On("karten.ind", NameKey());
    if (engine::DbErrorCode != 0) state.SkipWithError("Index_On failed");
    engine::CloseIndexes();
  }
  state.SetItemsProcessed(state.iterations() * kCards);
  (void)d;
}
BENCHMARK(BM_IndexOn)->Unit(benchmark::kMillisecond);

void BM_SqliteCreateIndex(benchmark::State& state) {
  Data& d = Shared();
  for (auto _ : state) {
    // The index name must be free in each round, so the index is dropped again with the clock
    // stopped.
    sqlite3_exec(d.db, "CREATE INDEX karten_name ON karten(name)", nullptr, nullptr, nullptr);
    state.PauseTiming();
    sqlite3_exec(d.db, "DROP INDEX karten_name", nullptr, nullptr, nullptr);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kCards);
}
BENCHMARK(BM_SqliteCreateIndex)->Unit(benchmark::kMillisecond);

std::vector<std::string> SearchNames() {
  // The fixed seed gives BM_Find and BM_SqliteSelect the same names in the same order. They are
  // drawn from the stored names, so every lookup must hit.
  std::mt19937 rng(99);
  std::vector<std::string> out;
  const auto& names = Shared().names;
  for (int i = 0; i < kFinds; ++i) out.push_back(names[rng() % names.size()]);
  return out;
}

void BM_Find(benchmark::State& state) {
  Shared();
  engine::Index_On("karten.ind", NameKey());
  engine::SetExactSeek(true);
  std::vector<std::string> wanted = SearchNames();
  int found = 0;
  for (auto _ : state) {
    for (const auto& n : wanted) {
      engine::FIND(n);
      found += engine::Found();
    }
  }
  // Each lookup adds 0 or 1, so three rounds must add up to 30,000.
  if (found != static_cast<int>(state.iterations()) * kFinds) state.SkipWithError("a name was not found");
  engine::SetExactSeek(false);
  engine::CloseIndexes();
  state.SetItemsProcessed(state.iterations() * kFinds);
}
BENCHMARK(BM_Find)->Unit(benchmark::kMillisecond);

void BM_SqliteSelect(benchmark::State& state) {
  Data& d = Shared();
  // BM_SqliteCreateIndex drops its index after each round, so this benchmark has to supply its
  // own.
  sqlite3_exec(d.db, "CREATE INDEX IF NOT EXISTS karten_name ON karten(name)", nullptr, nullptr, nullptr);
  sqlite3_stmt* sel = nullptr;
  sqlite3_prepare_v2(d.db, "SELECT rowid, name, vorname, ort FROM karten WHERE name = ? ORDER BY name LIMIT 1", -1,
                     &sel, nullptr);
  std::vector<std::string> wanted = SearchNames();
  int found = 0;
  for (auto _ : state) {
    for (const auto& n : wanted) {
      // SQLite keeps only the pointer here; wanted stays unchanged and outlives the statement.
      sqlite3_bind_text(sel, 1, n.data(), static_cast<int>(n.size()), SQLITE_STATIC);
      found += sqlite3_step(sel) == SQLITE_ROW;
      sqlite3_reset(sel);
    }
  }
  sqlite3_finalize(sel);
  if (found != static_cast<int>(state.iterations()) * kFinds) state.SkipWithError("a name was not found");
  state.SetItemsProcessed(state.iterations() * kFinds);
}
BENCHMARK(BM_SqliteSelect)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Shared();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  engine::CloseDatabases();
  sqlite3_close(Shared().db);
  // Leaves the temporary directory before deleting it, after both databases have closed their
  // files.
  std::filesystem::current_path("/");
  std::filesystem::remove_all(Shared().dir);
  return 0;
}
