// Where the shared settings files live: the "Windows directory" and the "system directory" of
// the settings files that sibling programs and the installer share.
//
// KORVEN_WINDIR and KORVEN_SYSDIR name them when set; otherwise they are a per-user config
// directory ($XDG_CONFIG_HOME/korven, else ~/.config/korven) and a per-user library directory
// (~/.local/lib/korven).
#pragma once

#include <string>

namespace platform {

std::string WindowsDirectory();
std::string SystemDirectory();

// A file in the Windows directory, found without regard to letter case when it exists.
std::string WindowsDirectoryFile(const std::string& name);

// Creates the directory and its parents; true when it exists afterwards.
bool MakeDirectories(const std::string& dir);

}  // namespace platform
