// The dialler: owns the serial port while the telephone dialog is open, speaks Hayes commands
// to the modem and reads its answers on the dialog's timer.
//
// Every command after the first waits until the modem has answered the previous one (any
// bytes read by Poll count as an answer). The wait processes window messages, so the dialog
// stays responsive and Poll keeps running; it is bounded: after answerLimitMs without an
// answer the wait is given up, the status line says so and the command goes out. Abandon()
// ends every wait at once, so a dialog may close while a command waits.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "phone/core/modem_settings.h"

namespace phone {

// The few things the dialler needs of a serial port.
class SerialPort {
 public:
  virtual ~SerialPort() = default;
  // Opens the device with receive and transmit queues of queueSize bytes.
  virtual bool open(const std::string& device, int queueSize) = 0;
  // 2400 baud, 8 data bits, no parity, 2 stop bits.
  virtual bool setLine(int baud, int dataBits, int stopBits) = 0;
  // Writes all bytes in one piece: the count written, negative on failure.
  virtual int write(std::string_view bytes) = 0;
  // Up to max bytes that have arrived (none is not an error); negative when the port failed
  // (a USB modem pulled out, a device gone).
  virtual int read(size_t max, std::string* bytes) = 0;
  virtual void close() = 0;
};

// What the dialler tells its dialog, and how it waits. Its messages (2028, 2029) go through
// the prompt service.
class DiallerHost {
 public:
  virtual ~DiallerHost() = default;
  virtual void offHook() = 0;                        // the line is taken
  virtual void status(const std::string& utf8) = 0;  // the status line, shown at once
  virtual void busy() = 0;                           // the line is busy, after Poll has returned
  virtual void lineLost() = 0;                       // the port failed and was closed: handset down
  virtual void waitWithMessages(uint32_t ms) = 0;
  virtual uint32_t tickCount() = 0;
};

struct DiallerTiming {
  uint32_t answerPauseMs = 1000;  // no polling after an answer
  uint32_t answerLimitMs = 3000;  // how long a command waits for the answer to the previous one
};

class Dialler {
 public:
  static constexpr int kQueueSize = 1000;
  static constexpr size_t kAnswerBytes = 101;
  static constexpr size_t kStatusChars = 100;

  // device: the device path for a port name ("" when the name stands for none).
  using DeviceOf = std::function<std::string(const std::string& port)>;
  Dialler(ModemSettings& settings, SerialPort& port, DiallerHost& host, DeviceOf deviceOf,
          DiallerTiming timing = {});

  // Opens and prepares the port (escape, "AT Z", init). False with message 2029 or 2028, each
  // asked with a single "Ok".
  bool Open();
  // Sends a command (Windows-1252) converted to the DOS character set, with a carriage
  // return. The count written, negative when nothing was sent.
  int Send(std::string_view command);
  std::string BuildDialString(std::string_view number);
  void Dial(std::string_view number);
  void TakeLine();
  void HangUp();
  void Poll();
  void Close();  // no command is sent
  // The dialog is closing: every wait ends now, nothing more is sent or shown.
  void Abandon();

  bool PortOpen() const { return portOpen_; }
  bool AnswerReceived() const { return answerReceived_; }
  bool Busy() const { return busy_; }
  bool Polling() const { return polling_; }
  bool AwaitingAnswer() const { return awaitingAnswer_; }
  bool Waiting() const { return waiting_ > 0; }

 private:
  // Waits while cond holds, at most limitMs (0: no limit); false when it gave up.
  bool WaitWhile(const std::function<bool()>& cond, uint32_t limitMs);
  void PortFailed();

  ModemSettings& settings_;
  SerialPort& port_;
  DiallerHost& host_;
  DeviceOf deviceOf_;
  DiallerTiming timing_;
  bool portOpen_ = false;
  bool answerReceived_ = false;
  bool busy_ = false;
  bool polling_ = false;
  bool awaitingAnswer_ = false;
  bool pausing_ = false;
  bool abandoned_ = false;
  int waiting_ = 0;
};

// The text the status line shows for an answer: leading characters up to the first capital
// letter removed, line ends at the end dropped, at most 100 characters.
std::string AnswerText(std::string_view bytes);

}  // namespace phone
