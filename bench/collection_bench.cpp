// How fast a card-file window fills its collection list, against the engine's plain walk over
// the same order, so that every figure is a ratio fill / walk measured in one run.
//
//   collection_bench [--cards N] [--iterations N] [--cache-mib N] [google benchmark flags]
//
// Two card files of N generated cards each, opened through the card-file logic (which builds
// their .idl and .i1 as on a first opening; .i1 is the current order):
//   Demo   the demo cards as the sample generator writes them (about 70 % are people without a
//          firm line, so their Feld1 is empty);
//   Kunde  the same cards, but Feld1 is "Kunde " followed by the firm line, or by the name and
//          first name when there is none, so that the index search "kunde" (folded "KUNDE")
//          matches every card. The empty search text cannot stand in for it: an empty key
//          empties the list.
// Fills: Show all (1932) through the controller, on Kunde also the index search (1910) "kunde",
// and, with the Qt widgets built, the same fills through the card-file window and its model
// (offscreen), including the repaint that follows. Every round first times the walk (GoTop,
// SKIP 1 to the end in .i1 order, reading the image) on the same handle, then the fill; the
// factors fill / walk are printed from the best rounds and from the middle ones.
// Memory: before each fill the list is emptied and the peak of resident memory reset
// (/proc/self/clear_refs); the peak during the fill above the resident memory just before it,
// divided by the rows listed, is the fill's cost per card ("bytes_per_row", the largest of the
// rounds). The walk before it has brought the engine's read cache to its steady size.
// --cache-mib sets the engine's read-cache budget; the resident memory after the last fill
// ("rss_mb", list and cache together) shows what the process keeps.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cardfile/core/controller.h"
#include "cardfile/core/host.h"
#include "cardfile/core/sample_data.h"
#include "cardfile/core/schema.h"
#include "base/charset.h"
#include "engine/dates.h"
#include "engine/errors.h"
#include "base/os.h"
#include "engine/work_area.h"

#ifdef KORVEN_BENCH_QT
#include <QApplication>
#include <QTableView>

#include "cardfile/ui/card_file_window.h"
#include "platform/prompt_service.h"
#endif

namespace fs = std::filesystem;
using namespace cardfile;

namespace {

int g_cards = 100000;
int g_iterations = 5;
const char kSearchText[] = "kunde";

// Answers like a user who presses no key and confirms nothing; notices go to stderr.
struct BenchPrompts : platform::QuietPromptService {
  BenchPrompts() {
    say = [](std::string_view text) { std::fprintf(stderr, "Meldung: %.*s\n", int(text.size()), text.data()); };
  }
};
BenchPrompts g_prompts;

struct CardFile {
  std::string path;
  QuietHost host;
  std::unique_ptr<CardFileController> window;
  int live = 0;  // cards not marked deleted
};

fs::path g_dir;
CardFile g_demo, g_kunde;

void WriteKundeCards(const std::string& path) {
  if (!CreateCardTable(path) || !CreateFolderTable(BasePath(path) + kFolderTableSuffix)) std::exit(1);
  engine::Select(1);
  engine::Use(path, &CardImage, sizeof CardImage);
  SampleCardGenerator gen;
  for (int i = 0; i < g_cards; ++i) {
    SampleCard c = gen.Next();
    std::string who = c.fields[0].empty() ? c.fields[9] + " " + c.fields[8] : c.fields[0];
    c.fields[0] = "Kunde " + who;
    std::memset(&CardImage, 0, sizeof CardImage);
    engine::ClearRecord();
    for (int f = 0; f < 17; ++f) CardImage.SetDisplayField(f + 1, c.fields[f]);
    CardImage.DATUM = engine::StoredToDisplay(c.birthday);
    CardImage.Erinnern = c.erinnern;
    for (int g = 1; g <= 10; ++g) CardImage.SetGroup(g, c.groups[g - 1]);
    CardImage.Markieren = c.markieren;
    CardImage.Geschaeft = c.geschaeft;
    CardImage.Privat = c.privat;
    engine::Append();
  }
  engine::FlushDbf();
  engine::Use("", nullptr, 0);
}

// Opens the card file as a window does (building the missing .idl and .i1) and counts the
// cards a fill must list.
void OpenCardFile(CardFile& cf) {
  cf.live = 0;
  int windowsBefore = g_prompts.messageWindows;
  cf.window = std::make_unique<CardFileController>(cf.host);
  if (!cf.window->Open(cf.path, false) || engine::DbErrorCode != 0) {
    std::fprintf(stderr, "%s ließ sich nicht öffnen\n", cf.path.c_str());
    std::exit(1);
  }
  cf.window->Session().Card().Select();
  for (engine::GoTop(); !engine::dEOF(); engine::SKIP(1)) cf.live += CardImage.deleted ? 0 : 1;
  std::fprintf(stderr, "%s: %d Karten, davon %d nicht gelöscht; %d Indizes beim Öffnen aufgebaut\n",
               cf.path.c_str(), g_cards, cf.live, g_prompts.messageWindows - windowsBefore);
}

void Setup() {
  g_dir = fs::temp_directory_path() / ("korven-listbench-" + std::to_string(getpid()));
  fs::create_directories(g_dir);
  g_demo.path = (g_dir / "demo.dbf").string();
  g_kunde.path = (g_dir / "kunde.dbf").string();
  std::fprintf(stderr, "Erzeuge zweimal %d Karten ...\n", g_cards);
  if (!WriteSampleCardFile(g_demo.path, g_cards)) std::exit(1);
  WriteKundeCards(g_kunde.path);
  OpenCardFile(g_demo);
  OpenCardFile(g_kunde);
}

// ---- the engine's plain walk over the current order (.i1) ----

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// A line of /proc/self/status in bytes ("VmRSS", "VmHWM").
long StatusBytes(const char* name) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(name);
  while (std::getline(in, line))
    if (line.compare(0, n, name) == 0 && line.size() > n && line[n] == ':') return std::atol(line.c_str() + n + 1) * 1024;
  return -1;
}

// Starts a new peak of resident memory; false when the kernel does not offer it.
bool ResetPeakMemory() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  out.flush();
  return static_cast<bool>(out);
}

// GoTop, SKIP 1 to the end, reading the image; returns the cards not marked deleted.
int Walk(CardFileController& w) {
  w.Session().Card().Select();
  int rows = 0;
  engine::GoTop();
  while (!engine::dEOF()) {
    benchmark::DoNotOptimize(CardImage.Feld1.len);
    rows += CardImage.deleted ? 0 : 1;
    engine::SKIP(1);
  }
  return rows;
}

// Every round times a walk and then the fill on the same card file, so that both meet the same
// load of the machine; the ratio is taken from the best rounds and from the middle ones.
void Rounds(benchmark::State& state, CardFile& cf, CardFileController& w, const std::function<int()>& fill) {
  std::vector<double> walks, fills;
  int walked = 0, filled = 0;
  double bytesPerRow = 0;
  long rssAfter = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    walked = Walk(w);
    walks.push_back(Seconds(t0));
    w.List().Clear();
    malloc_trim(0);
    const bool peak = ResetPeakMemory();
    const long before = StatusBytes("VmRSS");
    t0 = Clock::now();
    filled = fill();
    fills.push_back(Seconds(t0));
    state.SetIterationTime(fills.back());
    if (peak && filled > 0)
      bytesPerRow = std::max(bytesPerRow, double(StatusBytes("VmHWM") - before) / filled);
    rssAfter = StatusBytes("VmRSS");
  }
  if (walked != cf.live) state.SkipWithError("the walk saw another number of cards");
  if (filled != cf.live) state.SkipWithError("the list does not hold every card");
  std::sort(walks.begin(), walks.end());
  std::sort(fills.begin(), fills.end());
  state.counters["rows"] = filled;
  state.counters["walk_ms"] = walks.front() * 1e3;
  state.counters["fill_ms"] = fills.front() * 1e3;
  state.counters["best"] = fills.front() / walks.front();
  state.counters["median"] = fills[fills.size() / 2] / walks[walks.size() / 2];
  state.counters["bytes_per_row"] = bytesPerRow;
  state.counters["rss_mb"] = double(rssAfter) / (1024 * 1024);
}

// ---- the fills through the card-file logic ----

void Fill(benchmark::State& state, CardFile& cf, bool search) {
  CardFileController& w = *cf.window;
  Rounds(state, cf, w, [&] {
    if (search) w.IndexSearch(kSearchText);
    else w.ShowAll();
    return w.List().Count();
  });
  w.List().Clear();  // the next benchmark starts without a full list beside it
}

void Demo_ShowAll(benchmark::State& s) { Fill(s, g_demo, false); }
void Kunde_ShowAll(benchmark::State& s) { Fill(s, g_kunde, false); }
void Kunde_IndexSearch(benchmark::State& s) { Fill(s, g_kunde, true); }

#ifdef KORVEN_BENCH_QT
// ---- the same fills through the card-file window (model, view, host with its key watch) ----

void WindowFillOn(benchmark::State& state, CardFile& cf, bool search) {
  ui::CardFileWidget window(nullptr, g_dir.string());
  window.resize(900, 600);
  if (!window.open(cf.path, false)) {
    state.SkipWithError("window did not open");
    return;
  }
  window.show();
  QCoreApplication::processEvents();
  Rounds(state, cf, window.controller(), [&] {
    if (search) window.indexSearch(kSearchText);
    else window.showAll();
    // What the user waits for includes the view taking the new rows and drawing them.
    QCoreApplication::processEvents();
    return window.model()->rowCount();
  });
  window.close();
}

void WindowFill(benchmark::State& state, CardFile& cf, bool search) {
  // A card file is open in one window at a time: the logic's own window steps aside.
  cf.window->Destroy();
  cf.window.reset();
  WindowFillOn(state, cf, search);
  OpenCardFile(cf);
}

void Demo_WindowShowAll(benchmark::State& s) { WindowFill(s, g_demo, false); }
void Kunde_WindowShowAll(benchmark::State& s) { WindowFill(s, g_kunde, false); }
void Kunde_WindowIndexSearch(benchmark::State& s) { WindowFill(s, g_kunde, true); }
#endif

// Prints fill / walk for every fill after the run.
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
      row.fill = get("fill_ms");
      row.walk = get("walk_ms");
      row.best = get("best");
      row.median = get("median");
      row.bytesPerRow = get("bytes_per_row");
      row.rssMb = get("rss_mb");
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n(ms, die besten Runden; Faktor Mitte: die mittleren; Bytes/Zeile: Spitze des residenten "
                "Speichers während der Füllung über dem Stand davor, je Zeile; RSS: resident nach der Füllung, MB)\n"
                "%-24s %12s %12s %12s %12s %6s %12s %8s\n",
                "Füllung / Lauf", "Füllung best", "Lauf best", "Faktor best", "Faktor Mitte", "Ziel", "Bytes/Zeile", "RSS");
    for (const auto& [name, r] : rows_)
      std::printf("%-24s %12.1f %12.1f %12.2f %12.2f %6.1f %12.0f %8.0f\n", name.c_str(), r.fill, r.walk, r.best,
                  r.median, 2.0, r.bytesPerRow, r.rssMb);
  }

 private:
  struct Row {
    double fill = 0, walk = 0, best = 0, median = 0, bytesPerRow = 0, rssMb = 0;
  };
  std::map<std::string, Row> rows_;
};

}  // namespace

int main(int argc, char** argv) {
  platform::PromptServiceScope asked(g_prompts);
#ifdef KORVEN_BENCH_QT
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  platform::ScriptedPromptService prompts;
  platform::SetPromptService(&prompts);
#endif
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--cards") == 0 && i + 1 < argc) g_cards = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--iterations") == 0 && i + 1 < argc) g_iterations = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--cache-mib") == 0 && i + 1 < argc)
      base::os::SetCacheBudget(static_cast<size_t>(std::atol(argv[++i])) * 1024 * 1024);
    else rest.push_back(argv[i]);
  }
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  Setup();
  auto reg = [](const char* name, void (*fn)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, fn)->Iterations(g_iterations)->Unit(benchmark::kMillisecond)->UseManualTime();
  };
  reg("Demo_ShowAll", Demo_ShowAll);
  reg("Kunde_ShowAll", Kunde_ShowAll);
  reg("Kunde_IndexSearch", Kunde_IndexSearch);
#ifdef KORVEN_BENCH_QT
  reg("Demo_WindowShowAll", Demo_WindowShowAll);
  reg("Kunde_WindowShowAll", Kunde_WindowShowAll);
  reg("Kunde_WindowIndexSearch", Kunde_WindowIndexSearch);
#endif
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  g_demo.window->Destroy();
  g_kunde.window->Destroy();
  engine::CloseDatabases();
  fs::remove_all(g_dir);
#ifdef KORVEN_BENCH_QT
  platform::SetPromptService(nullptr);
#endif
  return 0;
}
