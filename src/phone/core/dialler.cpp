#include "phone/core/dialler.h"

#include "base/charset.h"
#include "phone/core/dial_string.h"
#include "platform/prompt_service.h"
#include "resources/message_texts.h"
#include "resources/strings.h"

namespace phone {
namespace {

constexpr char kOffHookCommand[] = "AT DP W";  // TakeLine always sends this
constexpr char kResetCommand[] = "AT Z";
constexpr char kBusyAnswer[] = "BUSY";
constexpr char kBusyText[] = "Besetzt !";
constexpr char kNoAnswerText[] = "Das Modem antwortet nicht.";

// The serial driver's device control block as the settings keep it: device id, baud rate,
// byte size, parity, stop bits (0 = one, 1 = one and a half, 2 = two), the rest zero.
void SetPortState(ModemSettings& s, const std::string& port) {
  s.PortState.fill(0);
  if (port.size() == 4 && (port[3] >= '1' && port[3] <= '4') &&
      (port.compare(0, 3, "COM") == 0 || port.compare(0, 3, "com") == 0))
    s.PortState[0] = static_cast<uint8_t>(port[3] - '1');
  s.PortState[1] = 2400 & 0xFF;
  s.PortState[2] = 2400 >> 8;
  s.PortState[3] = 8;
  s.PortState[4] = 0;
  s.PortState[5] = 2;
}

// A message with a single "Ok".
void ShowMessage(int number) { platform::Prompts().ask(resources::StringText(number), "Ok", "", ""); }

}  // namespace

std::string AnswerText(std::string_view bytes) {
  size_t start = 0;
  while (start < bytes.size() && !(bytes[start] >= 'A' && bytes[start] <= 'Z')) ++start;
  std::string_view text = bytes.substr(start);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  if (text.size() > Dialler::kStatusChars) text = text.substr(0, Dialler::kStatusChars);
  return std::string(text);
}

Dialler::Dialler(ModemSettings& settings, SerialPort& port, DiallerHost& host, DeviceOf deviceOf,
                 DiallerTiming timing)
    : settings_(settings), port_(port), host_(host), deviceOf_(std::move(deviceOf)), timing_(timing) {}

bool Dialler::WaitWhile(const std::function<bool()>& cond, uint32_t limitMs) {
  uint32_t start = host_.tickCount();
  ++waiting_;
  bool gaveUp = false;
  while (cond() && !abandoned_) {
    if (limitMs && host_.tickCount() - start >= limitMs) {
      gaveUp = true;
      break;
    }
    host_.waitWithMessages(10);
  }
  --waiting_;
  return !gaveUp && !abandoned_;
}

bool Dialler::Open() {
  if (abandoned_) return false;
  if (portOpen_) return true;
  std::string device = deviceOf_ ? deviceOf_(settings_.Port) : std::string();
  if (device.empty() || !port_.open(device, kQueueSize)) {
    ShowMessage(resources::kMsgPortNotOpened);
    return false;
  }
  portOpen_ = true;
  awaitingAnswer_ = false;
  answerReceived_ = false;
  if (!port_.setLine(2400, 8, 2)) {
    // A device that takes no line settings is no serial port with a modem on it.
    port_.close();
    portOpen_ = false;
    ShowMessage(resources::kMsgPortNotOpened);
    return false;
  }
  SetPortState(settings_, settings_.Port);
  if (Send(settings_.EscapeSequence) < 0) return false;  // 2028 shown, port closed
  Send(kResetCommand);
  Send(settings_.InitString);
  answerReceived_ = false;
  return portOpen_;
}

int Dialler::Send(std::string_view command) {
  if (abandoned_ || !portOpen_) return -1;
  bool answered =
      WaitWhile([this] { return portOpen_ && (polling_ || awaitingAnswer_); }, timing_.answerLimitMs);
  // Closed while waiting: hung up meanwhile, or the port failed.
  if (abandoned_ || !portOpen_) return -1;
  // The modem kept silent: the wait is given up and said so; the command still goes out (a
  // modem set to give no result codes still dials, and a port that has gone fails the write).
  if (!answered) host_.status(kNoAnswerText);
  awaitingAnswer_ = true;
  std::string bytes = base::Cp1252ToCp850(command);
  bytes += '\r';
  int written = port_.write(bytes);
  if (written < 0) {
    awaitingAnswer_ = false;
    PortFailed();  // the modem is not there (first write) or has gone
  }
  return written;
}

void Dialler::PortFailed() {
  if (!portOpen_) return;
  Close();
  busy_ = false;
  host_.status("");
  host_.lineLost();
  ShowMessage(resources::kMsgModemNotReady);
}

std::string Dialler::BuildDialString(std::string_view number) {
  WaitWhile([this] { return polling_; }, 0);
  return DialString(settings_, number);
}

void Dialler::Dial(std::string_view number) {
  std::string dial = BuildDialString(number);
  if (dial.size() < 2) return;
  if (!Open()) return;
  host_.offHook();
  Send(dial);
}

void Dialler::TakeLine() {
  if (!Open()) return;
  host_.offHook();
  Send(kOffHookCommand);
}

void Dialler::HangUp() {
  busy_ = false;
  if (!portOpen_) return;
  Send(settings_.EscapeSequence);
  Send(settings_.HangUpCommand);
  if (abandoned_) return;
  host_.status("");
  Close();
}

void Dialler::Poll() {
  if (polling_ || pausing_ || abandoned_) return;
  polling_ = true;
  std::string bytes;
  int n = portOpen_ ? port_.read(kAnswerBytes, &bytes) : 0;
  polling_ = false;
  if (n < 0) {
    PortFailed();
    return;
  }
  if (n == 0 || bytes.empty()) return;
  std::string text = AnswerText(bytes);
  awaitingAnswer_ = false;
  bool busyNow = text.compare(0, 4, kBusyAnswer) == 0;
  if (busyNow) text = kBusyText;
  busy_ = busyNow;
  answerReceived_ = true;
  host_.status(base::Cp850ToUtf8(text));
  pausing_ = true;
  uint32_t start = host_.tickCount();
  ++waiting_;
  while (!abandoned_ && host_.tickCount() - start < timing_.answerPauseMs) host_.waitWithMessages(10);
  --waiting_;
  pausing_ = false;
  if (busyNow && !abandoned_) host_.busy();
}

void Dialler::Close() {
  if (!portOpen_) return;
  port_.close();
  portOpen_ = false;
  awaitingAnswer_ = false;
}

void Dialler::Abandon() { abandoned_ = true; }

}  // namespace phone
