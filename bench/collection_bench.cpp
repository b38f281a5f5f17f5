// How fast a card-file window fills its collection list, against the engine's plain walk over
// the same order, so that every figure is a ratio fill / walk measured in one run.
//
//   collection_bench [--cards N] [--iterations N] [google benchmark flags]
//
// Two card files of N generated cards each, opened through the card-file logic (which builds
// their .idl and .i1 as on a first opening; .i1 is the current order):
//   Demo   the demo cards as the sample generator writes them (about 70 % of the people have
//          no firm line, so their Feld1 is empty);
//   Kunde  the same cards, but Feld1 is "Kunde " followed by the firm line, or by the name and
//          first name when there is none, so that the index search "kunde" (folded "KUNDE")
//          matches every card. The empty search text cannot stand in for it: an empty key
//          empties the list.
// Measured on each: the walk (GoTop, SKIP 1 to the end in .i1 order, reading the image), Show
// all (1932) through the controller, on Kunde the index search (1910) "kunde", and, with the
// Qt widgets built, the same fills through the card-file window and its model (offscreen),
// including the repaint that follows.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cardfile/core/controller.h"
#include "cardfile/core/host.h"
#include "cardfile/core/messages.h"
#include "cardfile/core/sample_data.h"
#include "cardfile/core/schema.h"
#include "engine/charset.h"
#include "engine/dates.h"
#include "engine/errors.h"
#include "engine/work_area.h"

#ifdef KORVEN_BENCH_QT
#include <QApplication>
#include <QTableView>

#include "cardfile/ui/card_file_window.h"
#include "shell/core/messages.h"
#include "shell/core/prompt_service.h"
#endif

namespace fs = std::filesystem;
using namespace cardfile;

namespace {

int g_cards = 100000;
int g_iterations = 5;
const char kSearchText[] = "kunde";

// Answers like a user who presses no key and confirms nothing.
class BenchHost : public Host {
 public:
  int notices = 0;
  int Ask(const std::string&, const std::string&, const std::string&, const std::string&) override { return 2; }
  void MessageBox(const std::string& text, const std::string&, Icon) override {
    std::fprintf(stderr, "Meldung: %s\n", text.c_str());
  }
  void OpenMessageWindow(const std::string&) override { ++notices; }
  void CloseMessageWindow() override {}
  bool ConfirmDelete() override { return false; }
  std::optional<std::string> ChooseFile(FileDialogKind, const std::string&, const std::string&, const std::string&,
                                        const std::string&) override {
    return std::nullopt;
  }
  void SetWaitCursor(bool) override {}
  void Beep() override {}
  bool KeyPressWaiting() override { return false; }
  int ScreenWidth() override { return 1024; }
  std::string StartDirectory() override { return "."; }
  void SetSearchText(const std::string&) override {}
  void ShowCounts(long, long) override {}
  void ShowListTitle(const std::string&) override {}
  void SetToolButton(int, bool) override {}
};

struct CardFile {
  std::string path;
  BenchHost host;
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
  cf.host.notices = 0;
  cf.window = std::make_unique<CardFileController>(cf.host);
  if (!cf.window->Open(cf.path, false) || engine::DbErrorCode != 0) {
    std::fprintf(stderr, "%s ließ sich nicht öffnen\n", cf.path.c_str());
    std::exit(1);
  }
  cf.window->Session().Card().Select();
  for (engine::GoTop(); !engine::dEOF(); engine::SKIP(1)) cf.live += CardImage.deleted ? 0 : 1;
  std::fprintf(stderr, "%s: %d Karten, davon %d nicht gelöscht; %d Indizes beim Öffnen aufgebaut\n",
               cf.path.c_str(), g_cards, cf.live, cf.host.notices);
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

void Walk(benchmark::State& state, CardFile& cf) {
  CardFileController& w = *cf.window;
  int rows = 0;
  for (auto _ : state) {
    w.Session().Card().Select();
    rows = 0;
    engine::GoTop();
    while (!engine::dEOF()) {
      benchmark::DoNotOptimize(CardImage.Feld1.len);
      rows += CardImage.deleted ? 0 : 1;
      engine::SKIP(1);
    }
  }
  if (rows != cf.live) state.SkipWithError("walk saw another number of cards");
  state.counters["rows"] = rows;
}

// ---- the fills through the card-file logic ----

void Fill(benchmark::State& state, CardFile& cf, bool search) {
  CardFileController& w = *cf.window;
  for (auto _ : state) {
    if (search) w.Dispatch(WM_INDEX_SEARCH, 0, 0, kSearchText);
    else w.Dispatch(WM_SHOW_ALL);
  }
  if (w.List().Count() != cf.live) state.SkipWithError("the list does not hold every card");
  state.counters["rows"] = w.List().Count();
  w.List().Clear();  // the next benchmark starts without a full list beside it
}

void Demo_Walk(benchmark::State& s) { Walk(s, g_demo); }
void Demo_ShowAll(benchmark::State& s) { Fill(s, g_demo, false); }
void Kunde_Walk(benchmark::State& s) { Walk(s, g_kunde); }
void Kunde_ShowAll(benchmark::State& s) { Fill(s, g_kunde, false); }
void Kunde_IndexSearch(benchmark::State& s) { Fill(s, g_kunde, true); }

#ifdef KORVEN_BENCH_QT
void WindowFillOn(benchmark::State& state, CardFile& cf, bool search);

// ---- the same fills through the card-file window (model, view, host with its key watch) ----

void WindowFill(benchmark::State& state, CardFile& cf, bool search) {
  // A card file is open in one window at a time: the logic's own window steps aside.
  cf.window->Destroy();
  cf.window.reset();
  WindowFillOn(state, cf, search);
  OpenCardFile(cf);
}

void WindowFillOn(benchmark::State& state, CardFile& cf, bool search) {
  ui::CardFileWidget window(nullptr, g_dir.string());
  window.resize(900, 600);
  if (!window.open(cf.path, false)) {
    state.SkipWithError("window did not open");
    return;
  }
  window.show();
  QCoreApplication::processEvents();
  for (auto _ : state) {
    if (search) {
      shell::Message m{shell::WM_INDEX_SEARCH, 0, 0, kSearchText};
      shell::send(&window, m);
    } else {
      shell::send(&window, shell::WM_SHOW_ALL);
    }
    // What the user waits for includes the view taking the new rows and drawing them.
    QCoreApplication::processEvents();
  }
  if (window.model()->rowCount() != cf.live) state.SkipWithError("the model does not hold every card");
  state.counters["rows"] = window.model()->rowCount();
  window.close();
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
    for (const auto& r : runs) times_[r.run_name.function_name] = r.GetAdjustedRealTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-24s %12s %12s %8s %6s\n", "Füllung / Lauf", "Füllung ms", "Lauf ms", "Faktor", "Ziel");
    const char* fills[][2] = {{"Demo_ShowAll", "Demo_Walk"},          {"Kunde_ShowAll", "Kunde_Walk"},
                              {"Kunde_IndexSearch", "Kunde_Walk"},    {"Demo_WindowShowAll", "Demo_Walk"},
                              {"Kunde_WindowShowAll", "Kunde_Walk"}, {"Kunde_WindowIndexSearch", "Kunde_Walk"}};
    for (auto& f : fills) {
      double fill = times_[f[0]], walk = times_[f[1]];
      if (fill > 0 && walk > 0) std::printf("%-24s %12.1f %12.1f %8.2f %6.1f\n", f[0], fill, walk, fill / walk, 2.0);
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
#ifdef KORVEN_BENCH_QT
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  shell::ScriptedPromptService prompts;
  shell::SetPromptService(&prompts);
#endif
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
    benchmark::RegisterBenchmark(name, fn)->Iterations(g_iterations)->Unit(benchmark::kMillisecond)->UseRealTime();
  };
  reg("Demo_Walk", Demo_Walk);
  reg("Demo_ShowAll", Demo_ShowAll);
  reg("Kunde_Walk", Kunde_Walk);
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
  shell::SetPromptService(nullptr);
#endif
  return 0;
}
