// Reads arbitrary bytes as a profile file, as KORVEN.INI (the export settings and the files
// they name), SUNMEADW.INI (the sibling programs) and INSTALL.INI (the installer's control
// file). Writing one key must leave every other section as it was and read back itself.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "exchange/core/export_format.h"
#include "install/core/install_ini.h"
#include "platform/profile.h"
#include "scratch_dir.h"
#include "shell/core/sibling_entries.h"

namespace profile = platform::profile;

namespace {

constexpr size_t kSectionsCompared = 8;

// The values of the first sections, key by key as the reader finds them.
std::map<std::string, std::string> SomeValues(const std::string& file, const std::string& skip) {
  std::map<std::string, std::string> values;
  const std::vector<std::string> sections = profile::GetSections(file);
  for (size_t i = 0; i < sections.size() && i < kSectionsCompared; ++i) {
    if (profile::SameName(sections[i], skip)) continue;
    for (const std::string& key : profile::GetKeys(file, sections[i]))
      values[sections[i] + "\n" + key] = profile::GetString(file, sections[i], key, "\x01", 4096);
  }
  return values;
}

void CheckInstallIni(const install::InstallIni& ini) {
  if (ini.diskCount <= 0 || ini.subdirCount < 0 || ini.subdirCount > install::kMaxSubdirectories) __builtin_trap();
  if (ini.subdirectories.size() != static_cast<size_t>(ini.subdirCount)) __builtin_trap();
  for (const auto& sub : ini.subdirectories)
    if (sub && (sub->empty() || sub->front() != '/' || !install::StaysInside(sub->substr(1)))) __builtin_trap();
  for (const auto* items : {&ini.copyItems, &ini.finishingItems})
    for (const install::InstallItem& item : *items) {
      if (item.kind != install::ItemKind::kSettingsEntry && !install::StaysInside(item.name)) __builtin_trap();
      if (item.directory < install::kSystemDirectoryNumber || item.directory > ini.subdirCount) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ScratchDir& dir = fuzz::Scratch();
  dir.Clear();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (const char* name : {"KORVEN.INI", "SUNMEADW.INI", "INSTALL.INI"}) dir.Write(name, bytes);

  // KORVEN.INI: the export settings, and the format and list files they name.
  const std::string korvenIni = dir.File("KORVEN.INI");
  exchange::ReadExportChoice(korvenIni);
  exchange::LoadExportFormat(korvenIni, dir.path());

  // SUNMEADW.INI.
  shell::ReadSiblingEntries(dir.File("SUNMEADW.INI"));

  // INSTALL.INI: what it names stays inside the target.
  install::InstallIni ini;
  if (install::ReadInstallIni(dir.path(), &ini).kind == install::IniProblem::kNone) CheckInstallIni(ini);

  // A written key reads back, and the other sections keep their values.
  const std::map<std::string, std::string> before = SomeValues(korvenIni, "Fuzz");
  if (!profile::WriteString(korvenIni, "Fuzz", "Schluessel", "Wert")) __builtin_trap();
  if (profile::GetString(korvenIni, "Fuzz", "Schluessel", "", 256) != "Wert") __builtin_trap();
  if (SomeValues(korvenIni, "Fuzz") != before) __builtin_trap();
  profile::DeleteKey(korvenIni, "Fuzz", "Schluessel");
  profile::DeleteSection(korvenIni, "Fuzz");
  return 0;
}
