// The program's error log and the file-error prompt. The engine calls the installed hook after
// it has recorded an error; the hook rewrites "Error.txt" in the current directory with the
// last error, then asks the user whether to carry on.
//
// "Error.txt" (lines end with CR LF):
//   1  44 asterisks
//   2  day.month.year, three blanks, hour:minute:second (decimal, no leading zeros)
//   3  "Bereich: " and the current work area
//   4  "Order  : " and the current order of that work area
//   5  the engine's message, bytes unchanged (code page 850)
#pragma once

#include <functional>
#include <string>

namespace shell {

// The engine's current work area, and the current order of that area (0 when the area is
// empty); asking never disturbs the engine's error state.
int EngineCurrentArea();
int EngineCurrentOrder();

struct ErrorTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
ErrorTime LocalTimeNow();

std::string FormatErrorLog(const std::string& messageCp850, int area, int order, const ErrorTime& time);
// Best effort: false when the file could not be written.
bool WriteErrorLog(const std::string& path, const std::string& contents);

constexpr char kErrorLogName[] = "Error.txt";
constexpr char kFileErrorCaption[] = "DATEI-FEHLER";
constexpr char kFileErrorQuestion[] = "Programm weiterführen oder Abbrechen?";

class FileErrorHook {
 public:
  struct Options {
    std::function<ErrorTime()> clock = LocalTimeNow;
    std::function<int()> currentArea = EngineCurrentArea;
    std::function<int()> currentOrder = EngineCurrentOrder;
    // Cancel: end the program at once, without the closing questions.
    std::function<void()> endProgram;
    std::string logPath = kErrorLogName;
  };

  explicit FileErrorHook(Options options) : options_(std::move(options)) {}

  // The hook: log the engine's current error and ask (through the prompt service). After the
  // user has chosen Cancel, later errors are still logged but not asked again.
  void operator()();
  bool ending() const { return ending_; }

 private:
  Options options_;
  bool ending_ = false;
};

// Makes the hook the engine's error hook.
void InstallFileErrorHook(FileErrorHook::Options options);

// The engine's fatal box (its code page 850 text converted here) shown as a stop message
// through the prompt service.
void InstallFatalBoxPrompt();

}  // namespace shell
