/*
 * Carries out what happens to a document's file and converts between the table's Windows-1252 and
 * the UTF-8 of file system and screen. The functions keep no state of their own. A stored path
 * passes through FileSystemPath before it reaches a program or a system call, and StoredPath is
 * the way back for a newly chosen one. Programs are started through the folder host, while
 * questions and messages go through the prompt service.
 */
#include "folders/core/documents.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "cardfile/core/host.h"
#include "base/charset.h"
#include "platform/prompt_service.h"
#include "resources/message_texts.h"

namespace folders {

// inWord is kept apart from the text so that "" yields an empty word instead of vanishing. The
// line prog "a b" "" gives prog, a b and an empty word; "x""y" gives x"y. Quotes may also open
// inside a word, so a"b c"d becomes ab cd, and an unclosed quote runs to the end of the line.
std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (size_t i = 0; i < commandLine.size(); ++i) {
    char c = commandLine[i];
    if (c == '"') {
      inWord = true;
      if (quoted && i + 1 < commandLine.size() && commandLine[i + 1] == '"') {
        word += '"';
        ++i;
      } else {
        quoted = !quoted;
      }
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

void OpenDocument(FolderHost& host, const FolderDefinition& definition, const DocumentItem* item) {
  std::vector<std::string> words = SplitCommandLine(base::Cp1252ToUtf8(definition.commandLine));
  if (words.empty() && !item) return;
  host.SetWaitCursor(true);
  if (words.empty()) {
    const std::string path = FileSystemPath(*item);
    if (!host.OpenWithDesktop(path)) {
      // The wait cursor must go before the message, or it would remain while the user reads it.
      host.SetWaitCursor(false);
      platform::Prompts().inform("Für diese Art Dokument ist auf dem Desktop kein Programm eingerichtet:\r" + path +
                                     "\rTragen Sie in den Ordneroptionen ein Programm ein.",
                                 "KORVEN", platform::BoxIcon::kInformation);
      return;
    }
  } else {
    // The program name is copied before the erase, which would invalidate a reference to it. With
    // "edit -r" and /d/a b.txt the arguments are -r and /d/a b.txt, the path coming last.
    std::string program = words.front();
    words.erase(words.begin());
    if (item) words.push_back(FileSystemPath(*item));
    host.StartProgram(program, words);
  }
  host.SetWaitCursor(false);
}

// "*.doc; *.txt" gives "Dokumente (*.doc *.txt)" followed by "Alle Dateien (*)"; "*.doc;*" gives
// only the latter, as does an empty pattern.
std::vector<std::string> DocumentFilters(const std::string& pattern) {
  std::vector<std::string> words;
  std::string word;
  bool everything = false;
  // The loop runs one step past the end, which acts as a separator and brings in the last pattern.
  for (size_t i = 0; i <= pattern.size(); ++i) {
    if (i < pattern.size() && pattern[i] != ';' && pattern[i] != ' ') {
      word += pattern[i];
      continue;
    }
    // Separators in a row, such as "; ", leave no empty pattern behind.
    if (word.empty()) continue;
    if (word == "*.*" || word == "*") everything = true;
    words.push_back(word);
    word.clear();
  }
  std::vector<std::string> filters;
  if (!everything && !words.empty()) {
    std::string joined;
    for (const std::string& w : words) joined += (joined.empty() ? "" : " ") + w;
    filters.push_back("Dokumente (" + joined + ")");
  }
  filters.push_back("Alle Dateien (*)");
  return filters;
}

bool DeleteDocumentFile(FolderTable& table, const DocumentItem& item) {
  const std::string path = FileSystemPath(item);
  std::string question = cardfile::Text(resources::kMsgDeleteFileAsk) + path + cardfile::Text(resources::kMsgDeleteFileAskEnd);
  // Button 1 is "Löschen"; any other answer leaves both entry and file alone.
  if (platform::Prompts().ask(question, "Löschen", "Abbrechen", "") != 1) return false;
  table.RemoveDocument(item.record);
  bool erased = false;
  // On POSIX systems unlink asks for rights on the directory, not on the file. Opening it first
  // keeps a file the user may not read from being deleted.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    erased = ::unlink(path.c_str()) == 0;
  }
  if (!erased) platform::Prompts().inform(cardfile::Text(resources::kMsgFileNotDeleted), "KORVEN", platform::BoxIcon::kInformation);
  return true;
}

// A time of 09:05:03 on 5 March 2024 reads "9:5:3" and "5.3.2024", in local time. The additions
// are needed because tm_mon counts from 0 and tm_year from 1900.
FileFacts LookUpFile(const std::string& path) {
  FileFacts facts;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    facts.size = facts.date = facts.time = "---";
    return facts;
  }
  facts.found = true;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(st.st_size));
  facts.size = buf;
  std::tm local{};
  time_t mtime = st.st_mtime;
  localtime_r(&mtime, &local);
  std::snprintf(buf, sizeof buf, "%d.%d.%d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
  facts.date = buf;
  std::snprintf(buf, sizeof buf, "%d:%d:%d", local.tm_hour, local.tm_min, local.tm_sec);
  facts.time = buf;
  return facts;
}

std::string FileSystemPath(const DocumentItem& item) { return base::Cp1252ToUtf8(item.Path()); }

// Converting there and back exposes a character that Windows-1252 cannot hold, since the result
// then differs from the original path.
std::optional<std::string> StoredPath(const std::string& fileSystemPath) {
  std::string stored = base::Utf8ToCp1252(fileSystemPath);
  if (base::Cp1252ToUtf8(stored) != fileSystemPath) return std::nullopt;
  return stored;
}

// Both "\r\n" and a lone "\r" become one "\n". Just one line end is dropped from the end, so
// "a\r\n\r\n" shows as "a" with an empty line after it.
std::string EditTextFromMemo(const std::string& memo) {
  std::string text;
  for (size_t i = 0; i < memo.size(); ++i) {
    if (memo[i] == '\r') {
      text += '\n';
      if (i + 1 < memo.size() && memo[i + 1] == '\n') ++i;
    } else {
      text += memo[i];
    }
  }
  // Every stored line ends in a line end, the last one too; the page shows it without.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return base::Cp1252ToUtf8(text);
}

// Any "\r" already in the text is dropped, so that a "\r\n" coming in does not turn into "\r\r\n".
std::string MemoFromEditText(const std::string& text) {
  std::string stored = base::Utf8ToCp1252(text);
  std::string memo;
  for (char c : stored) {
    if (c == '\n')
      memo += "\r\n";
    else if (c != '\r')
      memo += c;
  }
  return memo;
}

// Counts the bytes of the stored form: "ä\nö" makes 4, one for each letter and two for the line
// break.
size_t StoredMemoLength(const std::string& editText) { return MemoFromEditText(editText).size(); }

}  // namespace folders
