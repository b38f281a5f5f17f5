// What the folder window does with a document beyond its table entry: opening it with the
// folder's program, the chooser's filters for a new one, deleting its file, the facts the info page shows, and the memo text
// between the memo file and the memo page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "folders/core/folder_definition.h"
#include "folders/core/folder_host.h"
#include "folders/core/folder_table.h"

namespace folders {

// A command line cut into its words: blanks separate them, double quotes hold blanks inside a
// word, and a doubled quote inside quotes stands for a quote.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// Starts the folder's program (command line Windows-1252) with the document's path handed over
// as one argument of its own, never through a shell, so a path with blanks, quotes or ";"
// opens that file and runs nothing else. Without a command line the desktop's program for the
// file opens it; without a document the bare command line starts. Nothing is reported.
void OpenDocument(FolderHost& host, const FolderDefinition& definition, const DocumentItem* item);

// The file chooser's filters for a folder's pattern (UTF-8): "*.*" and "*" mean every file (a
// name without a dot too); several patterns may stand apart by ";" or blanks.
std::vector<std::string> DocumentFilters(const std::string& pattern);

// Asks ("Soll die Datei … wirklich von der Festplatte gelöscht werden?", Löschen / Abbrechen),
// then takes the entry out of the table and deletes the file; a file that cannot be opened for
// reading or erased gives message 2033, the entry stays removed. True when the entry was
// removed.
bool DeleteDocumentFile(FolderTable& table, const DocumentItem& item);

// The info page's facts about a document file (texts as the page writes them).
struct FileFacts {
  bool found = false;
  std::string size;  // "%ld"
  std::string date;  // day.month.year without leading zeros
  std::string time;  // hours:minutes:seconds without leading zeros
};
FileFacts LookUpFile(const std::string& path);  // path as the file system takes it (UTF-8)

// Paths between the table (Windows-1252) and the file system (UTF-8).
std::string FileSystemPath(const DocumentItem& item);
// The stored form of a chosen path; nullopt when a character has no Windows-1252 form.
std::optional<std::string> StoredPath(const std::string& fileSystemPath);

// The memo page: the stored note ("\r\n" line ends, Windows-1252) as the edit shows it
// (UTF-8, "\n"), and back.
std::string EditTextFromMemo(const std::string& memo);
std::string MemoFromEditText(const std::string& text);
// The memo page takes 499 characters as stored (a line break counts two), so that a note
// always reads back whole within the 512 bytes a read returns.
constexpr size_t kMemoPageChars = 499;
size_t StoredMemoLength(const std::string& editText);

}  // namespace folders
