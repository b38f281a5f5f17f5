/*
 * Carries out a whole print job from command-line words, with notices on stderr instead of
 * windows. Parse turns the words into a Request and refuses contradictions; RunPrintCommand
 * prepares the format, labels, envelope or letter, opens the card file, picks the rows and hands a
 * count and a fetch function to the matching print routine. Once the controller has opened the
 * file, every way out has to call Destroy on it. Errors end in Fail, whose return value becomes
 * the exit code.
 */
#include "print/ui/print_command.h"

#include <QFileInfo>
#include <QPrinter>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "cardfile/core/controller.h"
#include "base/charset.h"
#include "engine/errors.h"
#include "base/os.h"
#include "print/ui/print_render.h"
#include "print/ui/print_runs.h"
#include "print/ui/print_values.h"
#include "platform/file_bytes.h"

namespace print::ui {

namespace {

int Fail(const std::string& utf8, int code = 1) {
  std::fprintf(stderr, "korven: %s\n", utf8.c_str());
  return code;
}

constexpr const char* kUsage =
    "Aufruf: korven --print FORMAT.PDR --pdf AUSGABE.pdf KARTEI [AUSWAHL]\n"
    "       korven --print --labels BOGEN [--start N] --pdf AUSGABE.pdf KARTEI [AUSWAHL]\n"
    "       korven --print --envelope DL|C6|C5 [--sender ZEILE] --pdf AUSGABE.pdf KARTEI [AUSWAHL]\n"
    "       korven --print --letter VORLAGE.txt [--sender ZEILE]... [--subject TEXT] [--date TEXT]\n"
    "              [--closing TEXT] --pdf AUSGABE.pdf|--odt AUSGABE.odt KARTEI [AUSWAHL]\n"
    "AUSWAHL: --marked (die markierten Karten) oder --group N|NAME (eine Gruppe); sonst alle";

// The format named on the command line: a path, or a plain name in the start directory's
// DRIVER directory.
bool LoadNamedFormat(const std::string& named, PrintFormat* format, std::string* message) {
  std::filesystem::path path(named);
  // A name without a directory is looked for in the current directory first, then in DRIVER. If
  // neither has it, dir stays "." and LoadFormatFile reports the failure. "forms/A.PDR" is split
  // into "forms" and "A.PDR", and DRIVER is not tried.
  std::string dir = path.has_parent_path() ? path.parent_path().string() : ".";
  std::string name = path.filename().string();
  if (!path.has_parent_path() && !FormatFileExists(".", name) && FormatFileExists("DRIVER", name)) dir = "DRIVER";
  return LoadFormatFile(dir, name, format, message);
}

}  // namespace

bool IsPrintCommand(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    for (const char* option : {"--print", "--labels", "--envelope", "--letter"})
      if (std::string(argv[i]) == option) return true;
  return false;
}

namespace {

// What the command line asks for.
struct Request {
  std::string formatName, pdf, odt, cardFile;
  std::string labels, envelope, letter;
  std::vector<std::string> sender;
  std::string subject, date, closing;
  // An empty string elsewhere in the request means "not given". Subject and closing need flags
  // because an explicitly empty text is a valid wish there.
  bool subjectGiven = false, closingGiven = false;
  int start = 1;
  bool marked = false;
  std::string group;
};

// Reads the arguments; an empty text when they make sense, else what is wrong.
std::string Parse(const std::vector<std::string>& args, Request* r) {
  // Takes the word after position i and moves i onto it, so the loop continues behind the value. A
  // word that starts with "--" and has more characters counts as the next option, hence as a
  // missing value; a bare "--" or an empty word is accepted.
  auto value = [&](size_t& i, std::string* into) {
    if (i + 1 >= args.size() || (args[i + 1].rfind("--", 0) == 0 && args[i + 1].size() > 2)) return false;
    *into = args[++i];
    return true;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string v;
    // The card file must not follow directly: "--print KARTEI --labels X" reads KARTEI as a format
    // and is refused below as two kinds.
    if (a == "--print") {
      // A format follows, unless another option does (labels, envelopes, letters).
      if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) r->formatName = args[++i];
    } else if (a == "--pdf" || a == "--odt" || a == "--labels" || a == "--envelope" || a == "--letter" ||
               a == "--sender" || a == "--subject" || a == "--date" || a == "--closing" || a == "--start" ||
               a == "--group") {
      if (!value(i, &v)) return "Nach " + a + " fehlt der Wert.";
      if (a == "--pdf") r->pdf = v;
      else if (a == "--odt") r->odt = v;
      else if (a == "--labels") r->labels = v;
      else if (a == "--envelope") r->envelope = v;
      else if (a == "--letter") r->letter = v;
      else if (a == "--sender") r->sender.push_back(v);
      else if (a == "--subject") r->subject = v, r->subjectGiven = true;
      else if (a == "--date") r->date = v;
      else if (a == "--closing") r->closing = v, r->closingGiven = true;
      else if (a == "--group") r->group = v;
      else {
        char* end = nullptr;
        long n = std::strtol(v.c_str(), &end, 10);
        // strtol stops at the first character it cannot use, so "12a" fails on the end test. An
        // empty value yields 0 and fails the lower bound, and the upper bound keeps the cast to
        // int exact.
        if (*end != '\0' || n < 1 || n > 999) return "--start braucht eine Zahl ab 1: " + v;
        r->start = static_cast<int>(n);
      }
    } else if (a == "--marked") {
      r->marked = true;
    } else if (!a.empty() && a[0] != '-' && r->cardFile.empty()) {
      r->cardFile = a;
    } else {
      // A second file name ends here too, since cardFile is already filled, as does a word with a
      // single leading hyphen.
      return "Unbekannte Angabe: " + a;
    }
  }
  // Each test adds 0 or 1, so the sum is the number of kinds asked for. RunPrintCommand relies on
  // exactly one: its last branches assume a letter without testing.
  const int kinds = !r->formatName.empty() + !r->labels.empty() + !r->envelope.empty() + !r->letter.empty();
  if (kinds != 1) return kinds == 0 ? "Was gedruckt werden soll, fehlt." : "Nur eines: Format, --labels, --envelope oder --letter.";
  if (r->cardFile.empty()) return "Die Kartei fehlt.";
  if (r->marked && !r->group.empty()) return "Nur eines: --marked oder --group.";
  if (!r->odt.empty() && r->letter.empty()) return "--odt gibt es nur für Briefe (--letter).";
  // Equal emptiness means neither or both outputs were named; the inner choice picks the fitting
  // message.
  if (r->pdf.empty() == r->odt.empty()) return r->pdf.empty() ? "Die Ausgabe fehlt (--pdf)." : "Nur eines: --pdf oder --odt.";
  if (r->start != 1 && r->labels.empty()) return "--start gilt nur für Etiketten (--labels).";
  return {};
}

}  // namespace

// The program name must not be in args, because Parse begins at index 0 and would take it for the
// card file.
int RunPrintCommand(const std::vector<std::string>& args) {
  Request r;
  if (std::string wrong = Parse(args, &r); !wrong.empty()) return Fail(wrong + "\n" + kUsage, 2);

  // Everything that can be checked before the card file is opened.
  PrintFormat format;
  std::string message;
  LabelRequest labels;
  EnvelopeRequest envelope;
  LetterSettings letter;
  if (!r.formatName.empty()) {
    if (!LoadNamedFormat(r.formatName, &format, &message)) return Fail(message);
  } else if (!r.labels.empty()) {
    std::optional<LabelSheet> sheet = FindLabelSheet(r.labels, &message);
    if (!sheet) return Fail(message, 2);
    labels.sheet = *sheet;
    labels.startLabel = r.start;
    if (std::string wrong = CheckLabels(labels); !wrong.empty()) return Fail(wrong, 2);
  } else if (!r.envelope.empty()) {
    std::optional<EnvelopeSize> size = FindEnvelope(r.envelope);
    if (!size) return Fail("Unbekannter Umschlag \"" + r.envelope + "\": DL, C6 oder C5.", 2);
    envelope.size = *size;
    // Several sender lines become one here, A and B giving "A · B"; a letter keeps them as
    // separate lines.
    for (const std::string& line : r.sender) envelope.sender += (envelope.sender.empty() ? "" : " \u00b7 ") + line;
    if (std::string wrong = CheckEnvelopes(envelope); !wrong.empty()) return Fail(wrong, 2);
  } else {
    std::string bytes;
    if (platform::ReadFileBytes(r.letter, &bytes) != 0) return Fail("Die Briefvorlage kann nicht gelesen werden: " + r.letter);
    letter.templ = ParseLetterTemplate(bytes);
    letter.sender = r.sender;
    letter.date = r.date.empty() ? Today() : r.date;
    if (r.subjectGiven) letter.subject = r.subject;
    if (r.closingGiven) letter.closing = r.closing;
  }

  engine::AbortOffScope quiet;
  const std::string& cardFile = r.cardFile;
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
  int group = 0;
  if (!r.group.empty() && !GroupByName(controller, r.group, &group)) {
    controller.Destroy();
    return Fail("Keine solche Gruppe: " + r.group + " (1 bis 10 oder ein Gruppenname der Kartei)", 2);
  }
  for (const std::string& label : controller.FieldLabels()) letter.labels.push_back(base::Cp1252ToUtf8(label));
  // The cards in the order of the list; only the chosen rows are counted out, printing all of
  // them reads the list as it stands.
  std::vector<int> chosenRows;
  const cardfile::Collection& list = controller.List();
  if (r.marked || group != 0)
    for (int row = 0; row < list.Count(); ++row)
      if (r.marked ? list.At(row).marked : list.At(row).Group(group)) chosenRows.push_back(row);
  // A null pointer means the whole list, so a selection that matches nothing must still pass its
  // empty vector, with count 0. If rows 1 and 4 are chosen, count is 2 and positions 0 and 1 stand
  // for those rows.
  const std::vector<int>* rows = r.marked || group != 0 ? &chosenRows : nullptr;
  CardsToPrint cards;
  cards.count = rows ? static_cast<int>(chosenRows.size()) : list.Count();
  // The lambda refers to the controller's list and to chosenRows, so cards may be used only until
  // Destroy.
  cards.fetch = [&](int position, DataFieldValues* values) { return FetchListed(list, rows, position, values); };

  QPrinter printer(QPrinter::HighResolution);
  const QString pdf = QString::fromStdString(r.pdf);
  bool done;
  if (!r.formatName.empty()) {
    SetUpPdf(printer, format, pdf);
    done = PrintRecords(printer, format, cards.count, cards.fetch, &message);
  } else {
    SetUpPdf(printer, PrintFormat{}, pdf);
    if (!r.labels.empty()) done = PrintLabels(printer, labels, cards, &message);
    else if (!r.envelope.empty()) done = PrintEnvelopes(printer, envelope, cards, &message);
    else if (!r.odt.empty()) done = WriteLettersTo(QString::fromStdString(r.odt), letter, cards, &message);
    else done = PrintLettersTo(printer, letter, cards, &message);
  }
  // Comes after the last fetch but before the result is tested, so success and failure both pass
  // through it.
  controller.Destroy();
  if (!done) return Fail(message);
  const std::string& out = r.odt.empty() ? r.pdf : r.odt;
  // A print routine's success is not enough for exit code 0; the output must also exist as a
  // regular file.
  if (!QFileInfo(QString::fromStdString(out)).isFile()) return Fail("Die Datei wurde nicht geschrieben: " + out);
  return 0;
}

}  // namespace print::ui
