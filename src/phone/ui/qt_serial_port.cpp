/*
 * Carries the dialler's bytes over a QSerialPort and tells whether a port name has a device behind
 * it. A successful open comes first, then setLine, then write and read, which both answer -1 when
 * the port is closed or has reported a resource error. open and close clear that error, so a
 * reopened port starts afresh.
 */
#include "phone/ui/qt_serial_port.h"

#include <QSerialPortInfo>
#include <filesystem>

#include "phone/core/port_names.h"
#include "platform/profile.h"

namespace phone::ui {

bool QtSerialPort::open(const std::string& device, int queueSize) {
  port_.setPortName(QString::fromStdString(device));
  if (!port_.open(QIODevice::ReadWrite)) return false;
  port_.setReadBufferSize(queueSize);
  port_.clearError();
  port_.clear();
  return true;
}

bool QtSerialPort::setLine(int baud, int dataBits, int stopBits) {
  return port_.setBaudRate(baud) && port_.setDataBits(static_cast<QSerialPort::DataBits>(dataBits)) &&
         port_.setParity(QSerialPort::NoParity) &&
         port_.setStopBits(stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop) &&
         port_.setFlowControl(QSerialPort::NoFlowControl);
}

int QtSerialPort::write(std::string_view bytes) {
  if (!port_.isOpen() || port_.error() == QSerialPort::ResourceError) return -1;
  qint64 n = port_.write(bytes.data(), static_cast<qint64>(bytes.size()));
  if (n != static_cast<qint64>(bytes.size())) return -1;
  // Out now, in one piece, rather than when the event loop next runs.
  if (!port_.waitForBytesWritten(1000) && port_.bytesToWrite() > 0) return -1;
  return static_cast<int>(n);
}

int QtSerialPort::read(size_t max, std::string* bytes) {
  if (!port_.isOpen() || port_.error() == QSerialPort::ResourceError) return -1;
  QByteArray got = port_.read(static_cast<qint64>(max));
  if (port_.error() == QSerialPort::ResourceError) return -1;
  // Zero is a normal answer and means that nothing has arrived yet; on -1 the caller's string is
  // left as it was.
  bytes->assign(got.constData(), static_cast<size_t>(got.size()));
  return static_cast<int>(got.size());
}

void QtSerialPort::close() {
  if (port_.isOpen()) port_.close();
  port_.clearError();
}

bool ModemPortPresent(const std::string& port, const std::string& korvenIni) {
  const std::string device = PortDevice(port, korvenIni);
  if (device.empty()) return false;
  // A name with its own entry in [Ports] is judged by whether its device file exists, since such a
  // device need not be in the system's list. Other names must match a listed port.
  if (!platform::profile::GetString(korvenIni, kPortsSection, port, "", 256).empty()) {
    // With an error code exists does not throw; a path that cannot be examined counts as absent.
    std::error_code ec;
    return std::filesystem::exists(device, ec);
  }
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
    if (info.systemLocation().toStdString() == device) return true;
  return false;
}

}  // namespace phone::ui
