// Which device a port name of the modem settings stands for. COM1 … COM4 are the serial
// ports /dev/ttyS0 … /dev/ttyS3, LPT1 and LPT2 the printer ports /dev/lp0 and /dev/lp1; the
// section [Ports] of KORVEN.INI may map any name to another device ("COM1=/dev/ttyUSB0").
#pragma once

#include <string>
#include <vector>

namespace phone {

constexpr char kPortsSection[] = "Ports";

// The six names the modem dialog offers, in its order.
const std::vector<std::string>& PortNames();
// The device path for name (compared without regard to case), or "" for a name that is
// neither one of the six nor mapped in [Ports].
std::string PortDevice(const std::string& name, const std::string& korvenIni);
// KORVEN.INI in the Windows directory.
std::string KorvenIniPath();

}  // namespace phone
