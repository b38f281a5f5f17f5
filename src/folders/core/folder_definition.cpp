/*
 * Moves a folder's four texts between the card file settings and a FolderDefinition, in stored
 * Windows-1252 or in UTF-8. Reading fetches the stored texts first and converts them afterwards.
 * Storing runs the other way round: UTF-8 is converted first, then the common store function cuts
 * and writes it.
 */
#include "folders/core/folder_definition.h"

#include "base/charset.h"

namespace folders {
namespace {

// Counts bytes, which are characters only in Windows-1252; UTF-8 text cut here could end inside a
// character.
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

std::string FolderDefinition::NameUtf8() const { return base::Cp1252ToUtf8(name); }

FolderDefinition DefinitionOfUtf8(const cardfile::CardFileSettings& s, int folder) {
  const FolderDefinition d = DefinitionOf(s, folder);
  return {base::Cp1252ToUtf8(d.name), base::Cp1252ToUtf8(d.commandLine), base::Cp1252ToUtf8(d.extension),
          base::Cp1252ToUtf8(d.directory)};
}

void StoreDefinitionUtf8(cardfile::CardFileSettings& s, int folder, const FolderDefinition& utf8) {
  // Conversion comes before the cut, so nine "ü" (18 bytes in UTF-8) become nine bytes and fit
  // kNameChars whole.
  StoreDefinition(s, folder,
                  {base::Utf8ToCp1252(utf8.name), base::Utf8ToCp1252(utf8.commandLine),
                   base::Utf8ToCp1252(utf8.extension), base::Utf8ToCp1252(utf8.directory)});
}

}  // namespace folders
