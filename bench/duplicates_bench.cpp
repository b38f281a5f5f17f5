// The duplicate scan against the engine's plain walk over the same card table, so that the
// figure is a ratio scan / walk measured in one run.
//
//   duplicates_bench [--cards N] [google benchmark flags]
//
// One card file of N generated cards (default 100,000) in a temporary directory.
//   Walk  GoTop, SKIP 1 to the end in natural order, reading each card's image
//   Scan  the same walk taking every rule's keys (ReadDuplicateFacts), then the grouping
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "cardfile/core/duplicates.h"
#include "cardfile/core/sample_data.h"
#include "cardfile/core/schema.h"
#include "engine/errors.h"
#include "base/os.h"
#include "engine/work_area.h"

namespace {

std::string g_path;
int g_cards = 100000;

void BM_Walk(benchmark::State& state) {
  int64_t cards = 0;
  for (auto _ : state) {
    engine::Select(1);
    engine::Use(engine::TableSpec(g_path), &cardfile::CardImage, sizeof cardfile::CardImage);
    engine::SetHideDeleted(true);
    size_t sum = 0;
    for (engine::GoTop(); !engine::dEOF(); engine::SKIP(1)) sum += cardfile::CardImage.Feld10.len, ++cards;
    benchmark::DoNotOptimize(sum);
    engine::Use("", nullptr, 0);
  }
  state.counters["cards"] = benchmark::Counter(static_cast<double>(cards), benchmark::Counter::kAvgIterations);
}

void BM_Scan(benchmark::State& state) {
  int64_t groups = 0;
  phone::NumberRules numbers{"49", "0711"};
  for (auto _ : state) {
    std::vector<cardfile::DuplicateFacts> facts;
    if (!cardfile::ReadDuplicateFacts(g_path, numbers, cardfile::kAllDuplicateRules, &facts)) state.SkipWithError("read");
    groups += static_cast<int64_t>(cardfile::FindDuplicates(facts, cardfile::kAllDuplicateRules).size());
  }
  state.counters["groups"] = benchmark::Counter(static_cast<double>(groups), benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(BM_Walk)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--cards") == 0) {
      g_cards = std::atoi(argv[i + 1]);
      std::memmove(argv + i, argv + i + 2, sizeof(char*) * static_cast<size_t>(argc - i - 1));
      argc -= 2;
      break;
    }
  }
  char dir[] = "/tmp/korven-dupbench-XXXXXX";
  if (!mkdtemp(dir)) return 1;
  g_path = std::string(dir) + "/adressen.dbf";
  engine::AbortOff();
  if (!cardfile::WriteSampleCardFile(g_path, g_cards)) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(dir);
  return 0;
}
