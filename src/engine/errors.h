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
// The same converted for the program's windows and terminal (UTF-8).
std::string TakeDbErrorTextUtf8();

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

// Runs a sequence of engine calls and tells whether and why it failed: the error state starts
// cleared, so failed() and code() speak of this sequence alone. Reporting stays as it stands, so
// a failure still reaches the user as it happens. With Outer::kRestore the code and text that
// stood before come back at the end of the scope, so a question that may fail ("is this a card
// file?") leaves no trace; with Outer::kKeep the sequence's error stays for the caller to show.
class EngineRun {
 public:
  enum class Outer { kKeep, kRestore };
  explicit EngineRun(Outer outer = Outer::kKeep)
      : outer_(outer), savedCode_(DbErrorCode), savedText_(DbErrorText) {
    DbErrorCode = 0;
  }
  ~EngineRun() {
    if (outer_ == Outer::kRestore) {
      DbErrorCode = savedCode_;
      DbErrorText = std::move(savedText_);
    }
  }
  EngineRun(const EngineRun&) = delete;
  EngineRun& operator=(const EngineRun&) = delete;

  bool failed() const { return DbErrorCode != 0; }
  uint16_t code() const { return DbErrorCode; }

  // Begins a step of its own: failed() and code() then speak of what follows only.
  void NextStep() { DbErrorCode = 0; }

  // Runs a clean-up step (closing what the sequence opened). Its own failure counts when the
  // sequence went through; after a failure of the sequence, that failure stays the one failed()
  // and code() tell of.
  template <typename F>
  void CleanUp(F&& f) {
    const uint16_t code = DbErrorCode;
    std::string text = code != 0 ? DbErrorText : std::string();
    f();
    if (code != 0) {
      DbErrorCode = code;
      DbErrorText = std::move(text);
    }
  }

 private:
  Outer outer_;
  uint16_t savedCode_;
  std::string savedText_;
};

// An EngineRun with reporting off: nothing reaches the user; reporting is switched back at the
// end of the scope.
class QuietRun : private AbortOffScope, public EngineRun {
 public:
  explicit QuietRun(Outer outer = Outer::kKeep) : EngineRun(outer) {}
};

// A run of steps that each may fail on their own (the records of a walk): the first failure is
// reported as usual, later ones quietly, so one damaged stretch gives one question. At the end
// of the scope the first failure's code stands, or the code that stood before when every step
// went through; reporting is as before.
class StepRun {
 public:
  StepRun() : savedCode_(DbErrorCode) { DbErrorCode = 0; }
  ~StepRun() {
    if (firstFailure_ != 0) AbortOnError = abortWas_;
    DbErrorCode = firstFailure_ != 0 ? firstFailure_ : savedCode_;
  }
  StepRun(const StepRun&) = delete;
  StepRun& operator=(const StepRun&) = delete;

  // After a step: true when it went through. reported: false after a step that ran with
  // reporting off (a soft seek), so that a first failure there is still reported.
  bool Succeeded(bool reported = true) {
    if (DbErrorCode == 0) return true;
    if (firstFailure_ == 0) {
      firstFailure_ = DbErrorCode;
      if (!reported) FatalIfAborting();
      abortWas_ = AbortOnError;
      AbortOnError = false;
    }
    DbErrorCode = 0;
    return false;
  }
  uint16_t firstFailure() const { return firstFailure_; }

 private:
  uint16_t savedCode_;
  uint16_t firstFailure_ = 0;
  bool abortWas_ = false;  // reporting is off from the first failure to the end of the run
};

// Runs f and tells whether it went through without an engine error; reporting stays as it
// stands, the error, if any, stays for the caller.
template <typename F>
bool RunChecked(F&& f) {
  EngineRun run;
  f();
  return !run.failed();
}

// Runs f quietly and tells whether it went through without an engine error; the error, if
// any, stays for the caller.
template <typename F>
bool RunQuietly(F&& f) {
  QuietRun quiet;
  f();
  return !quiet.failed();
}

}  // namespace engine
