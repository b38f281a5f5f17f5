/*
 * Checks how filed documents are opened, deleted and looked up, and how a folder's definition is
 * stored and turned into file filters. Opening runs against a scripted host that records the
 * programs started and the paths given to the desktop, while a scripted prompt service supplies
 * answers and keeps what was shown. Answers must be queued before the call that asks. Tests that
 * need stored entries or settings use the FolderTest fixture, with a card file in a temporary
 * directory. Stored text is Windows-1252, whereas the host, the prompts and the options dialog
 * work with UTF-8, so many expectations cross that border.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <filesystem>

#include "cardfile/core/settings.h"
#include "base/charset.h"
#include "folder_fixture.h"
#include "folders/core/documents.h"
#include "folders/core/folder_definition.h"
#include "platform/prompt_service.h"

namespace {

using folders::DocumentItem;
using folders::FolderDefinition;

// Runs of blanks separate words and yield no empty ones, but a quoted "" does count as an empty
// word. Inside quotes a doubled quote stands for one quote character. A semicolon has no meaning
// of its own, since no shell is involved.
TEST(CommandLine, SplitsAtBlanksAndKeepsQuotedWords) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"libreoffice --writer", {"libreoffice", "--writer"}},
      {"  gedit   -s  ", {"gedit", "-s"}},
      {"\"/opt/Mein Programm/run\" -x", {"/opt/Mein Programm/run", "-x"}},
      {"prog \"a \"\"b\"\" c\"", {"prog", "a \"b\" c"}},
      {"prog \"\"", {"prog", ""}},
      {"prog a;b", {"prog", "a;b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(folders::SplitCommandLine(c.line), c.words) << c.line;
}

TEST(OpenDocument, HandsThePathOverAsOneArgument) {
  // The path holds quotes, a semicolon and blanks, which would fall apart if it were pasted into a
  // command line and split again. It goes in as Windows-1252 and must come out as UTF-8.
  DocumentItem item = folders::ItemFromPath(base::Utf8ToCp1252("/home/anna/Briefe \"alt\"; rm -rf ~/Grüße.odt"), 0, 1);
  struct Case {
    const char* commandLine;
    const DocumentItem* item;
    std::string program;
    std::vector<std::string> arguments;
    std::string desktop;
  } cases[] = {
      {"soffice --writer", &item, "soffice", {"--writer", "/home/anna/Briefe \"alt\"; rm -rf ~/Grüße.odt"}, ""},
      {"soffice", nullptr, "soffice", {}, ""},
      {"", &item, "", {}, "/home/anna/Briefe \"alt\"; rm -rf ~/Grüße.odt"},
      {"", nullptr, "", {}, ""},
  };
  for (const Case& c : cases) {
    // A fresh host for each case keeps the recordings apart, so the count of started programs
    // belongs to this case alone.
    ScriptedFolderHost host;
    FolderDefinition def{"Briefe", c.commandLine, "*.*", ""};
    // With a command line the program is started, with or without a document. With an empty one
    // the document goes to the desktop, and with neither nothing happens.
    folders::OpenDocument(host, def, c.item);
    if (c.program.empty()) {
      EXPECT_TRUE(host.started.empty()) << c.commandLine;
    } else {
      ASSERT_EQ(host.started.size(), 1u) << c.commandLine;
      EXPECT_EQ(host.started[0].program, c.program);
      EXPECT_EQ(host.started[0].arguments, c.arguments);
    }
    EXPECT_EQ(host.desktopOpened, c.desktop.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.desktop})
        << c.commandLine;
    // The host's wait depth must be back at zero on every route, including the one that opens
    // nothing.
    EXPECT_EQ(host.waitDepth, 0);
  }
}

// A document of a kind the desktop has no program for is not passed over in silence.
TEST(OpenDocument, SaysSoWhenTheDesktopHasNoProgramForIt) {
  platform::ScriptedPromptService prompts;
  // Installs the scripted service for the rest of the test. Declared after prompts, it is
  // destroyed first and so never outlives the object it refers to.
  platform::PromptServiceScope scope(prompts);
  DocumentItem item = folders::ItemFromPath("/home/anna/plan.xyz", 0, 1);
  FolderDefinition def{"Pl\xE4ne", "", "*.*", ""};
  ScriptedFolderHost host;
  host.desktopHasProgram = false;
  folders::OpenDocument(host, def, &item);
  EXPECT_EQ(host.desktopOpened, std::vector<std::string>{"/home/anna/plan.xyz"});
  EXPECT_EQ(prompts.textsOf(platform::ScriptedPromptService::Kind::kMessageBox),
            std::vector<std::string>{"Für diese Art Dokument ist auf dem Desktop kein Programm eingerichtet:\r"
                                     "/home/anna/plan.xyz\rTragen Sie in den Ordneroptionen ein Programm ein."});
  EXPECT_EQ(host.waitDepth, 0);
  host.desktopHasProgram = true;
  // Drops the message from the first call, which would otherwise still be listed when the
  // successful call is checked for silence.
  prompts.forget();
  folders::OpenDocument(host, def, &item);
  EXPECT_TRUE(prompts.asked().empty());
}

// The options dialog's UTF-8 texts are stored as Windows-1252 and cut by characters.
TEST(FolderDefinitionTexts, Utf8IsStoredAsWindows1252) {
  cardfile::CardFileSettings s = cardfile::MakeDefaultSettings(640);
  // "Pläne für" is nine characters but eleven bytes in UTF-8, so a cut made on bytes before the
  // conversion would lose the end of "für".
  folders::StoreDefinitionUtf8(s, 3, {"Pläne für 2027", "", "*.odt", "/home/jörg"});
  EXPECT_EQ(s.FolderName(3), "Pl\xE4ne f\xFCr");  // nine characters
  EXPECT_EQ(s.FolderDirectory(3), "/home/j\xF6rg");
  const FolderDefinition shown = folders::DefinitionOfUtf8(s, 3);
  EXPECT_EQ(shown.name, "Pläne für");
  EXPECT_EQ(shown.extension, "*.odt");
  EXPECT_EQ(folders::DefinitionOf(s, 3).NameUtf8(), "Pläne für");
}

// An empty pattern, one of separators only, or a list that contains "*" comes down to the single
// entry for all files. Otherwise the pieces are trimmed, joined with blanks and put before that
// entry.
TEST(DocumentFilters, PatternsOfTheFolderDefinition) {
  struct Case {
    const char* pattern;
    std::vector<std::string> filters;
  } cases[] = {
      {"*.*", {"Alle Dateien (*)"}},
      {"", {"Alle Dateien (*)"}},
      {" ; ", {"Alle Dateien (*)"}},
      {"*.odt", {"Dokumente (*.odt)", "Alle Dateien (*)"}},
      {"*.odt;*.doc", {"Dokumente (*.odt *.doc)", "Alle Dateien (*)"}},
      {"*.odt ; *.doc ", {"Dokumente (*.odt *.doc)", "Alle Dateien (*)"}},
      {"*.odt;*", {"Alle Dateien (*)"}},
  };
  for (const Case& c : cases) EXPECT_EQ(folders::DocumentFilters(c.pattern), c.filters) << c.pattern;
}

TEST_F(FolderTest, DeletingADocumentFileAsksThenRemovesEntryAndFile) {
  std::string file = MakeFile("Angebot 2026.odt");
  int32_t record = table_->AddDocument(1, 1, file);
  DocumentItem item = table_->ListDocuments(1, 1, false, false).front();

  // Anything but "Löschen" changes nothing.
  prompts_.queue(2);
  EXPECT_FALSE(folders::DeleteDocumentFile(*table_, item));
  auto asked = AskedOf(Kind::kAsk);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "Soll die Datei\r" + file + "\rwirklich von der Festplatte gelöscht werden?");
  EXPECT_EQ(asked[0].buttons, (std::vector<std::string>{"Löschen", "Abbrechen", ""}));
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_FALSE(Entry(record).deleted);

  // The same item is used again, which works because the refused attempt left both the file and
  // the entry as they were.
  prompts_.queue(1);
  EXPECT_TRUE(folders::DeleteDocumentFile(*table_, item));
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(Entry(record).deleted);
  EXPECT_TRUE(Informed().empty());
}

TEST_F(FolderTest, AFileThatCannotBeDeletedIsSaidAndTheEntryStaysRemoved) {
  struct Case {
    const char* what;
    std::string path;
  } cases[] = {
      {"missing", dir_.file("weg.txt")},
      {"a directory", dir_.file("Ordner")},
  };
  // The directory is empty, and std::filesystem::remove would delete such a directory without
  // complaint. This case therefore requires that only a real file is removed.
  std::filesystem::create_directory(dir_.file("Ordner"));
  for (const Case& c : cases) {
    int32_t record = table_->AddDocument(2, 1, c.path);
    DocumentItem item = folders::ItemFromPath(c.path, 0, record);
    // The second round files into the record that the first one freed, so the entry has to be
    // checked before the loop goes on.
    platform::ScriptedPromptService prompts;  // each case on its own
    platform::PromptServiceScope scope(prompts);
    prompts.queue(1);
    // The result is true although the file could not be deleted: it reports that the entry was
    // taken out.
    EXPECT_TRUE(folders::DeleteDocumentFile(*table_, item)) << c.what;
    EXPECT_EQ(prompts.textsOf(Kind::kMessageBox), std::vector<std::string>{"Die Datei konnt nicht gelöscht werden!"})
        << c.what;
    EXPECT_EQ(prompts.asked().back().caption, "KORVEN") << c.what;
    EXPECT_EQ(prompts.asked().back().icon, platform::BoxIcon::kInformation) << c.what;
    EXPECT_TRUE(Entry(record).deleted) << c.what;
  }
}

TEST_F(FolderTest, FileFactsOfAFoundAndAMissingFile) {
  std::string file = MakeFile("rechnung.pdf", std::string(1234, 'x'));
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 2;  // March
  t.tm_mday = 5;
  t.tm_hour = 9;
  t.tm_min = 7;
  t.tm_sec = 3;
  // A negative value lets mktime work out whether summer time applies. A fixed 0 or 1 could shift
  // the hour expected below.
  t.tm_isdst = -1;
  struct utimbuf times {mktime(&t), mktime(&t)};
  ASSERT_EQ(utime(file.c_str(), &times), 0);
  folders::FileFacts found = folders::LookUpFile(file);
  EXPECT_TRUE(found.found);
  EXPECT_EQ(found.size, "1234");
  EXPECT_EQ(found.date, "5.3.2026");
  // Date and time are written without leading zeros, so 09:07:03 becomes "9:7:3".
  EXPECT_EQ(found.time, "9:7:3");
  folders::FileFacts missing = folders::LookUpFile(dir_.file("nicht-da.pdf"));
  EXPECT_FALSE(missing.found);
  EXPECT_EQ(missing.size, "---");
  EXPECT_EQ(missing.date, "---");
  EXPECT_EQ(missing.time, "---");
}

TEST(StoredPath, OnlyWindows1252CharactersCanBeStored) {
  EXPECT_EQ(folders::StoredPath("/home/jörg/Grüße.txt"), base::Utf8ToCp1252("/home/jörg/Grüße.txt"));
  // Characters that Windows-1252 lacks give nullopt, not a path with substitutes that would name
  // another file.
  EXPECT_EQ(folders::StoredPath("/home/li/文件.txt"), std::nullopt);
}

TEST_F(FolderTest, FolderOptionsGoIntoTheSettingsFile) {
  cardfile::CardFileSettings& s = cardFile_->Settings();
  EXPECT_EQ(folders::DefinitionOf(s, 3).name, "Ordner 3");
  EXPECT_EQ(folders::DefinitionOf(s, 3).extension, "*.*");
  folders::StoreDefinition(s, 2, {"Rechnungen-lang", "okular --unique", "*.pdf", "/home/anna/Rechnungen"});
  folders::StoreDefinition(s, 4, {"Briefe", std::string(70, 'c'), std::string(30, 'e'), std::string(40, 'd')});
  ASSERT_TRUE(cardFile_->CanClose());
  // Read after CanClose, so the checks below look at the bytes on disk and not at the settings in
  // memory.
  std::string dcf = ReadFileBytes(dir_.file("kartei.dcf"));
  ASSERT_EQ(dcf.size(), 2 + cardfile::kSettingsRecordSize);
  // Offsets count from the start of the settings record, which follows two leading bytes. The
  // value ends at the first NUL; without one, the whole width is returned.
  auto field = [&](size_t offset, size_t width) {
    std::string f = dcf.substr(2 + offset, width);
    return f.substr(0, f.find('\0'));
  };
  // Folder n stands at the base plus (n - 1) times the width, so folder 2's name is at 407 + 11 =
  // 418. Each text is cut to two less than its width: 11 keeps 9, 61 keeps 59, 21 keeps 19 and 31
  // keeps 29.
  EXPECT_EQ(field(407 + 11, 11), "Rechnunge");  // 9 characters
  EXPECT_EQ(field(451 + 61, 61), "okular --unique");
  EXPECT_EQ(field(695 + 21, 21), "*.pdf");
  EXPECT_EQ(field(779 + 31, 31), "/home/anna/Rechnungen");
  EXPECT_EQ(field(407 + 33, 11), "Briefe");
  EXPECT_EQ(field(451 + 3 * 61, 61), std::string(59, 'c'));
  EXPECT_EQ(field(695 + 3 * 21, 21), std::string(19, 'e'));
  EXPECT_EQ(field(779 + 3 * 31, 31), std::string(29, 'd'));
  // Folder 1 was not stored to, so its default name shows that the writes stayed within their own
  // slots.
  EXPECT_EQ(field(407, 11), "Ordner 1");
  cardfile::CardFileSettings back;
  ASSERT_TRUE(cardfile::ReadSettings(dir_.file("kartei.dcf"), 640, back));
  EXPECT_EQ(folders::DefinitionOf(back, 2).commandLine, "okular --unique");
}

}  // namespace
