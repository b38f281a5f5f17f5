// korven: the address manager. One instance per desktop session; it works in the directory
// it was started in (KV.CFG, Error.txt and the record clipboard live there).
#include <unistd.h>

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <cstdio>
#include <filesystem>
#include <string>

#include "cardfile/ui/birthday_list.h"
#include "cardfile/ui/card_file_window.h"
#include "cardfile/ui/duplicates_dialog.h"
#include "cardfile/ui/wiring.h"
#include "base/charset.h"
#include "engine/dates.h"
#include "engine/errors.h"
#include "carddav/ui/wiring.h"
#include "exchange/ui/wiring.h"
#include "folders/ui/wiring.h"
#include "app/telephone_wiring.h"
#include "platform/busy.h"
#include "platform/single_instance.h"
#include "print/ui/wiring.h"
#include "print/ui/print_command.h"
#include "shell/core/busy_gate.h"
#include "shell/core/error_log.h"
#include "platform/prompt_service.h"
#include "shell/dbus/dde_server.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/pictures.h"
#include "shell/widgets/prompt_dialogs.h"
#include "shell/widgets/termination.h"
#include "shell/widgets/translations.h"

namespace {

// Only the text shown for --help; the arguments themselves are read by AsksForHelp and the print
// command, so a changed option has to be changed here as well.
constexpr const char* kUsage =
    "Aufruf: korven\n"
    "       korven --print FORMAT.PDR --pdf AUSGABE.pdf KARTEI [AUSWAHL]\n"
    "       korven --print --labels BOGEN [--start N] --pdf AUSGABE.pdf KARTEI [AUSWAHL]\n"
    "       korven --print --envelope DL|C6|C5 [--sender ZEILE] --pdf AUSGABE.pdf KARTEI [AUSWAHL]\n"
    "       korven --print --letter VORLAGE.txt [--sender ZEILE]... [--subject TEXT] [--date TEXT]\n"
    "              [--closing TEXT] (--pdf AUSGABE.pdf | --odt AUSGABE.odt) KARTEI [AUSWAHL]\n"
    "       korven --help\n"
    "\n"
    "Ohne Angaben startet Korven im aktuellen Verzeichnis (dort liegen KV.CFG mit den zuletzt\n"
    "geöffneten Karteien, Error.txt und die Zwischenablage für Datensätze ZA1/ZB1) und öffnet\n"
    "die Karteien, die KV.CFG nennt. Läuft Korven schon, kommt sein Fenster nach vorn.\n"
    "\n"
    "Drucken ohne Fenster: alle Karten der KARTEI in der Reihenfolge ihrer Liste, in eine PDF-Datei.\n"
    "  --print FORMAT.PDR  über ein Druckformat (Pfad oder Name im Verzeichnis DRIVER)\n"
    "  --labels BOGEN      Adressetiketten: 3x8 (70 × 37 mm), 3x7 (70 × 42,3), 2x8 (105 × 37),\n"
    "                      2x7 (99,1 × 38,1) oder ein eigener Bogen in mm (Punkt als Komma):\n"
    "                      SPALTENxZEILEN:BREITExHÖHE[:LINKS,OBEN[:ABSTANDX,ABSTANDY]]\n"
    "  --start N           beginnt beim N-ten Etikett eines angebrochenen Bogens\n"
    "  --envelope FORMAT   Umschläge DL (DIN lang), C6 oder C5; die Anschrift im Fenster\n"
    "  --sender ZEILE      Absender: beim Umschlag die Zeile über der Anschrift, beim Brief je\n"
    "                      Angabe eine Zeile des Briefkopfs\n"
    "  --letter VORLAGE    ein Brief je Karte nach DIN 5008 (Form B); VORLAGE ist eine Textdatei\n"
    "                      mit Platzhaltern wie «Vorname», eine erste Zeile \"Betreff: ...\" gibt\n"
    "                      den Betreff; --subject, --date (sonst heute), --closing (sonst\n"
    "                      \"Mit freundlichen Grüßen\"); --odt schreibt ein OpenDocument statt PDF\n"
    "  AUSWAHL             --marked: nur die markierten Karten; --group N|NAME: eine Gruppe\n"
    "  --help              zeigt diesen Text\n"
    "\n"
    "Umgebung: KORVEN_WINDIR (KORVEN.INI, SUNMEADW.INI; sonst ~/.config/korven),\n"
    "KORVEN_SYSDIR (sonst ~/.local/lib/korven), COUNTRY (Datumsformat, 049 = deutsch).\n";

bool AsksForHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") return true;
  }
  return false;
}

}  // namespace

// Chooses between three ways to run: help needs no Qt at all, printing needs a QApplication
// without a window, and the rest is the desktop program. For the last, the order counts: claim the
// session, set up the engine and its message boxes, build and wire the window, then enter the
// event loop. The end takes the window and the hooks down again.
int main(int argc, char** argv) {
  if (AsksForHelp(argc, argv)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // Comes before the single-instance claim, so printing works while a korven window is open.
  if (print::ui::IsPrintCommand(argc, argv)) {
    // Printing to a file shows no window, so it needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The constructor picks the platform plugin, so QT_QPA_PLATFORM has to be set before this
    // line. A value given by the user is kept.
    QApplication app(argc, argv);
    engine::InitDates();
    return print::ui::RunPrintCommand(std::vector<std::string>(argv + 1, argv + argc));
  }
  QApplication app(argc, argv);
  shell::InstallBusyGate(&app);
  QApplication::setApplicationName(QString::fromUtf8("Sunmeadow´s Korven"));
  QApplication::setOrganizationName(QStringLiteral("Sunmeadow"));
  QApplication::setWindowIcon(shell::ProgramIcon());
  // Missing translations are reported and the start goes on.
  if (!shell::InstallGermanTexts())
    std::fprintf(stderr, "korven: Qt-Übersetzung (qtbase_de) nicht gefunden; Qt-eigene Texte bleiben englisch.\n");

  // Lives until main returns, so the claim is held for the whole run.
  platform::SingleInstance instance;
  const platform::SingleInstance::Result claimed = instance.claim();
  // Only kOther ends the start here. Without a session bus the program still runs, but nothing
  // stops a second one.
  switch (claimed) {
    case platform::SingleInstance::Result::kOther:
      return 0;  // the running instance comes forward
    case platform::SingleInstance::Result::kNoBus:
      std::fprintf(stderr,
                   "korven: keine D-Bus-Sitzung erreichbar (%s); das Programm läuft ohne Schutz vor einem "
                   "zweiten Start.\n",
                   instance.error().toLocal8Bit().constData());
      break;
    case platform::SingleInstance::Result::kFirst:
      break;
  }

  // With an error code, a start directory that no longer exists gives an empty path instead of an
  // exception; the chdir at the end checks for that.
  std::error_code ec;
  const std::string startDirectory = std::filesystem::current_path(ec).string();

  // The table engine starts with its error state and empty work areas; the date format
  // follows the country.
  engine::InitDates();

  // A local object registered by its address, so the registration is withdrawn at the end of main
  // before the object is destroyed.
  shell::QtPromptService prompts;
  platform::SetPromptService(&prompts);
  // The engine's text arrives in code page 850 and is converted for the box; the caption is passed
  // on unchanged.
  engine::SetFatalBoxHandler([](const std::string& caption, const std::string& textCp850) {
    platform::Prompts().messageBox(base::Cp850ToUtf8(textCp850), caption, platform::BoxButtons::kOk,
                                platform::BoxIcon::kStop);
  });

  // The QPointer turns null when the window is destroyed. The callbacks below hold copies of it
  // and test them, because they may run after the window has gone.
  QPointer<shell::MainWindow> window = new shell::MainWindow(startDirectory);
  shell::FileErrorHook::Options hook;
  hook.endProgram = [window] {
    if (window) window->endAtOnce();
  };
  shell::InstallFileErrorHook(hook);
  // A second start brings the frame forward once the work under way has ended.
  QObject::connect(&instance, &platform::SingleInstance::activateRequested, window.data(), [window] {
    platform::RunWhenIdle([window] {
      if (window) window->bringForward();
    });
  });
  // The service for other programs lives as long as the main window, under the instance's name.
  if (claimed == platform::SingleInstance::Result::kFirst) {
    auto* dde = new shell::DdeServer(window->frame(), window.data());
    // The keyword search is wired before the service is registered, so that no caller on the bus
    // can meet it without its handler.
    cardfile::ui::WireKeywordSearch(dde->service());
    // A failed registration costs only the service for other programs; korven itself goes on.
    if (!dde->registerOn(QDBusConnection::sessionBus()))
      std::fprintf(stderr, "korven: der D-Bus-Dienst \"Private\" steht nicht bereit (%s).\n",
                   dde->error().toLocal8Bit().constData());
  }

  // Qt stacks override cursors, so this call needs its one matching restoreOverrideCursor once the
  // start is done.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The full screen first, so that the frame fills it even where no window manager maximises.
  if (QScreen* screen = QApplication::primaryScreen()) window->setGeometry(screen->availableGeometry());
  window->showMaximized();
  // The areas attach themselves to the window first, and setUp follows when all of them are in
  // place.
  cardfile::ui::WireCardFileWindows(*window);
  cardfile::ui::WireDuplicates(*window);
  phone::ui::WireTelephone(*window);
  folders::ui::WireFolders(*window);
  exchange::ui::WireExchange(*window);
  carddav::ui::WireSync(*window);
  print::ui::WirePrinting(*window);
  cardfile::ui::WireBirthdays(*window);
  window->setUp();
  new shell::TerminationClose(*window);  // logout closes as Datei › Beenden does
  // Waits for idle so that the list does not open in the middle of other work; by then the window
  // may be gone, hence the test.
  platform::RunWhenIdle([window] {
    if (window) cardfile::ui::ShowBirthdaysAtStart(*window);
  });
  QApplication::restoreOverrideCursor();

  // A window ended during the start must not reach exec, which does not heed a quit asked for
  // before it began. That case returns 1 to the caller.
  int rc = window->endedAtOnce() ? 1 : app.exec();

  // The window has to go while the QApplication still exists. If it is already destroyed, the
  // pointer is null and the delete does nothing.
  delete window.data();
  engine::InstallErrorHook(nullptr);
  platform::SetPromptService(nullptr);
  // Goes back to the directory of the start in case the work changed it. A failure is only printed
  // and leaves the exit code as it was.
  if (!startDirectory.empty() && chdir(startDirectory.c_str()) != 0) {
    std::perror("korven");
  }
  return rc;
}
