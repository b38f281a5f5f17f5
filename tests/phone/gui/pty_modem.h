// A scripted modem on the far side of a pseudo-terminal: the dialler opens the terminal's
// device through [Ports] in KORVEN.INI; the modem reads every command up to its carriage
// return and answers with what the script gives (nothing: silence).
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class PtyModem {
 public:
  PtyModem() {
    char name[256] = {};
    // Raw from the start: the port restores these settings when it closes, and an echoing
    // terminal would hand the modem its own answers as commands.
    termios raw{};
    cfmakeraw(&raw);
    if (openpty(&master_, &slave_, name, &raw, nullptr) == 0) {
      device_ = name;
      fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
      notifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
      QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readCommands(); });
    }
  }
  ~PtyModem() { unplug(); }

  const std::string& device() const { return device_; }
  // Every byte the dialler sent, in order.
  const std::string& received() const { return received_; }
  const std::vector<std::string>& commands() const { return commands_; }
  // The answer to a command (without its carriage return); "" stays silent.
  std::function<std::string(const std::string& command)> script = [](const std::string&) {
    return std::string("\r\nOK\r\n");
  };

  // The modem is pulled out: both ends of the terminal go away.
  void unplug() {
    notifier_.reset();
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    master_ = slave_ = -1;
  }

 private:
  void readCommands() {
    char buf[512];
    ssize_t n;
    while ((n = ::read(master_, buf, sizeof buf)) > 0) {
      received_.append(buf, static_cast<size_t>(n));
      line_.append(buf, static_cast<size_t>(n));
      size_t cr;
      while ((cr = line_.find('\r')) != std::string::npos) {
        std::string command = line_.substr(0, cr);
        line_.erase(0, cr + 1);
        commands_.push_back(command);
        std::string answer = script(command);
        if (!answer.empty()) (void)!::write(master_, answer.data(), answer.size());
      }
    }
  }

  int master_ = -1, slave_ = -1;
  std::string device_;
  std::string received_, line_;
  std::vector<std::string> commands_;
  std::unique_ptr<QSocketNotifier> notifier_;
};
