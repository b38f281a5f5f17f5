#include "resources/strings.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace resources {
namespace {

// One row of the table. It stays a plain aggregate of a number and a pointer to a literal, so the
// whole table can be constexpr and needs no set-up at program start, and other static initialisers
// may already look texts up.
struct Entry {
  // The key. Gaps between numbers are fine (108 is followed by 110), but a number may occur only
  // once.
  int id;
  // Must point to a zero-terminated literal and not be null, because StringText measures its
  // length when it builds the view. An embedded zero byte would end the text early.
  const char* text;
};

// Sorted by number; StringText looks them up by binary search.
constexpr Entry kStrings[] = {
    // top-level menus, by position
    {0, "Kartei anlegen, öffnen, speichern, drucken, Daten austauschen"},
    {1, "Datensätze kopieren, einfügen, löschen und markieren"},
    {2, "Einstellungen der aktiven Kartei"},
    {3, "Datensätze suchen und anzeigen"},
    {4, "Fenster anordnen und wechseln"},
    {5, "Hilfe und Informationen zum Programm"},
    // menu commands
    {101, "Eine neue Kartei anlegen"},
    {102, "Eine bestehende Kartei öffnen"},
    {103, "Die aktive Kartei speichern"},
    {104, "Die aktive Kartei unter neuem Namen speichern"},
    {105, "Daten exportieren, z.B. für einen Serienbrief"},
    {106, "Daten aus einer anderen Datei importieren"},
    {107, "Die Memodateien der aktiven Kartei packen"},
    {108, "Die Liste über eine Formatvorlage drucken"},
    {110, "Drucker auswählen und einrichten"},
    {111, "Korven beenden"},
    {180, "Setup für Modem"},
    {201, "Markierte Datensätze in die Zwischenablage verschieben"},
    {202, "Markierte Datensätze in die Zwischenablage kopieren"},
    {203, "Datensätze aus der Zwischenablage übernehmen"},
    {204, "Markierte Datensätze löschen"},
    {205, "Alle Einträge der Liste markieren"},
    {206, "Alle Markierungen der Liste entfernen"},
    {207, "Markierte Datensätze mit einer Datensatzmarkierung versehen"},
    {208, "Die Datensatzmarkierung der markierten Datensätze löschen"},
    {209, "Die Löschmarkierung der markierten Datensätze entfernen"},
    {301, "Schriftart, Schriftgröße ...."},
    {302, "Namen der zehn Gruppen ändern"},
    {303, "Bezeichnungen der Felder ändern"},
    {304, "Zu führende Indexe auswählen"},
    {305, "Anzahl der angezeigten Spalten ändern"},
    {306, "Ordnereinstellungen ändern"},
    {307, "Feld für die zweite Sortierstufe der Liste wählen"},
    {401, "Suche definieren und starten"},
    {402, "Suche fortsetzen"},
    {403, "Alle Datensätze in die Kollektion"},
    {404, "Einzelansicht der Daten ab der momentanen Position"},
    {405, "Die gelöschten Datensätze anzeigen"},
    {406, "Die Geburtstage der nächsten Tage zeigen"},
    {407, "Karten suchen, die dieselbe Person oder Firma doppelt beschreiben, und sie zusammenführen"},
    {901, "Inhaltsverzeichnis der Hilfe"},
    {902, "Hilfe zu den Funktionen"},
    {903, "Hilfe zu den Menübefehlen"},
    {904, "Hilfe zu den Tastenkombinationen"},
    {999, "Programmversion und Mitwirkende"},
    // tool bar (1001 + button index; the gaps 1 and 14 have none)
    {1001, "Eingabefeld löschen"},
    {1003, "Neuen Datensatz erstellen"},
    {1004, "Telefonnummer wählen"},
    {1005, "Dokumente ansehen"},
    {1006, "Datensatz in die Zwischenablage kopieren"},
    {1007, "Datensatz aus der Zwischenablage übernehmen"},
    {1008, "Datensatz löschen"},
    {1009, "Einzelansicht der Daten ab der momentanen Position"},
    {1010, "Alle Datensätze in die Kollektion"},
    {1011, "Suche definieren und starten"},
    {1012, "Suche fortsetzen"},
    {1013, "Listendruck"},
    {1014, "Export von Daten z.B. für Serienbrief"},
    {1016, "Aufruf von ETIKETTWERK"},
    {1017, "Aufruf von TAGWERKS"},
    {1018, "Aufruf von Sunmeadow´s Eilbriefprogramm"},
    // default labels of the display fields
    {1101, "Firma 1"},
    {1102, "Firma 2"},
    {1103, "Abteilung"},
    {1104, "Straße Nr."},
    {1105, "PLZ"},
    {1106, "Ort"},
    {1107, "Anrede"},
    {1108, "Titel"},
    {1109, "Vorname"},
    {1110, "Name"},
    {1111, "Info"},
    {1112, "Knd. Nr."},
    {1113, "Telefon 1"},
    {1114, "Fax 1"},
    {1115, "Autotelefon"},
    {1116, "Telefon 2"},
    {1117, "Fax 2"},
    {1118, "Geb. Datum"},
    // messages
    {2006, "Hinweis:\r Indexdatei wird neu erstellt. Dateiname: "},
    {2007, "Sie haben die Indexe verändert.\rSoll reindiziert werden?"},
    {2008,
     "Die ausgewählte Datei ist zur Zeit von mehreren Benutzern geöffnet worden.\rEine Bearbeitung der Indexe ist "
     "nicht möglich!"},
    {2009, "Angewählter Index ist nicht offen!\rBehalte die alte Ordnung bei!"},
    {2010, "\rIndexe werden neu überarbeitet\r Bitte haben Sie etwas Geduld."},
    {2016, "Der Terminplaner\r TAGWERKS\rwurde nicht gefunden!"},
    {2017, "Die gewählte Datei ist keine dBase 3 -Datei!\rDatei kann nicht geöffnet werden!"},
    {2018, "Die gewählte Datei ist keine Datei im Korven-Format!\rDatei kann nicht geöffnet werden!"},
    {2019,
     "Die ausgewählte Datei wurde von dieser Anwendung bereits geöffnet.\rMehrfaches Öffnen der Datei ist nicht "
     "möglich!"},
    {2020, "Die angegebene Datei existiert bereits!\r Datei laden oder Vorgang abbrechen?"},
    {2021, "Die Datei existiert in dem gewählten Verzeichnis bereits!\rSoll die bestehende Datei überschrieben werden?"},
    {2022, "\rKein (weiteres) Stichwort gefunden!"},
    {2024, "Es sind bereits 10 Dateien geöffnet worden!\rWeitere Dateien können zur Zeit nicht geöffnet werden!"},
    {2025, "Das Eilbriefprogramm\rvon Sunmeadow Software\rwurde nicht gefunden!"},
    {2026, "\rEs wurde noch kein Stichwort eingegeben!"},
    {2027, "Listensortierung 2.Rang"},
    {2028, "Das Modem ist nicht bereit, nicht vorhanden\r oder es wurde eine falsche Schnittstelle gewählt!"},
    {2029,
     "Die Schnittstelle konnte nicht geöffnet werden!\r Wahrscheinlich wird sie durch eine andere Anwendung "
     "belegt\roder es ist kein Modem angeschlossen!"},
    {2030, "\r Die Memodateien werden gepackt. Bitte haben Sie etwas Geduld."},
    {2031, "Soll die Datei\r"},
    {2032, "\rwirklich von der Festplatte gelöscht werden?"},
    {2033, "Die Datei konnt nicht gelöscht werden!"},
    {2034, "\r Die Exportdatei wird erzeugt..."},
    {2035, "\rEs wurde noch kein Dateiname eingegeben!\rSpeichern ist nicht möglich."},
    {2036,
     "Das eingegebene Datum ist ungültig!\r Bitte geben Sie ein neues Datum ein\roder löschen Sie das vorhandene "
     "Datum."},
    {2037,
     "Es wurde noch kein gültiger Dateiname eingegeben!\rEin Laden der Feldnamen ist nicht möglich.\rGeben Sie "
     "einen neuen Namen ein oder brechen Sie ab."},
    {2038,
     "Die angegebene Datei kann nicht importiert werden.\rBitte überprüfen Sie den Dateinamen\roder die angegebene "
     "Datei!"},
    {2039, "\rKein Importfeld (mehr) vorhanden!"},
    {2040, "\rAlle Zielfelder sind mit Importfeldern verbunden!"},
    {2041, "\rEs wurde noch kein Zielfeld ausgewählt!"},
    {2042, "\r Die Daten werden importiert..."},
    {2043, "Es ist kein Importfeld ausgewählt!\r Eine Verbindung kann nicht hergestellt werden."},
    {2044, "Es wurde noch keine Verbindung hergestellt!\rVerbinden Sie die Felder\roder brechen Sie ab."},
    {2046, "Angegebene Datei kann nicht erzeugt werden.\rDer Pfad existiert nicht!"},
    {2047, "Der angegebene Dateiname ist ungültig!\rDer Pfad existiert nicht.\rBitte neu eingeben oder abbrechen."},
    {2048, "Es existiert bereits eine Formatvorlage mit diesem Namen!\rVorgang abbrechen oder Datei überschreiben?"},
    {2049, "Falsche Eingabe\rNur Zahlenwerte größer 0 möglich!\rBitte neu eingeben oder abbrechen"},
    {2050, "Sie haben noch keinen Namen eingegeben!\rBitte einen Namen eingeben oder abbrechen."},
    {2051, "\rEs sind keine Datensätze zum Drucken in der Liste!\r"},
    {2052, "Das Programm\rETIKETTWERK\rwurde nicht gefunden!"},
    {2053, "\rEs ist kein Index gewählt!\rDie alten Einstellungen werden beibehalten!"},
    // failures of writes the card-file window reports (our own numbers, after the 2000s above)
    {2070,
     "Die Einstellungen der Kartei (Feldnamen, Gruppen, Spalten) konnten nicht gespeichert werden.\r"
     "Die zuletzt gespeicherten Einstellungen bleiben erhalten.\rDatei: "},
    {2071,
     "Die Ordnereinträge eines Datensatzes konnten nicht geändert werden.\rDatensatz: "},
    {2072,
     "Die Kartei konnte nicht unter dem neuen Namen gespeichert werden.\r"
     "Vorhandene Dateien dieses Namens sind unverändert.\rDatei: "},
    {2073,
     "Ein Index der Kartei konnte nach einer Änderung nicht nachgeführt werden.\r"
     "Die Änderung ist gespeichert; der Index wird beim nächsten Öffnen der Kartei neu erstellt.\r"
     "Indexdatei: "},
    // credits of the about box, shown one after the other
    {10000, "Sunmeadow´s Korven"},
    {10001, "Die Adressverwaltung"},
    {10002, "für Büro und Zuhause"},
    {10003, ""},
    {10004, "Idee und Konzept"},
    {10005, "Sunmeadow Software"},
    {10006, ""},
    {10007, "Programmierung"},
    {10008, "Das Korven-Team"},
    {10009, ""},
    {10010, "Grafik und Gestaltung"},
    {10011, "Das Korven-Team"},
    {10012, ""},
    {10013, "Handbuch und Hilfe"},
    {10014, "Das Korven-Team"},
    {10015, ""},
    {10016, "Vielen Dank für Ihr Vertrauen!"},
    // the Window menu's own commands
    {24335, "Die Symbole der Fenster anordnen"},
    {24336, "Die Fenster nebeneinander anordnen"},
    {24337, "Die Fenster überlappend anordnen"},
    {24338, "Alle Fenster schließen"},
};

// Compares each entry with the one before it. The test is for strictly rising numbers, so a number
// used twice fails just like one out of place: 108 then 110 passes, while 2070 then 2070 does not.
// Being constexpr, it can run in the static_assert below and costs nothing at run time.
constexpr bool SortedById() {
  // Starts at 1 because entry 0 has no predecessor. Checking neighbours is enough: if each number
  // is larger than the last, the whole table is in order.
  for (size_t i = 1; i < std::size(kStrings); ++i)
    if (kStrings[i - 1].id >= kStrings[i].id) return false;
  return true;
}
// A new text has to be inserted at its place by number, not appended to the end. Without this
// check a misplaced entry would still compile, and the binary search could miss it or its
// neighbours without any sign.
static_assert(SortedById(), "the string table must stay sorted by number");

// Gives the table entry for a number, or null when there is none. The public lookups rely on that
// null to recognise an unknown number. The search takes about eight steps for a table of this
// size.
const Entry* Find(int id) {
  // lower_bound yields the first entry whose number is not below id, which need not be an exact
  // match: 109 lands on the entry for 110, and a number above 24338 lands on the end.
  auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                             [](const Entry& e, int v) { return e.id < v; });
  // The end test must come first, since the end position may not be read. The second test rejects
  // a mere neighbour, so 109, which found 110, gives null.
  if (it == std::end(kStrings) || it->id != id) return nullptr;
  // Iterators of a built-in array are plain pointers, so the position can be returned as it is.
  return it;
}

}  // namespace

// The view refers directly to the literal, so it may be kept for the life of the program, unlike
// the result of ResourceText.
std::string_view StringText(int id) {
  const Entry* e = Find(id);
  // The null case needs its own branch, because building a string_view from a null pointer is
  // undefined. The default view has size 0 and a null data pointer.
  return e ? std::string_view(e->text) : std::string_view();
}

// Distinguishes a missing number from an entry whose text is empty; both look the same through
// StringText.
bool HasString(int id) { return Find(id) != nullptr; }

// For callers that need a zero-terminated string of limited length. Each call returns the same
// address, so two results cannot be used together: passing ResourceText(2031) and
// ResourceText(2032) to one function would hand it the same text twice. Calls from several threads
// would write to the same bytes and need outside locking. The buffer holds 255 * 4 + 1 = 1021
// bytes.
const char* ResourceText(int id) {
  // 255 characters of UTF-8 take at most 4 bytes each.
  static char buffer[kResourceTextChars * 4 + 1];
  // For an unknown number the view is empty, so the loop below does not run and bytes stays 0.
  std::string_view text = StringText(id);
  // Cut after 255 characters, never inside a character.
  size_t bytes = 0;
  // Counts characters, while bytes counts storage: "Straße Nr." is 10 characters but 11 bytes, as
  // ß takes two.
  int chars = 0;
  // Ends at the end of the text or after 255 characters, whichever comes first. At the top of each
  // round, bytes stands at the start of a character.
  while (bytes < text.size() && chars < kResourceTextChars) {
    // Where plain char is signed, a byte from 0x80 up would be negative and would pass the
    // one-byte test below, so it is made unsigned first.
    unsigned char c = static_cast<unsigned char>(text[bytes]);
    // The lead byte of a UTF-8 sequence tells its length. S (0x53) is below 0x80 and takes 1; ß
    // starts with 0xC3, and 0xC3 >> 5 is 6, so 2; € starts with 0xE2, and 0xE2 >> 4 is 0xE, so 3.
    // Whatever is left counts as 4.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 4;
    // A sequence that would run past the end of the text is dropped whole, which keeps the copy
    // below within the literal.
    if (bytes + len > text.size()) break;
    // Grows by at most 4 in each of at most 255 rounds, so it ends at 1020 or less.
    bytes += len;
    ++chars;
  }
  // An unknown number has no text at all, not even an address to copy from.
  if (bytes > 0) std::memcpy(buffer, text.data(), bytes);
  // Also runs when nothing was copied, so an unknown number yields an empty text instead of the
  // one left by the previous call. The largest index, 1020, is the last byte of the buffer.
  buffer[bytes] = '\0';
  return buffer;
}

}  // namespace resources
