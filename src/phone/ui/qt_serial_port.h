// The dialler's serial port over QSerialPort.
#pragma once

#include <QSerialPort>

#include "phone/core/dialler.h"

namespace phone::ui {

class QtSerialPort : public SerialPort {
 public:
  bool open(const std::string& device, int queueSize) override;
  bool setLine(int baud, int dataBits, int stopBits) override;
  int write(std::string_view bytes) override;
  int read(size_t max, std::string* bytes) override;
  void close() override;

 private:
  QSerialPort port_;
};

// Whether a port name of the settings stands for a modem port on this computer: a device that
// [Ports] maps it to and that exists, or a serial port the system lists (the four legacy
// /dev/ttyS devices exist even where no port is built in).
bool ModemPortPresent(const std::string& port, const std::string& korvenIni);

}  // namespace phone::ui
