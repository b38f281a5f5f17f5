/*
 * Looks up which sibling programs are registered, asking for each key with "NIX" as the default,
 * so a missing key and a stored "NIX" give the same result.
 */
#include "shell/core/sibling_entries.h"

#include "platform/profile.h"
#include "platform/windirs.h"

namespace shell {

SiblingEntries ReadSiblingEntries(const std::string& iniPath) {
  auto present = [&](const char* key, std::string* value) {
    std::string v = platform::profile::GetString(iniPath, kSiblingSection, key, kSiblingMissing, 41);
    if (value) *value = v;
    return v != kSiblingMissing;
  };
  SiblingEntries e;
  e.tagwerks = present("TAGWERKS", nullptr);
  e.etikettwerk = present("Etikettwerk", nullptr);
  e.eilbrief = present("Eilbrief", nullptr);
  std::string vigilar;
  if (present("VIGILAR", &vigilar)) {
    // Adds the separator only where needed: "/opt/v" and "/opt/v/" both give "/opt/v/IMPORT.TXT".
    if (!vigilar.empty() && vigilar.back() != '/') vigilar += '/';
    e.importPath = vigilar + "IMPORT.TXT";
  }
  return e;
}

std::string SharedIniPath() { return platform::WindowsDirectoryFile(kSharedIniName); }

}  // namespace shell
