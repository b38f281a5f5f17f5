// The help contexts: every help button and help menu item opens the help window at one of these
// numbers, and the help file has an anchor <a name="N"> for each. Numbers come from the
// program's older help file, so anchors stay stable for links from outside.
#pragma once

namespace resources {

inline constexpr int kHelpIndex = 100;            // Hilfe › Index, the help window's "Inhalt"
inline constexpr int kHelpKeys = 101;             // Hilfe › Tastenkombinationen
inline constexpr int kHelpFormatDesigner = 104;   // the print format designer
inline constexpr int kHelpNewFormat = 106;        // "Neues Format"
inline constexpr int kHelpExport = 108;           // "EXPORT"
inline constexpr int kHelpSearch = 109;           // "Suche"
inline constexpr int kHelpFolderOptions = 111;    // "Ordneroptionen"
inline constexpr int kHelpTelephone = 114;        // "Telefon"
inline constexpr int kHelpFunctions = 121;        // Hilfe › Funktionen
inline constexpr int kHelpGroupNames = 123;       // "Gruppennamen"
inline constexpr int kHelpFieldLabels = 125;      // "Feldnamen"
inline constexpr int kHelpCommands = 127;         // Hilfe › Menü - Befehle
inline constexpr int kHelpImport = 129;           // "Import"
inline constexpr int kHelpFieldList = 139;        // "Format Feldliste"
inline constexpr int kHelpDuplicates = 150;       // "Dubletten"
inline constexpr int kHelpMerge = 151;            // "Karten zusammenführen"
inline constexpr int kHelpBirthdays = 190;        // "Geburtstage"
inline constexpr int kHelpLabels = 160;           // "Etiketten"
inline constexpr int kHelpEnvelopes = 161;        // "Umschläge"
inline constexpr int kHelpLetters = 162;          // "Briefe"
inline constexpr int kHelpSync = 191;             // "Synchronisieren"

// Every context the program opens; a test checks the help file against it.
inline constexpr int kHelpContexts[] = {
    kHelpIndex,  kHelpKeys,      kHelpFormatDesigner, kHelpNewFormat,    kHelpExport,   kHelpSearch,
    kHelpFolderOptions, kHelpTelephone, kHelpFunctions, kHelpGroupNames, kHelpFieldLabels, kHelpCommands,
    kHelpImport, kHelpFieldList, kHelpDuplicates, kHelpMerge, kHelpBirthdays,
    kHelpLabels, kHelpEnvelopes, kHelpLetters, kHelpSync,
};

}  // namespace resources
