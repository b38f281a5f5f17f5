/*
 * Turns an engine error into a log file and a question to the user. InstallFileErrorHook registers
 * a FileErrorHook that gathers the message, work area, order and time, has FormatErrorLog build
 * the text, writes it, and then asks. The answer is kept in ending_, which silences later
 * questions but not later logging.
 */
#include "shell/core/error_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <memory>

#include "base/charset.h"
#include "engine/errors.h"
#include "engine/index_file.h"
#include "engine/work_area.h"
#include "platform/prompt_service.h"

namespace shell {

int EngineCurrentArea() { return engine::CurrentArea(); }

int EngineCurrentOrder() {
  if (!engine::CurrentWorkArea()) return 0;
  // The local lives until the return value is computed, so what it restores comes after the query.
  engine::QuietRun quiet(engine::QuietRun::Outer::kRestore);
  return engine::CurrentOrder();
}

ErrorTime LocalTimeNow() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // tm_year counts from 1900 and tm_mon from 0: 95 and 0 become year 1995, month 1.
  return ErrorTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::string FormatErrorLog(const std::string& messageCp850, int area, int order, const ErrorTime& t) {
  std::string s(44, '*');
  s += "\r\n";
  s += std::to_string(t.day) + "." + std::to_string(t.month) + "." + std::to_string(t.year) + "   " +
       std::to_string(t.hour) + ":" + std::to_string(t.minute) + ":" + std::to_string(t.second) + "\r\n";
  s += "Bereich: " + std::to_string(area) + "\r\n";
  s += "Order  : " + std::to_string(order) + "\r\n";
  s += messageCp850 + "\r\n";
  return s;
}

bool WriteErrorLog(const std::string& path, const std::string& contents) {
  // O_TRUNC drops the previous error, so the file holds one entry.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  bool ok = true;
  // write may take part of the data: if 60 of 100 bytes go out, the next round starts at offset 60
  // with 40 left. An interrupted call is repeated.
  while (done < contents.size()) {
    ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) ok = false;
  return ok;
}

void FileErrorHook::operator()() {
  // Copied before the area and order callbacks, which by default call into the engine.
  std::string message = engine::DbErrorText;
  int area = options_.currentArea ? options_.currentArea() : 0;
  int order = options_.currentOrder ? options_.currentOrder() : 0;
  WriteErrorLog(options_.logPath, FormatErrorLog(message, area, order, options_.clock()));
  if (ending_) return;
  std::string text = base::Cp850ToUtf8(message) + "\r" + kFileErrorQuestion;
  int answer = platform::Prompts().messageBox(text, kFileErrorCaption, platform::BoxButtons::kOkCancel, platform::BoxIcon::kStop);
  if (answer == platform::kIdCancel) {
    // Set before endProgram runs, so an error raised while ending is logged without another box.
    ending_ = true;
    if (options_.endProgram) options_.endProgram();
  }
}

void InstallFileErrorHook(FileErrorHook::Options options) {
  // Copies of the installed function share this one hook, and with it one ending_ flag.
  auto hook = std::make_shared<FileErrorHook>(std::move(options));
  engine::InstallErrorHook([hook]() { (*hook)(); });
}

void InstallFatalBoxPrompt() {
  engine::SetFatalBoxHandler([](const std::string& caption, const std::string& textCp850) {
    platform::Prompts().messageBox(base::Cp850ToUtf8(textCp850), caption, platform::BoxButtons::kOk,
                                   platform::BoxIcon::kStop);
  });
}

}  // namespace shell
