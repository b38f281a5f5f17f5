// Labels against the list print: the same 10,000 sample cards (the window's list after "show
// all") printed to a PDF once through the shipped list format ADRESSEN.PDR and once as 3 × 8
// address labels. The labels should take at most twice the list's time; the ratio is printed.
//   print_bench [--cards N] [--iterations N]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPrinter>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "cardfile/core/card_indexes.h"
#include "cardfile/core/controller.h"
#include "cardfile/core/sample_data.h"
#include "engine/work_area.h"
#include "platform/prompt_service.h"
#include "print/ui/print_render.h"
#include "print/ui/print_runs.h"
#include "print/ui/print_values.h"

namespace fs = std::filesystem;

namespace {

// Both benchmark functions receive only a benchmark::State, so everything they share sits in these
// globals. main fills them in order: options, temporary directory, print format, then the open
// window with its list; only after that may the benchmarks run. Each run adds its seconds to a
// total, and main divides the two totals at the end.
int g_cards = 10000;
int g_iterations = 3;
fs::path g_dir;
cardfile::QuietHost g_host;
std::unique_ptr<cardfile::CardFileController> g_window;
print::PrintFormat g_list;
double g_listSeconds = 0, g_labelSeconds = 0;

print::ui::CardsToPrint Cards() { return print::ui::ChooseCards(*g_window, print::ui::CardChoice::kList); }

// The printer is set up before the clock starts, so only the print call is timed. Both kinds of
// print get the page setup of g_list and write to the same out.pdf.
template <typename Print>
void Timed(benchmark::State& state, double* total, Print print) {
  for (auto _ : state) {
    QPrinter printer(QPrinter::HighResolution);
    print::ui::SetUpPdf(printer, g_list, QString::fromStdString((g_dir / "out.pdf").string()));
    auto start = std::chrono::steady_clock::now();
    std::string message;
    if (!print(printer, &message)) state.SkipWithError(message.c_str());
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The benchmarks are registered with UseManualTime, so the reported time is what is set here,
    // without the printer setup.
    state.SetIterationTime(seconds);
    *total += seconds;
  }
  // Each round has the same output path and its printer is gone by now, so this is the size from
  // the last round.
  state.counters["PDF_KiB"] = static_cast<double>(fs::file_size(g_dir / "out.pdf")) / 1024;
}

void ListPrint(benchmark::State& state) {
  Timed(state, &g_listSeconds, [](QPrinter& printer, std::string* message) {
    // Choosing the cards falls inside the timed part here and in Labels3x8 alike, so it weighs on
    // both sides of the ratio.
    print::ui::CardsToPrint cards = Cards();
    return print::ui::PrintRecords(printer, g_list, cards.count, cards.fetch, message);
  });
}

void Labels3x8(benchmark::State& state) {
  Timed(state, &g_labelSeconds, [](QPrinter& printer, std::string* message) {
    print::ui::LabelRequest request;
    request.sheet = print::StandardLabelSheets().front();
    return print::ui::PrintLabels(printer, request, Cards(), message);
  });
}

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform plugin while QApplication is constructed, so the default has to be set
  // before; a value from the caller wins.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  platform::QuietPromptService prompts;
  platform::PromptServiceScope asked(prompts);
  std::vector<char*> rest;
  // Starts at 0 because Initialize expects the program name first. "--cards 500
  // --benchmark_filter=List" leaves two entries in rest.
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--cards") == 0 && i + 1 < argc) g_cards = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--iterations") == 0 && i + 1 < argc) g_iterations = std::atoi(argv[++i]);
    else rest.push_back(argv[i]);
  }
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());

  g_dir = fs::temp_directory_path() / ("korven_print_bench_" + std::to_string(getpid()));
  fs::create_directories(g_dir);
  const std::string path = (g_dir / "adressen.dbf").string();
  std::string message;
  // The steps short-circuit: indexes are built only over a written table, and message stays empty
  // unless loading the format fails.
  if (!cardfile::WriteSampleCardFile(path, g_cards) || !cardfile::BuildCardFileIndexes(path, {1, 2}, true) ||
      !print::LoadFormatFile(KORVEN_DRIVER_DIR, "ADRESSEN.PDR", &g_list, &message)) {
    std::fprintf(stderr, "print_bench: die Karten oder ADRESSEN.PDR fehlen %s\n", message.c_str());
    return 1;
  }
  g_host.startDirectory = g_dir.string();
  g_window = std::make_unique<cardfile::CardFileController>(g_host);
  if (!g_window->Open(path, false)) return 1;
  g_window->ShowAll();
  std::printf("%d Karten in der Liste\n", g_window->List().Count());

  // A fixed, equal iteration count for both makes the ratio of the totals equal the ratio of the
  // mean times.
  benchmark::RegisterBenchmark("ListPrint_ADRESSEN", ListPrint)
      ->Iterations(g_iterations)->Unit(benchmark::kMillisecond)->UseManualTime();
  benchmark::RegisterBenchmark("Labels_3x8", Labels3x8)
      ->Iterations(g_iterations)->Unit(benchmark::kMillisecond)->UseManualTime();
  benchmark::RunSpecifiedBenchmarks();
  // The list total stays 0 when a filter leaves ListPrint out. Totals of 4.5 s for labels and 3.0
  // s for the list print 1.50.
  if (g_listSeconds > 0)
    std::printf("Etiketten / Liste: %.2f (Ziel: höchstens 2)\n", g_labelSeconds / g_listSeconds);
  g_window->Destroy();
  engine::CloseDatabases();
  fs::remove_all(g_dir);
  return 0;
}
