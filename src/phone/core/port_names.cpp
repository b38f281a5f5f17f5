/*
 * Turns a port name into a device path: an entry in the ini file wins, and the built-in table
 * answers only when that is absent or empty.
 */
#include "phone/core/port_names.h"

#include "platform/profile.h"
#include "platform/windirs.h"

namespace phone {

const std::vector<std::string>& PortNames() {
  static const std::vector<std::string> names = {"COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2"};
  return names;
}

std::string PortDevice(const std::string& name, const std::string& korvenIni) {
  if (name.empty()) return {};
  std::string mapped = platform::profile::GetString(korvenIni, kPortsSection, name, "", 4096);
  if (!mapped.empty()) return mapped;
  // Parallel to PortNames(): a name's index there picks the device here, so order and length must
  // match.
  static const char* const devices[] = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3", "/dev/lp0", "/dev/lp1"};
  for (size_t i = 0; i < PortNames().size(); ++i)
    if (platform::profile::SameName(name, PortNames()[i])) return devices[i];
  return {};
}

std::string KorvenIniPath() { return platform::WindowsDirectoryFile("KORVEN.INI"); }

}  // namespace phone
