// The prompt services every part of the program asks and informs through: the three-button
// prompt, the message window shown during long work, the one-line text input, the delete
// confirmation, message boxes and file choosers.
//
// The program installs the Qt implementation; tests install ScriptedPromptService, which
// answers from a queue and records what was asked. All texts are UTF-8; "\r" in a text is a
// line break.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

enum class BoxButtons { kOk, kOkCancel, kYesNo, kYesNoCancel, kRetryCancel };
enum class BoxIcon { kNone, kInformation, kQuestion, kWarning, kStop };
// Answers of a message box, numbered as the window system numbers them.
enum BoxResult { kIdOk = 1, kIdCancel = 2, kIdRetry = 4, kIdYes = 6, kIdNo = 7 };

using MessageWindowId = int;  // 0 = none

struct FileChoice {
  bool save = false;           // save dialog (else open)
  std::string title;
  std::string directory;       // initial directory
  std::string fileName;        // initial name
  std::vector<std::string> filters;  // "Karteien (*.dbf)", …
};

class PromptService {
 public:
  virtual ~PromptService() = default;

  // Three-button prompt, caption "Korven": 1, 2 or 3 for the button pressed; Escape and
  // closing give 2 even when button 2 is hidden; 0 when the prompt could not be shown.
  // A button with an empty caption is hidden. Captions are held up to 20 characters.
  virtual int ask(std::string_view text, std::string_view button1, std::string_view button2,
                  std::string_view button3) = 0;

  // The modeless message window, shown and painted at once; it stays until closed.
  virtual MessageWindowId openMessageWindow(std::string_view text) = 0;
  virtual void closeMessageWindow(MessageWindowId window) = 0;

  // Text input with a label (up to 19 characters shown): on OK the text, at most maxLength − 1
  // characters, goes to *result and the answer is true; on Cancel *result is unchanged.
  virtual bool enterText(std::string_view label, std::string_view initial, size_t maxLength,
                         std::string* result) = 0;

  // "Sollen die markierten Daten gelöscht werden?": true for OK.
  virtual bool confirmDelete() = 0;

  // A message box over the active window.
  virtual int messageBox(std::string_view text, std::string_view caption, BoxButtons buttons, BoxIcon icon) = 0;

  // The plain notice: a box with caption "Meldefenster" and OK only.
  void notice(std::string_view text) { messageBox(text, "Meldefenster", BoxButtons::kOk, BoxIcon::kNone); }
  // A box with OK only.
  void inform(std::string_view text, std::string_view caption, BoxIcon icon) {
    messageBox(text, caption, BoxButtons::kOk, icon);
  }
  // A box with OK and Cancel: true for OK.
  bool confirm(std::string_view text, std::string_view caption, BoxIcon icon) {
    return messageBox(text, caption, BoxButtons::kOkCancel, icon) == kIdOk;
  }

  // A file chooser: the full path chosen, or nullopt on Cancel.
  virtual std::optional<std::string> chooseFile(const FileChoice& choice) = 0;
};

// The service in force. Without one installed, a quiet service answers (as if every prompt
// were closed with Escape) and says nothing.
PromptService& Prompts();
void SetPromptService(PromptService* service);  // nullptr restores the fallback

// Installs a service for the life of a scope and puts back the one before.
class PromptServiceScope {
 public:
  explicit PromptServiceScope(PromptService& service);
  ~PromptServiceScope();
  PromptServiceScope(const PromptServiceScope&) = delete;
  PromptServiceScope& operator=(const PromptServiceScope&) = delete;

 private:
  PromptService* previous_;
};

// The message window for the life of a scope: shown at once, closed at the end however the
// work inside ends.
class MessageWindowScope {
 public:
  explicit MessageWindowScope(std::string_view text) : id_(Prompts().openMessageWindow(text)) {}
  ~MessageWindowScope() { Prompts().closeMessageWindow(id_); }
  MessageWindowScope(const MessageWindowScope&) = delete;
  MessageWindowScope& operator=(const MessageWindowScope&) = delete;

 private:
  MessageWindowId id_;
};

// Nobody at the screen, for command-line runs, benchmarks and fuzzing: every prompt gets the
// answer of Escape, nothing is confirmed or chosen. The texts of questions and message boxes go
// to `say` when one is set; message windows are only counted.
class QuietPromptService : public PromptService {
 public:
  std::function<void(std::string_view text)> say;
  int messageWindows = 0;  // opened so far

  int ask(std::string_view text, std::string_view, std::string_view, std::string_view) override;
  MessageWindowId openMessageWindow(std::string_view) override { return ++messageWindows; }
  void closeMessageWindow(MessageWindowId) override {}
  bool enterText(std::string_view, std::string_view, size_t, std::string*) override { return false; }
  bool confirmDelete() override { return false; }
  int messageBox(std::string_view text, std::string_view, BoxButtons buttons, BoxIcon) override;
  std::optional<std::string> chooseFile(const FileChoice&) override { return std::nullopt; }
};

// Answers from a queue, records every question. With the queue empty each prompt gets the
// answer of Escape (2, Cancel, false, nullopt) and exhausted() turns true. A box with OK only
// has nothing to choose and takes no answer from the queue.
class ScriptedPromptService : public PromptService {
 public:
  enum class Kind { kAsk, kOpenMessageWindow, kCloseMessageWindow, kEnterText, kConfirmDelete, kMessageBox, kChooseFile };
  struct Asked {
    Kind kind;
    std::string text;      // prompt text, message window text, label
    std::string caption;   // message box caption; enter text: the initial text; choose file: the directory
    std::vector<std::string> buttons;  // ask: the three captions
    BoxButtons boxButtons = BoxButtons::kOk;
    BoxIcon icon = BoxIcon::kNone;
    size_t maxLength = 0;
    MessageWindowId window = 0;
    std::vector<std::string> filters;  // choose file
  };
  using Answer = std::variant<int, bool, std::string, std::nullopt_t>;

  // ask / messageBox take an int; confirmDelete a bool; enterText a string (OK) or nullopt
  // (Cancel); chooseFile a string or nullopt.
  void queue(Answer answer) { answers_.push_back(std::move(answer)); }

  int ask(std::string_view text, std::string_view b1, std::string_view b2, std::string_view b3) override;
  MessageWindowId openMessageWindow(std::string_view text) override;
  void closeMessageWindow(MessageWindowId window) override;
  bool enterText(std::string_view label, std::string_view initial, size_t maxLength, std::string* result) override;
  bool confirmDelete() override;
  int messageBox(std::string_view text, std::string_view caption, BoxButtons buttons, BoxIcon icon) override;
  std::optional<std::string> chooseFile(const FileChoice& choice) override;

  const std::vector<Asked>& asked() const { return asked_; }
  void forget() { asked_.clear(); }  // the record starts again; the queue stays
  // The texts of the questions of one kind, in the order asked.
  std::vector<std::string> textsOf(Kind kind) const;
  bool exhausted() const { return exhausted_; }
  size_t pending() const { return answers_.size(); }
  // Message windows opened and not yet closed.
  const std::vector<MessageWindowId>& openWindows() const { return open_; }

 private:
  std::optional<Answer> next();

  std::deque<Answer> answers_;
  std::vector<Asked> asked_;
  std::vector<MessageWindowId> open_;
  MessageWindowId nextWindow_ = 1;
  bool exhausted_ = false;
};

}  // namespace platform
