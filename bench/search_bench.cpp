// How fast the search of a card-file window runs, against the engine underneath it, so that
// every figure is a ratio measured in one run:
//
//   search_bench [--cards N] [--iterations N] [google benchmark flags]
//
// One card file of N generated cards (default 100,000), opened through the card-file logic.
// Every hundredth card carries the word "Zwiebelturm" in its info line, so a keyword search
// finds 1 % of the cards; group 1 is ticked on every third card and group 2 on every fifth.
//   Keyword   the search with action 1 (a new collection) for "zwiebelturm" / the engine's bare
//             Search loop for the same word over the same table (first from the top, then from
//             each hit on), with the same folding;
//   GroupsAnd the search of groups 1 and 2 (AND) with action 1 / a plain walk of the table in its
//             current order (GoTop, SKIP 1 to the end, reading the image).
// Every round times the engine's loop first and then the search on the same handle; the factors
// are printed from the best rounds and from the middle ones.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cardfile/core/controller.h"
#include "cardfile/core/host.h"
#include "cardfile/core/sample_data.h"
#include "cardfile/core/schema.h"
#include "engine/dates.h"
#include "engine/errors.h"
#include "engine/work_area.h"

namespace fs = std::filesystem;
using namespace cardfile;

namespace {

int g_cards = 100000;
int g_iterations = 7;
const char kWord[] = "Zwiebelturm";

// Answers like a user who presses no key and confirms nothing; notices go to stderr.
struct BenchPrompts : platform::QuietPromptService {
  BenchPrompts() {
    say = [](std::string_view text) { std::fprintf(stderr, "Meldung: %.*s\n", int(text.size()), text.data()); };
  }
};
BenchPrompts g_prompts;

// The search dialog OKs the state the benchmark sets.
class BenchDialogs : public CardFileDialogs {
 public:
  SearchState next;
  bool Search(SearchState& state, const std::array<std::string, kGroupCount>&) override {
    state = next;
    return true;
  }
  bool GroupNames(std::array<std::string, kGroupCount>&) override { return false; }
  bool FieldLabels(std::array<std::string, 12>&, const std::array<int, 12>&) override { return false; }
  bool IndexSwitches(std::array<bool, kIndexCount>&, const std::array<std::string, kIndexCount>&) override {
    return false;
  }
  bool ColumnCount(int&) override { return false; }
  bool ChooseField(const std::string&, const std::string&, const std::vector<std::string>&, int&) override {
    return false;
  }
  bool ChooseFont(LogFont&, int16_t&) override { return false; }
};

fs::path g_dir;
QuietHost g_host;
BenchDialogs g_dialogs;
std::unique_ptr<CardFileController> g_window;
int g_wordCards = 0, g_bothGroups = 0;

void WriteCards(const std::string& path) {
  if (!CreateCardTable(path) || !CreateFolderTable(BasePath(path) + kFolderTableSuffix)) std::exit(1);
  engine::Select(1);
  engine::Use(path, &CardImage, sizeof CardImage);
  SampleCardGenerator gen;
  for (int i = 0; i < g_cards; ++i) {
    SampleCard c = gen.Next();
    if (i % 100 == 50) {
      c.fields[10] = std::string("am ") + kWord;
      ++g_wordCards;
    }
    engine::ClearRecord();
    for (int f = 0; f < 17; ++f) CardImage.SetDisplayField(f + 1, c.fields[f]);
    CardImage.DATUM = engine::StoredToDisplay(c.birthday);
    for (int g = 1; g <= 10; ++g) CardImage.SetGroup(g, false);
    CardImage.SetGroup(1, i % 3 == 0);
    CardImage.SetGroup(2, i % 5 == 0);
    g_bothGroups += i % 15 == 0 ? 1 : 0;
    CardImage.Privat = c.privat;
    engine::Append();
  }
  engine::FlushDbf();
  engine::Use("", nullptr, 0);
}

void Setup() {
  g_dir = fs::temp_directory_path() / ("korven-searchbench-" + std::to_string(getpid()));
  fs::create_directories(g_dir);
  const std::string path = (g_dir / "suche.dbf").string();
  std::fprintf(stderr, "Erzeuge %d Karten ...\n", g_cards);
  WriteCards(path);
  g_window = std::make_unique<CardFileController>(g_host);
  if (!g_window->Open(path, false) || engine::DbErrorCode != 0) {
    std::fprintf(stderr, "%s ließ sich nicht öffnen\n", path.c_str());
    std::exit(1);
  }
  g_window->SetDialogs(&g_dialogs);
}

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The engine alone: the upper-cased word searched from the top, then from each hit on.
int BareSearch() {
  g_window->Session().Card().Select();
  std::string word = kWord;
  for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  int hits = 0;
  uint8_t field = 0;
  for (bool top = true; engine::Search(word, field, top, engine::SearchFolding::kWindowsLetters); top = false) {
    ++hits;
    field = 0;
  }
  return hits;
}

// The plain walk of the table in its current order.
int Walk() {
  g_window->Session().Card().Select();
  int cards = 0;
  for (engine::GoTop(); !engine::dEOF(); engine::SKIP(1)) {
    benchmark::DoNotOptimize(CardImage.Feld1.len);
    ++cards;
  }
  return cards;
}

int RunSearch(const SearchState& s) {
  g_dialogs.next = s;
  g_window->Search();
  return g_window->List().Count();
}

void Rounds(benchmark::State& state, const std::function<int()>& base, int baseWanted,
            const std::function<int()>& search, int searchWanted) {
  std::vector<double> bases, searches;
  int based = 0, found = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    based = base();
    bases.push_back(Seconds(t0));
    g_window->List().Clear();
    t0 = Clock::now();
    found = search();
    searches.push_back(Seconds(t0));
    state.SetIterationTime(searches.back());
  }
  if (based != baseWanted) state.SkipWithError("the engine's loop saw another number of cards");
  if (found != searchWanted) state.SkipWithError("the search listed another number of cards");
  std::sort(bases.begin(), bases.end());
  std::sort(searches.begin(), searches.end());
  state.counters["rows"] = found;
  state.counters["base_ms"] = bases.front() * 1e3;
  state.counters["search_ms"] = searches.front() * 1e3;
  state.counters["best"] = searches.front() / bases.front();
  state.counters["median"] = searches[searches.size() / 2] / bases[bases.size() / 2];
  g_window->List().Clear();
}

void Keyword(benchmark::State& state) {
  SearchState s;
  s.keyword = "zwiebelturm";
  s.type = SearchType::kKeyword;
  s.action = SearchAction::kNewCollection;
  Rounds(state, BareSearch, g_wordCards, [&] { return RunSearch(s); }, g_wordCards);
}

void GroupsAnd(benchmark::State& state) {
  SearchState s;
  s.type = SearchType::kGroupsAnd;
  s.action = SearchAction::kNewCollection;
  s.groups[0] = s.groups[1] = true;
  Rounds(state, Walk, g_cards, [&] { return RunSearch(s); }, g_bothGroups);
}

// Prints search / engine for every search after the run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      Row& row = rows_[r.run_name.function_name];
      auto get = [&](const char* name) {
        auto it = r.counters.find(name);
        return it == r.counters.end() ? 0.0 : static_cast<double>(it->second);
      };
      row = {get("search_ms"), get("base_ms"), get("best"), get("median"), get("rows")};
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n(ms, die besten Runden; Faktor Mitte: die mittleren)\n%-12s %8s %12s %10s %12s %12s %6s\n",
                "Suche", "Treffer", "Suche best", "Basis best", "Faktor best", "Faktor Mitte", "Ziel");
    for (const auto& [name, r] : rows_)
      std::printf("%-12s %8.0f %12.1f %10.1f %12.2f %12.2f %6.1f\n", name.c_str(), r.rows, r.search, r.base, r.best,
                  r.median, 1.5);
  }

 private:
  struct Row {
    double search = 0, base = 0, best = 0, median = 0, rows = 0;
  };
  std::map<std::string, Row> rows_;
};

}  // namespace

int main(int argc, char** argv) {
  platform::PromptServiceScope asked(g_prompts);
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--cards") == 0 && i + 1 < argc) g_cards = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--iterations") == 0 && i + 1 < argc) g_iterations = std::atoi(argv[++i]);
    else rest.push_back(argv[i]);
  }
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  Setup();
  auto reg = [](const char* name, void (*fn)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, fn)->Iterations(g_iterations)->Unit(benchmark::kMillisecond)->UseManualTime();
  };
  reg("Keyword", Keyword);
  reg("GroupsAnd", GroupsAnd);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  g_window->Destroy();
  engine::CloseDatabases();
  fs::remove_all(g_dir);
  return 0;
}
