#include "print/ui/print_command.h"

#include <QFileInfo>
#include <QPrinter>
#include <cstdio>
#include <filesystem>

#include "cardfile/core/controller.h"
#include "base/charset.h"
#include "engine/errors.h"
#include "base/os.h"
#include "print/ui/print_render.h"
#include "print/ui/print_values.h"

namespace print::ui {

namespace {

int Fail(const std::string& utf8, int code = 1) {
  std::fprintf(stderr, "korven: %s\n", utf8.c_str());
  return code;
}

constexpr const char* kUsage =
    "Aufruf: korven --print FORMAT.PDR --pdf AUSGABE.pdf KARTEI [--marked]";


// The format named on the command line: a path, or a plain name in the start directory's
// DRIVER directory.
bool LoadNamedFormat(const std::string& named, PrintFormat* format, std::string* message) {
  std::filesystem::path path(named);
  std::string dir = path.has_parent_path() ? path.parent_path().string() : ".";
  std::string name = path.filename().string();
  if (!path.has_parent_path() && !FormatFileExists(".", name) && FormatFileExists("DRIVER", name)) dir = "DRIVER";
  return LoadFormatFile(dir, name, format, message);
}

}  // namespace

bool IsPrintCommand(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--print") return true;
  return false;
}

int RunPrintCommand(const std::vector<std::string>& args) {
  std::string formatName, pdf, cardFile;
  bool marked = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--print" && i + 1 < args.size()) formatName = args[++i];
    else if (a == "--pdf" && i + 1 < args.size()) pdf = args[++i];
    else if (a == "--marked") marked = true;
    else if (!a.empty() && a[0] != '-' && cardFile.empty()) cardFile = a;
    else return Fail(std::string("Unbekannte Angabe: ") + a + "\n" + kUsage, 2);
  }
  if (formatName.empty() || pdf.empty() || cardFile.empty()) return Fail(kUsage, 2);

  PrintFormat format;
  std::string message;
  if (!LoadNamedFormat(formatName, &format, &message)) return Fail(message);

  engine::AbortOffScope quiet;
  if (!base::os::CurrentEnv()->Exists(cardFile)) return Fail("Kartei nicht gefunden: " + cardFile);
  if (!cardfile::IsCardFile(cardFile)) return Fail("Keine Kartei: " + cardFile);
  std::error_code ec;
  // Nobody is asked: notices go to stderr, questions get the answer of Escape.
  platform::QuietPromptService prompts;
  prompts.say = [](std::string_view said) {
    std::string text(said);
    for (char& c : text)
      if (c == '\r') c = ' ';
    std::fprintf(stderr, "korven: %s\n", text.c_str());
  };
  platform::PromptServiceScope asked(prompts);
  cardfile::QuietHost host;
  host.startDirectory = std::filesystem::current_path(ec).string();
  host.screenWidth = 640;
  cardfile::CardFileController controller(host);
  if (!controller.Open(cardFile, false)) {
    std::string why = base::Cp850ToUtf8(engine::TakeDbErrorText());
    return Fail("Die Kartei kann nicht geöffnet werden: " + cardFile + (why.empty() ? "" : " (" + why + ")"));
  }
  controller.ShowAll();
  // Only the marked rows are counted out; printing all of them reads the list as it stands.
  const std::vector<int> markedRows = marked ? ListedRows(controller.List(), true) : std::vector<int>();
  const std::vector<int>* rows = marked ? &markedRows : nullptr;
  const int count = marked ? static_cast<int>(markedRows.size()) : controller.List().Count();

  QPrinter printer(QPrinter::HighResolution);
  SetUpPdf(printer, format, QString::fromStdString(pdf));
  bool printed = PrintRecords(printer, format, count,
                              [&](int position, DataFieldValues* values) {
                                return FetchListed(controller.List(), rows, position, values);
                              },
                              &message);
  controller.Destroy();
  if (!printed) return Fail(message);
  if (!QFileInfo(QString::fromStdString(pdf)).isFile()) return Fail("Die PDF-Datei wurde nicht geschrieben: " + pdf);
  return 0;
}

}  // namespace print::ui
