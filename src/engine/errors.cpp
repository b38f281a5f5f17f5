/*
 * Holds the engine's current error in process-wide variables and carries out the stop when an
 * error is fatal. The reporting functions store a code and a text first, overwriting whatever
 * stood there, and then enter FatalPath if AbortOnError is on. FatalPath hands over to an
 * installed hook, or else joins the table text for the code with the stored text, shows the
 * result, runs the exit procedures and ends the process. Texts are converted at the edges: the
 * table is UTF-8, the stored text code page 850.
 */
#include "engine/errors.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/charset.h"

namespace engine {

// Stays set until something overwrites or zeroes it: taking the text does not reset it, so a
// sequence that wants to judge itself alone must clear it first, as EngineRun does.
uint16_t DbErrorCode = 0;
std::string DbErrorText;
bool AbortOnError = true;
std::function<void()> ErrorHook;

namespace {

// The static inside the function is built on the first call, so a handler can be set even while
// other files' globals are still being initialised. The reference lets SetFatalBoxHandler assign
// to it directly.
FatalBoxHandler& BoxHandler() {
  static FatalBoxHandler handler;
  return handler;
}

std::vector<std::function<void()>>& ExitProcedures() {
  static std::vector<std::function<void()>> procs;
  return procs;
}

// Both ends of the range belong to it. Only the row 1203 to 1299 spans more than one code. The
// text is UTF-8 and is converted after the lookup.
struct CodeText {
  int from, to;
  const char* text;
};

// Trailing blanks belong to the texts (12, 227, 228, 1004, 1103).
const CodeText kCodeTexts[] = {
    {1, 1, "Unzulässige DOS-Funktionsnr."},
    {2, 2, "Datei nicht gefunden"},
    {3, 3, "Pfad nicht gefunden"},
    {4, 4, "Zu viele Dateien geöffnet"},
    {18, 18, "Zu viele Dateien geöffnet"},
    {5, 5, "Dateizugriff verweigert"},
    {6, 6, "Unzulässige Datei-Handle"},
    {8, 8, "Zu wenig Speicher"},
    {9, 9, "Unzulässige Speicher-Blockadresse"},
    {10, 10, "Ungültige MS-DOS Umgebung"},
    {11, 11, "Unzulässiges Aufrufformat"},
    {12, 12, "Unzulässiger Dateizugriff "},
    {13, 13, "Datenfehler"},
    {14, 14, "Ungültiges Peripheriegerät"},
    {20, 20, "Ungültiges Peripheriegerät"},
    {151, 151, "Ungültiges Peripheriegerät"},
    {15, 15, "Unzulässige Laufwerknummer."},
    {16, 16, "Entfernen des aktiven Verzeichnisses unzulässig"},
    {17, 17, "Umbenennung auf ein anderes Laufwerk unzulässig"},
    {19, 19, "Diskette schreibgeschützt"},
    {150, 150, "Diskette schreibgeschützt"},
    {21, 21, "Laufwerk nicht bereit"},
    {152, 152, "Laufwerk nicht bereit"},
    {22, 22, "Unbekannter Befehl"},
    {153, 153, "Unbekannter Befehl"},
    {23, 23, "Prüfsummenfehler"},
    {154, 154, "Prüfsummenfehler"},
    {24, 24, "Ungültiger Diskparameterblock"},
    {155, 155, "Ungültiger Diskparameterblock"},
    {25, 25, "Kopfpositionierungsfehler"},
    {156, 156, "Kopfpositionierungsfehler"},
    {26, 26, "Unbekanntes Sektorformat"},
    {157, 157, "Unbekanntes Sektorformat"},
    {27, 27, "Sektor nicht gefunden."},
    {158, 158, "Sektor nicht gefunden."},
    {28, 28, "Kein Papier im Drucker"},
    {159, 159, "Kein Papier im Drucker"},
    {29, 29, "Schreibfehler bei Zugriff auf Peripheriegerät"},
    {160, 160, "Schreibfehler bei Zugriff auf Peripheriegerät"},
    {30, 30, "Lesefehler bei Zugriff auf Peripheriegerät"},
    {161, 161, "Lesefehler bei Zugriff auf Peripheriegerät"},
    {31, 31, "Allgemeiner Fehler"},
    {32, 32, "Fehler beim gemeinsamen Dateizugriff"},
    {162, 162, "Fehler beim gemeinsamen Dateizugriff"},
    {33, 33, "Fehler bei Dateisperre"},
    {34, 34, "Unzulässiger Diskettenwechsel"},
    {35, 35, "Zugriff zum Dateikontrollblock unmöglich"},
    {36, 36, "Überlauf des gemeinsamen Dateipuffers"},
    {50, 50, "Netzwerkanfrage nicht unterstützt"},
    {51, 51, "Gerät mit Fernzugriff nicht bereit"},
    {52, 52, "Doppelte Namensgebung auf Netzwerk"},
    {53, 53, "Netzwerkname nicht gefunden"},
    {54, 54, "Netzwerk überlastet"},
    {55, 55, "Gerät nicht mehr auf dem Netzwerk vorhanden"},
    {56, 56, "Net-Bios Befehlsgrenze überschritten"},
    {57, 57, "Gerätefehler im Netzwerkadapter"},
    {58, 58, "Falsche Antwort vom Netzwerk"},
    {59, 59, "Unerwarteter Netzwerkfehler"},
    {60, 60, "Konflikt beim Adapter mit Fernzugriff"},
    {100, 100, "Disketten-/Festplattenlesefehler"},
    {101, 101, "Disketten-/Festplattenschreibfehler"},
    {102, 102, "Datei nicht zugewiesen (assign)"},
    {103, 103, "Datei nicht geöffnet"},
    {104, 104, "Datei zur Eingabe nicht geöffnet"},
    {105, 105, "Datei zur Ausgabe nicht geöffnet"},
    {106, 106, "Unzulässiges Zahlenfomat"},
    {200, 200, "Teilung durch Null"},
    {201, 201, "Bereichsprüffehler"},
    {202, 202, "Stacküberlauffehler"},
    {203, 203, "Heapüberlauffehler"},
    {204, 204, "Unzulässige Zeigeroperation"},
    {205, 205, "Fließkommaüberlauf"},
    {206, 206, "Fließkommaunterlauf"},
    {207, 207, "Fließkommafehler"},
    {208, 208, "Overlay-Manager nicht installiert"},
    {209, 209, "Overlay-Lesefehler"},
    {210, 210, "Keine dBASE-Datei"},
    {211, 211, "Unzulässige Feldangabe"},
    {212, 212, "Anfrage außer Reichweite"},
    {213, 213, "Unerwartetes Dateiende"},
    {214, 214, "Datei wird bereits benützt"},
    {215, 215, "Keine Datenbank (bzw.kein Arbeitsbereich) geöffnet."},
    {216, 216, "Unzulässige Größe des Datenpuffers"},
    {217, 217, "Zu wenig Platz im Arbeitsspeicher"},
    {218, 218, "Unzulässige Zeigervariable"},
    {219, 219, "Datei-Handle nicht duplizierbar"},
    {220, 220, "Unzulässiger Parameter"},
    {221, 221, "Indexdatei nicht geöffnet"},
    {222, 222, "Beschädigte Indexdatei"},
    {223, 223, "Inkorrekte Indexversion"},
    {224, 224, "Zyklische Relation"},
    {225, 225, "Exklusive Use() Benützung erforderlich"},
    {226, 226, "BROWSE nicht aktiv"},
    {227, 227, "Speichermediumplatz unzureichend "},
    {228, 228, "Unausgewogene Push/Pop-Anordnung "},
    {239, 239, "Fehlender Doppelpunkt in der Zeitangabe"},
    {240, 240, "Nichtnumerisches Zeichen in der Zeitangabe"},
    {241, 241, "Ungültige Zeitangabe"},
    {242, 242, "Negative Zeitangabe"},
    {243, 243, "Negatives TimeDiff Ergebnis"},
    {254, 254, "Interner BERYL-Fehler"},
    {1003, 1003, "Unzulässige Memo Adresse"},
    {1004, 1004, "Speichermedium voll          "},
    {1005, 1005, "Memo Schreibfehler"},
    {1007, 1007, "Memo ist bereits geöffnet"},
    {1012, 1012, "Unzureichender Speichermediumplatz zum Packen der Memo Datei"},
    {1017, 1017, "Memodateischließung unmöglich"},
    {1018, 1018, "Memodatei Unlock unmöglich"},
    {1019, 1019, "Unzulässige Memooperation: Datei nicht geöffnet oder kein Memofeld in der Datei"},
    {1100, 1100, "Nicht anwendbar bei eingebundenen Listen"},
    {1101, 1101, "Virtuelle Datei Verwaltungs-Unit nicht eingebunden"},
    {1102, 1102, "Fehler in der Verwaltung der virtuellen Datei"},
    {1103, 1103, "Unzulässige Ausführung "},
    {1200, 1200, "Datensatz nicht geschlossen"},
    {1201, 1201, "Datei nicht geschlossen"},
    {1202, 1202, "Semaphore Dateifehler"},
    {1203, 1299, "Netzwerkfehler"},
    {1300, 1300, "File format not supported"},
};

void StoreError(int code, std::string cp850Text) {
  // The code is kept in 16 bits and 0 means no error, so callers must pass 1 to 65535; 65536 would
  // be stored as 0.
  DbErrorCode = static_cast<uint16_t>(code);
  // The cut comes after the conversion, where one character is one byte, so it cannot split an
  // umlaut as a cut through UTF-8 could.
  if (cp850Text.size() > 255) cp850Text.resize(255);
  DbErrorText = std::move(cp850Text);
}

}  // namespace

void ReportDbError(int code, std::string_view utf8Text) { ReportDbErrorCp850(code, base::Utf8ToCp850(utf8Text)); }

void ReportDbErrorCp850(int code, std::string cp850Text) {
  // Storing comes first because FatalPath reads the code and text from the globals. With aborting
  // off, or with a hook that returns, control comes back to the caller, which must still leave its
  // operation.
  StoreError(code, std::move(cp850Text));
  if (AbortOnError) FatalPath();
}

void SetDbError(int code, std::string_view utf8Text) { StoreError(code, base::Utf8ToCp850(utf8Text)); }

void FatalIfAborting() {
  // An installed hook is called here a second time for the same error if the inner report already
  // reached it.
  if (AbortOnError && DbErrorCode != 0) FatalPath();
}

void AbortOn() { AbortOnError = true; }
void AbortOff() { AbortOnError = false; }
// An empty function removes the hook and brings back the message and program end.
void InstallErrorHook(std::function<void()> hook) { ErrorHook = std::move(hook); }

std::string TakeDbErrorText() {
  std::string t = std::move(DbErrorText);
  // A moved-from string has no guaranteed content, so only the clear makes sure that a second call
  // returns an empty text.
  DbErrorText.clear();
  return t;
}

std::string TakeDbErrorTextUtf8() { return base::Cp850ToUtf8(TakeDbErrorText()); }

std::string DbErrorCodeTextUtf8(int code) {
  // The rows are not sorted by code (18 follows 4), so the search is linear. Code 1250 matches the
  // row 1203 to 1299 and gives "Netzwerkfehler"; 229 matches none and falls through.
  for (const auto& ct : kCodeTexts)
    if (code >= ct.from && code <= ct.to) return ct.text;
  return "Unbekannter Fehler";
}

std::string DbErrorCodeText(int code) { return base::Utf8ToCp850(DbErrorCodeTextUtf8(code)); }

void FatalPath() {
  // The hook is tested before the code, so it runs even when no error is stored. It replaces
  // everything below: once it returns, the program goes on and no exit procedure has run.
  if (ErrorHook) {
    ErrorHook();
    return;
  }
  if (DbErrorCode == 0) return;
  // Copied because an exit procedure may store an error of its own; the process still ends with
  // the code that was shown.
  int code = DbErrorCode;
  // Code 2 with the stored text "A.DBF" gives "Datei nicht gefunden (Fehler Nr. 2) A.DBF". All
  // parts are code page 850 here, and taking the text leaves the stored one empty.
  std::string text = DbErrorCodeText(code) + " (" + "Fehler Nr. " + std::to_string(code) + ") " + TakeDbErrorText();
  if (BoxHandler()) {
    BoxHandler()("Programmhalt.", text);
  } else {
    std::fprintf(stderr, "Programmhalt.\n%s\n", base::Cp850ToUtf8(text).c_str());
  }
  // std::exit does not unwind the stack, so destructors of local objects in the callers never run;
  // what must be closed has to be registered as an exit procedure.
  RunExitProcedures();
  std::exit(code);
}

void SetFatalBoxHandler(FatalBoxHandler handler) { BoxHandler() = std::move(handler); }

void AddExitProcedure(std::function<void()> proc) { ExitProcedures().push_back(std::move(proc)); }

void RunExitProcedures() {
  // The list is emptied before the first call, so a fatal error inside a procedure that leads back
  // here does not start the same procedures again.
  auto procs = std::move(ExitProcedures());
  ExitProcedures().clear();
  // Last registered runs first, so a procedure can still rely on what was registered before it.
  for (auto it = procs.rbegin(); it != procs.rend(); ++it) (*it)();
}

// The box handler and the registered exit procedures are left as they are.
void ResetErrorState() {
  DbErrorCode = 0;
  DbErrorText.clear();
  AbortOnError = true;
  ErrorHook = nullptr;
}

}  // namespace engine
