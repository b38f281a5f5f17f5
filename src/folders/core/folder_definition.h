// The four folder definitions of a card file. They live in the card file's settings record
// (the .DCF file, see cardfile/core/settings.h: names at 407, command lines at 451, extensions
// at 695, directories at 779); this is their meaning and the limits the options dialog keeps.
#pragma once

#include <string>

#include "cardfile/core/settings.h"

namespace folders {

constexpr int kFolderCount = cardfile::kFolderCount;

// Characters each field takes in the options dialog (the stored buffers hold two more: the
// zero and one spare byte).
constexpr int kNameChars = 9;
constexpr int kCommandLineChars = 59;
constexpr int kExtensionChars = 19;
constexpr int kDirectoryChars = 29;

// Texts are Windows-1252, as stored.
struct FolderDefinition {
  std::string name;         // on the spine and as the folder window's caption
  std::string commandLine;  // the program that opens the folder's documents; "" = the desktop's
  std::string extension;    // the file pattern offered when a document is added
  std::string directory;    // where the file chooser starts; "" = the current directory

  std::string NameUtf8() const;  // the caption, for windows
};

FolderDefinition DefinitionOf(const cardfile::CardFileSettings& settings, int folder);  // folder 1..4
// Stores the definition, each text cut to the dialog's limit.
void StoreDefinition(cardfile::CardFileSettings& settings, int folder, const FolderDefinition& definition);
// The same with the texts in UTF-8, as the options dialog shows and takes them; the dialog's
// limits count Windows-1252 characters, one byte each.
FolderDefinition DefinitionOfUtf8(const cardfile::CardFileSettings& settings, int folder);
void StoreDefinitionUtf8(cardfile::CardFileSettings& settings, int folder, const FolderDefinition& utf8);

}  // namespace folders
