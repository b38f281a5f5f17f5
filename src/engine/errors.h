// The engine's one error path. Every layer stores a code and a message here and returns
// early; whether the program then stops is decided in ReportDbError.
//
// Messages are kept as code page 850 bytes, as the error log has always received them;
// callers write them in UTF-8 and ReportDbError converts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

extern uint16_t DbErrorCode;    // 0 = no error
extern std::string DbErrorText; // code page 850, at most 255 characters
extern bool AbortOnError;       // on at start
extern std::function<void()> ErrorHook;  // empty at start

// Sets code and text (the text given in UTF-8) and, with aborting on, takes the fatal path.
void ReportDbError(int code, std::string_view utf8Text);
// The same with a text that is already code page 850 bytes.
void ReportDbErrorCp850(int code, std::string cp850Text);
// Sets code and text only; never takes the fatal path (UnlockRec's quiet failures).
void SetDbError(int code, std::string_view utf8Text);
// For steps whose inner operation already reported: take the fatal path again if aborting is on.
void FatalIfAborting();

void AbortOn();
void AbortOff();
void InstallErrorHook(std::function<void()> hook);

// Returns DbErrorText and clears it.
std::string TakeDbErrorText();

// The German text of a code (code page 850 bytes, trailing blanks kept);
// "Unbekannter Fehler" for codes not in the table.
std::string DbErrorCodeText(int code);
std::string DbErrorCodeTextUtf8(int code);

// The fatal path: the hook if one is installed, else the "Programmhalt." box and the end of
// the program with the error code as exit code, after the exit procedures have run.
void FatalPath();

// How the fatal box is shown: the default writes to stderr; the desktop program shows a
// message box. The text is code page 850 bytes.
using FatalBoxHandler = std::function<void(const std::string& captionUtf8, const std::string& textCp850)>;
void SetFatalBoxHandler(FatalBoxHandler handler);
// Procedures run before the fatal path ends the program (closing work areas and indexes).
void AddExitProcedure(std::function<void()> proc);
void RunExitProcedures();

// Back to the start state (tests).
void ResetErrorState();

// Saves AbortOnError, switches it off, and restores it when destroyed.
class AbortOffScope {
 public:
  AbortOffScope() : saved_(AbortOnError) { AbortOnError = false; }
  ~AbortOffScope() { AbortOnError = saved_; }
  AbortOffScope(const AbortOffScope&) = delete;
  AbortOffScope& operator=(const AbortOffScope&) = delete;

 private:
  bool saved_;
};

// Runs a sequence of engine calls with reporting off: the error state starts cleared, so
// failed() and code() tell whether and why the sequence failed; at the end of the scope
// reporting is switched back. With Outer::kRestore the code and text that stood before come
// back too, so a question that may fail ("is this a card file?") leaves no trace; with
// Outer::kKeep the sequence's error stays for the caller to show.
class QuietRun {
 public:
  enum class Outer { kKeep, kRestore };
  explicit QuietRun(Outer outer = Outer::kKeep)
      : outer_(outer), savedCode_(DbErrorCode), savedText_(DbErrorText) {
    DbErrorCode = 0;
  }
  ~QuietRun() {
    if (outer_ == Outer::kRestore) {
      DbErrorCode = savedCode_;
      DbErrorText = std::move(savedText_);
    }
  }
  QuietRun(const QuietRun&) = delete;
  QuietRun& operator=(const QuietRun&) = delete;

  bool failed() const { return DbErrorCode != 0; }
  uint16_t code() const { return DbErrorCode; }

 private:
  AbortOffScope quiet_;
  Outer outer_;
  uint16_t savedCode_;
  std::string savedText_;
};

// Runs f quietly and tells whether it went through without an engine error; the error, if
// any, stays for the caller.
template <typename F>
bool RunQuietly(F&& f) {
  QuietRun quiet;
  f();
  return !quiet.failed();
}

}  // namespace engine
