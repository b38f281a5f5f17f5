#include "install/core/install_ini.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string_view>

#include "base/charset.h"
#include "base/os.h"
#include "platform/profile.h"
#include "base/text_util.h"

namespace install {
namespace {

namespace profile = platform::profile;

constexpr size_t kTextSize = 101;      // NAME, GRUPPE: up to 100 characters
constexpr size_t kPathSize = 4096;     // paths are not cut
const char kMissing[] = "\x01missing";  // no INSTALL.INI value can hold this

bool IsUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 4;
    if (extra == 4 || i + extra >= s.size() + (extra == 0 ? 1 : 0)) return false;
    for (size_t k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += extra + 1;
  }
  return true;
}

std::string AsUtf8(const std::string& s) { return IsUtf8(s) ? s : base::Cp1252ToUtf8(s); }

std::string Slashes(std::string s) {
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

// The value, or nullopt when the key is missing.
std::optional<std::string> Value(const std::string& file, const char* section, const char* key, size_t size) {
  std::string v = profile::GetString(file, section, key, kMissing, size);
  if (v == kMissing) return std::nullopt;
  return AsUtf8(v);
}

// n for a section named "DISKn" as the installer writes it (no leading zeros), else 0.
int DiskNumber(const std::string& section) {
  std::string_view name = section;
  while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
  if (name.size() < 5 || name.size() > 14 || !profile::SameName(name.substr(0, 4), "DISK")) return 0;
  long long n = 0;
  for (char c : name.substr(4)) {
    if (c == ' ' || c == '\t') break;
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > 2147483647 || !profile::SameName(section, "DISK" + std::to_string(n))) return 0;
  return static_cast<int>(n);
}

struct ListSection {
  const char* section;
  ItemKind kind;
};

}  // namespace

bool StaysInside(const std::string& name) {
  std::string n = Slashes(name);
  if (n.empty() || n.front() == '/' || n.front() == '~') return false;
  size_t pos = 0;
  while (pos <= n.size()) {
    size_t next = n.find('/', pos);
    if (next == std::string::npos) next = n.size();
    if (n.compare(pos, next - pos, "..") == 0) return false;
    pos = next + 1;
  }
  return true;
}

IniProblem ReadInstallIni(const std::string& sourceDir, InstallIni* ini) {
  *ini = InstallIni();
  const std::string file = base::os::ResolveCase(sourceDir + "/INSTALL.INI");
  IniProblem faulty{IniProblem::kMissingOrFaulty, ""};

  auto bitmap = Value(file, "INFO", "BITMAP", kPathSize);
  auto name = Value(file, "INFO", "NAME", kTextSize * 4);
  auto mainDir = Value(file, "HAUPTVERZEICHNIS", "0", kPathSize);
  auto group = Value(file, "INFO", "GRUPPE", kTextSize * 4);
  if (!bitmap || !name || !mainDir || !group) return faulty;
  ini->bitmap = *bitmap;
  ini->name = base::Utf8Prefix(*name, kTextSize - 1);
  ini->mainDirectory = Slashes(*mainDir);
  // "~/Korven" proposes a directory in the user's home.
  const char* home = std::getenv("HOME");
  if (home && *home && (ini->mainDirectory == "~" || ini->mainDirectory.rfind("~/", 0) == 0))
    ini->mainDirectory = home + ini->mainDirectory.substr(1);
  ini->group = base::Utf8Prefix(*group, kTextSize - 1);
  ini->diskCount = profile::GetInt(file, "INFO", "DISK", 0);
  ini->subdirCount = profile::GetInt(file, "INFO", "UVERZEICHNISSE", -1);
  if (ini->diskCount <= 0 || ini->subdirCount < 0 || ini->subdirCount > kMaxSubdirectories) return faulty;

  for (int i = 1; i <= ini->subdirCount; ++i) {
    auto sub = Value(file, "VERZEICHNISSE", std::to_string(i).c_str(), kPathSize);
    if (sub) {
      std::string s = Slashes(*sub);
      // "appended directly to the target": a value without its leading separator still names
      // a directory below the target, not a sibling with a longer name.
      std::string rest = s;
      while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
      if (!StaysInside(rest)) return {IniProblem::kLeavesTarget, "VERZEICHNISSE/" + std::to_string(i)};
      s = "/" + rest;
      sub = s;
    }
    ini->subdirectories.push_back(sub);
  }

  auto readList = [&](const std::string& section, ItemKind kind, int disk,
                      std::vector<InstallItem>* out) -> IniProblem {
    // One reading of the file per list, however many entries it has.
    for (const auto& [key, value] : profile::GetEntries(file, section)) {
      InstallItem item;
      item.kind = kind;
      item.name = Slashes(AsUtf8(key));
      item.disk = disk;
      item.directory = profile::ToInt(value, 0);
      std::string entry = section + "/" + item.name;
      // A settings entry is a key of SUNMEADW.INI, not a path.
      if (kind != ItemKind::kSettingsEntry && !StaysInside(item.name)) return {IniProblem::kLeavesTarget, entry};
      if (item.directory < kSystemDirectoryNumber || item.directory > ini->subdirCount)
        return {IniProblem::kNoSuchDirectory, entry};
      out->push_back(item);
    }
    return {};
  };

  // Only the disks the file has a section for: DISK may hold any number, and one reading of the
  // whole file per number up to it would never end.
  std::set<int> disks;
  for (const std::string& section : profile::GetSections(file)) {
    int disk = DiskNumber(section);
    if (disk >= 1 && disk <= ini->diskCount) disks.insert(disk);
  }
  for (int disk : disks) {
    IniProblem p = readList("DISK" + std::to_string(disk), ItemKind::kCopy, disk, &ini->copyItems);
    if (p.kind != IniProblem::kNone) return p;
  }
  const ListSection finishing[] = {{"EINBINDEN", ItemKind::kProgramItem},
                                   {"LOESCHEN", ItemKind::kDelete},
                                   {"AUSFUEHREN", ItemKind::kRun},
                                   {"INIEINTRAEGE", ItemKind::kSettingsEntry},
                                   {"Autostart", ItemKind::kAutostart}};
  for (const ListSection& s : finishing) {
    IniProblem p = readList(s.section, s.kind, 0, &ini->finishingItems);
    if (p.kind != IniProblem::kNone) return p;
  }
  return {};
}

std::string IniProblemText(const IniProblem& problem) {
  switch (problem.kind) {
    case IniProblem::kNone:
      return std::string();
    case IniProblem::kMissingOrFaulty:
      return "Die Datei \"INSTALL.INI\" wurde nicht gefunden oder ist fehlerhaft. Die Installation wird "
             "abgebrochen!";
    case IniProblem::kLeavesTarget:
      return "Der Eintrag \"" + problem.entry +
             "\" in INSTALL.INI führt aus seinem Verzeichnis heraus.\rDie Installation wird abgebrochen!";
    case IniProblem::kNoSuchDirectory:
      return "Der Eintrag \"" + problem.entry +
             "\" in INSTALL.INI nennt ein Verzeichnis, das es nicht gibt.\rDie Installation wird abgebrochen!";
  }
  return std::string();
}

}  // namespace install
