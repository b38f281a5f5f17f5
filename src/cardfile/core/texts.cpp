/*
 * Looks up message and label texts by number. Text asks the source set through SetStringSource
 * first and falls back to the built-in German table when there is no source or its answer is
 * empty. The source is one object shared by the whole program, so a text asked for before it is
 * set comes from the table.
 */
#include <map>

#include "cardfile/core/host.h"
#include "cardfile/core/settings.h"

namespace cardfile {
namespace {

// Returned by reference so that SetStringSource assigns the same object that Text reads; as a
// local static it exists from its first use on.
std::function<std::string(int)>& Source() {
  static std::function<std::string(int)> source;
  return source;
}

const std::map<int, const char*>& Builtin() {
  static const std::map<int, const char*> texts = {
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
      {2006, "Hinweis:\r Indexdatei wird neu erstellt. Dateiname: "},
      {2008, "Die ausgewählte Datei ist zur Zeit von mehreren Benutzern geöffnet worden.\r"
             "Eine Bearbeitung der Indexe ist nicht möglich!"},
      {2009, "Angewählter Index ist nicht offen!\rBehalte die alte Ordnung bei!"},
      {2010, "\rIndexe werden neu überarbeitet\r Bitte haben Sie etwas Geduld."},
      {2017, "Die gewählte Datei ist keine dBase 3 -Datei!\rDatei kann nicht geöffnet werden!"},
      {2018, "Die gewählte Datei ist keine Datei im Korven-Format!\rDatei kann nicht geöffnet werden!"},
      {2019, "Die ausgewählte Datei wurde von dieser Anwendung bereits geöffnet.\r"
             "Mehrfaches Öffnen der Datei ist nicht möglich!"},
      {2020, "Die angegebene Datei existiert bereits!\r Datei laden oder Vorgang abbrechen?"},
      {2021, "Die Datei existiert in dem gewählten Verzeichnis bereits!\r"
             "Soll die bestehende Datei überschrieben werden?"},
      {2024, "Es sind bereits 10 Dateien geöffnet worden!\rWeitere Dateien können zur Zeit nicht "
             "geöffnet werden!"},
      {2030, "\r Die Memodateien werden gepackt. Bitte haben Sie etwas Geduld."},
  };
  return texts;
}

}  // namespace

void SetStringSource(std::function<std::string(int)> source) { Source() = std::move(source); }

std::string Text(int id) {
  if (Source()) {
    // An empty answer counts as no answer, so a source cannot blank out a built-in text.
    std::string t = Source()(id);
    if (!t.empty()) return t;
  }
  // Without a source, 1105 gives "PLZ"; a number that is not in the table gives an empty string.
  auto it = Builtin().find(id);
  return it == Builtin().end() ? std::string() : std::string(it->second);
}

}  // namespace cardfile
