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

}  // namespace phone::ui
