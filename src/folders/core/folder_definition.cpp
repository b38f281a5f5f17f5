/*
 * Copies one folder's four texts between the card file's settings and a FolderDefinition; only
 * storing cuts them to the dialog's limits.
 */
#include "folders/core/folder_definition.h"

namespace folders {
namespace {

// One byte is one character in Windows-1252, so cutting by bytes never splits a character.
std::string Cut(const std::string& text, int chars) {
  return text.size() > static_cast<size_t>(chars) ? text.substr(0, chars) : text;
}

}  // namespace

FolderDefinition DefinitionOf(const cardfile::CardFileSettings& s, int folder) {
  return {s.FolderName(folder), s.FolderCommandLine(folder), s.FolderExtension(folder), s.FolderDirectory(folder)};
}

void StoreDefinition(cardfile::CardFileSettings& s, int folder, const FolderDefinition& d) {
  s.SetFolderName(folder, Cut(d.name, kNameChars));
  s.SetFolderCommandLine(folder, Cut(d.commandLine, kCommandLineChars));
  s.SetFolderExtension(folder, Cut(d.extension, kExtensionChars));
  s.SetFolderDirectory(folder, Cut(d.directory, kDirectoryChars));
}

}  // namespace folders
