// The messages of the string table by what they say. Logic names a message by these; the
// table keeps its numbers (StringText, cardfile::Text).
#pragma once

namespace resources {

// Indexes and their upkeep
inline constexpr int kMsgRebuildingIndex = 2006;        // "Indexdatei wird neu erstellt. Dateiname: "
inline constexpr int kMsgAskReindex = 2007;             // "Sie haben die Indexe verändert. …"
inline constexpr int kMsgIndexesInUse = 2008;           // opened by several users: no index changes
inline constexpr int kMsgChosenIndexNotOpen = 2009;     // "Angewählter Index ist nicht offen! …"
inline constexpr int kMsgReindexing = 2010;             // "Indexe werden neu überarbeitet …"
inline constexpr int kMsgNoIndexChosen = 2053;          // "Es ist kein Index gewählt! …"
inline constexpr int kMsgIndexNotUpdated = 2073;        // an index could not follow a change
// Opening and saving card files
inline constexpr int kMsgNotDbaseFile = 2017;           // "… keine dBase 3 -Datei! …"
inline constexpr int kMsgNotKorvenFile = 2018;          // "… keine Datei im Korven-Format! …"
inline constexpr int kMsgAlreadyOpen = 2019;            // "… von dieser Anwendung bereits geöffnet. …"
inline constexpr int kMsgNewFileExists = 2020;          // "… existiert bereits! Datei laden oder …"
inline constexpr int kMsgOverwriteFile = 2021;          // "… Soll die bestehende Datei überschrieben werden?"
inline constexpr int kMsgTooManyCardFiles = 2024;       // "Es sind bereits 10 Dateien geöffnet worden! …"
inline constexpr int kMsgSettingsNotSaved = 2070;       // the settings file could not be written
inline constexpr int kMsgSaveAsFailed = 2072;           // "… nicht unter dem neuen Namen gespeichert …"
// Cards and their folders
inline constexpr int kMsgPackingMemos = 2030;           // "Die Memodateien werden gepackt. …"
inline constexpr int kMsgInvalidDate = 2036;            // "Das eingegebene Datum ist ungültig! …"
inline constexpr int kMsgFolderEntriesNotChanged = 2071;
inline constexpr int kMsgDeleteFileAsk = 2031;          // "Soll die Datei" … (the path) …
inline constexpr int kMsgDeleteFileAskEnd = 2032;       // … "wirklich von der Festplatte gelöscht werden?"
inline constexpr int kMsgFileNotDeleted = 2033;
// The search and the list
inline constexpr int kMsgNoMoreKeyword = 2022;          // "Kein (weiteres) Stichwort gefunden!"
inline constexpr int kMsgNoKeywordYet = 2026;           // "Es wurde noch kein Stichwort eingegeben!"
inline constexpr int kMsgSecondRankCaption = 2027;      // "Listensortierung 2.Rang"
// The sibling programs
inline constexpr int kMsgTagwerksMissing = 2016;
inline constexpr int kMsgEilbriefMissing = 2025;
inline constexpr int kMsgEtikettwerkMissing = 2052;
// The modem
inline constexpr int kMsgModemNotReady = 2028;
inline constexpr int kMsgPortNotOpened = 2029;
// Export and import
inline constexpr int kMsgExporting = 2034;              // "Die Exportdatei wird erzeugt..."
inline constexpr int kMsgNoFileNameToSave = 2035;
inline constexpr int kMsgNoFileNameForLabels = 2037;
inline constexpr int kMsgCannotImport = 2038;
inline constexpr int kMsgNoImportFieldLeft = 2039;
inline constexpr int kMsgAllTargetsConnected = 2040;
inline constexpr int kMsgNoTargetChosen = 2041;
inline constexpr int kMsgImporting = 2042;              // "Die Daten werden importiert..."
inline constexpr int kMsgNoImportFieldChosen = 2043;
inline constexpr int kMsgNoConnectionYet = 2044;
inline constexpr int kMsgPathMissing = 2046;            // "… Der Pfad existiert nicht!"
inline constexpr int kMsgInvalidFileName = 2047;
// Print formats
inline constexpr int kMsgFormatExists = 2048;
inline constexpr int kMsgOnlyPositiveNumbers = 2049;
inline constexpr int kMsgNoNameYet = 2050;
inline constexpr int kMsgNothingToPrint = 2051;

// The other ranges of the table.
inline constexpr int kFirstToolHint = 1001;     // + the tool-bar button's index
inline constexpr int kFirstDefaultLabel = 1100; // + the display field's number (1 … 18)

}  // namespace resources
