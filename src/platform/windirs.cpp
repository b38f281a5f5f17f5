/*
 * Builds the shared directories' paths from environment variables, read anew at each call, with
 * per-user defaults below the home directory, or below /tmp when HOME is unset.
 */
#include "platform/windirs.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/os.h"

namespace platform {
namespace {

std::string FromEnv(const char* name) {
  const char* v = std::getenv(name);
  // A variable that is set but empty counts as unset, so the defaults apply.
  return (v && *v) ? std::string(v) : std::string();
}

std::string HomeDirectory() {
  std::string home = FromEnv("HOME");
  return home.empty() ? std::string("/tmp") : home;
}

// "/opt/x//" becomes "/opt/x", while "/" itself stays.
std::string Trimmed(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

}  // namespace

std::string WindowsDirectory() {
  std::string dir = FromEnv("KORVEN_WINDIR");
  if (!dir.empty()) return Trimmed(dir);
  std::string config = FromEnv("XDG_CONFIG_HOME");
  if (config.empty()) config = HomeDirectory() + "/.config";
  return Trimmed(config) + "/korven";
}

std::string SystemDirectory() {
  std::string dir = FromEnv("KORVEN_SYSDIR");
  if (!dir.empty()) return Trimmed(dir);
  return HomeDirectory() + "/.local/lib/korven";
}

std::string WindowsDirectoryFile(const std::string& name) {
  return base::os::ResolveCase(WindowsDirectory() + "/" + name);
}

bool MakeDirectories(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // This check decides, because create_directories also returns false for a directory that was
  // already there.
  return std::filesystem::is_directory(dir, ec);
}

}  // namespace platform
