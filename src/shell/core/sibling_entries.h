// The sibling programs registered in SUNMEADW.INI, section "Programme": each key's value is
// the program's directory; "NIX" (the default when a key is missing) means not installed.
#pragma once

#include <string>

namespace shell {

constexpr char kSharedIniName[] = "SUNMEADW.INI";
constexpr char kSiblingSection[] = "Programme";
constexpr char kSiblingMissing[] = "NIX";

struct SiblingEntries {
  bool tagwerks = false;     // tool-bar button 16
  bool etikettwerk = false;  // tool-bar button 15
  bool eilbrief = false;     // tool-bar button 17
  // The reminder program's import file (its directory and "IMPORT.TXT"), empty when the
  // reminder program is not installed.
  std::string importPath;
};

// Reads the entries the main window needs at start (values up to 40 characters).
SiblingEntries ReadSiblingEntries(const std::string& iniPath);
// SUNMEADW.INI in the Windows directory.
std::string SharedIniPath();

}  // namespace shell
