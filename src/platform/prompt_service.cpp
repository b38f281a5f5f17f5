/*
 * Keeps the process-wide prompt service and implements the two services that need no screen.
 * Callers reach the current one through Prompts(), which falls back to a shared quiet service
 * while none is installed. The scripted service records each question before it looks for an
 * answer, so a question is on record even when the queue is empty. An answer of the wrong type is
 * used up and counts as Escape.
 */
#include "platform/prompt_service.h"

#include <algorithm>

#include "base/text_util.h"

namespace platform {
namespace {

// Not owned: an installed service must outlive its installation. Access is not synchronised
// between threads.
PromptService* g_service = nullptr;

PromptService& Fallback() {
  static QuietPromptService fallback;
  return fallback;
}

// The answer of Escape, or of the only button.
int EscapeAnswer(BoxButtons buttons) {
  // Yes/No has no Cancel button, so Escape means No there; the three sets with a Cancel button
  // give kIdCancel.
  return buttons == BoxButtons::kOk ? kIdOk : buttons == BoxButtons::kYesNo ? kIdNo : kIdCancel;
}

// Sets kind, which has no default of its own; the caller adds the fields special to its question
// before storing the record.
ScriptedPromptService::Asked Record(ScriptedPromptService::Kind kind, std::string_view text = {},
                                    std::string_view caption = {}) {
  ScriptedPromptService::Asked a;
  a.kind = kind;
  a.text = std::string(text);
  a.caption = std::string(caption);
  return a;
}

}  // namespace

PromptService& Prompts() { return g_service ? *g_service : Fallback(); }
void SetPromptService(PromptService* service) { g_service = service; }

// previous_ is initialised before the body overwrites g_service. Nested scopes must end in reverse
// order, or an older service is put back too early.
PromptServiceScope::PromptServiceScope(PromptService& service) : previous_(g_service) { g_service = &service; }
PromptServiceScope::~PromptServiceScope() { g_service = previous_; }

int QuietPromptService::ask(std::string_view text, std::string_view, std::string_view, std::string_view) {
  // Calling an empty std::function would throw, hence the test.
  if (say) say(text);
  return 2;
}

int QuietPromptService::messageBox(std::string_view text, std::string_view, BoxButtons buttons, BoxIcon) {
  if (say) say(text);
  return EscapeAnswer(buttons);
}

std::vector<std::string> ScriptedPromptService::textsOf(Kind kind) const {
  std::vector<std::string> texts;
  for (const Asked& a : asked_)
    if (a.kind == kind) texts.push_back(a.text);
  return texts;
}

std::optional<ScriptedPromptService::Answer> ScriptedPromptService::next() {
  if (answers_.empty()) {
    // Set by asking with nothing queued, not by taking the last answer; neither queue() nor
    // forget() resets it.
    exhausted_ = true;
    return std::nullopt;
  }
  Answer a = std::move(answers_.front());
  answers_.pop_front();
  return a;
}

int ScriptedPromptService::ask(std::string_view text, std::string_view b1, std::string_view b2, std::string_view b3) {
  Asked a = Record(Kind::kAsk, text, "Korven");
  a.buttons = {std::string(b1), std::string(b2), std::string(b3)};
  asked_.push_back(a);
  auto answer = next();
  if (answer && std::holds_alternative<int>(*answer)) return std::get<int>(*answer);
  return 2;
}

MessageWindowId ScriptedPromptService::openMessageWindow(std::string_view text) {
  Asked a = Record(Kind::kOpenMessageWindow, text);
  // Numbers start at 1, so 0 keeps its meaning of no window. No answer is taken from the queue.
  a.window = nextWindow_++;
  asked_.push_back(a);
  open_.push_back(a.window);
  return a.window;
}

void ScriptedPromptService::closeMessageWindow(MessageWindowId window) {
  Asked a = Record(Kind::kCloseMessageWindow);
  a.window = window;
  asked_.push_back(a);
  // Closing a window that is not open is still recorded but changes nothing here.
  open_.erase(std::remove(open_.begin(), open_.end(), window), open_.end());
}

bool ScriptedPromptService::enterText(std::string_view label, std::string_view initial, size_t maxLength,
                                      std::string* result) {
  Asked a = Record(Kind::kEnterText, label, initial);
  a.maxLength = maxLength;
  asked_.push_back(a);
  auto answer = next();
  if (!answer || !std::holds_alternative<std::string>(*answer)) return false;
  std::string text = std::get<std::string>(*answer);
  // A maxLength of 10 passes 9 as the limit. Zero means no cut, and the test also keeps 0 - 1 from
  // wrapping to a huge length.
  if (maxLength > 0) text = base::Utf8Prefix(text, maxLength - 1);
  *result = text;
  return true;
}

bool ScriptedPromptService::confirmDelete() {
  asked_.push_back(Record(Kind::kConfirmDelete, "Sollen die markierten Daten gelöscht werden?", "Daten löschen"));
  auto answer = next();
  // An int 1 in the queue does not confirm; the answer must hold a bool.
  return answer && std::holds_alternative<bool>(*answer) && std::get<bool>(*answer);
}

int ScriptedPromptService::messageBox(std::string_view text, std::string_view caption, BoxButtons buttons,
                                      BoxIcon icon) {
  Asked a = Record(Kind::kMessageBox, text, caption);
  a.boxButtons = buttons;
  a.icon = icon;
  asked_.push_back(a);
  // Returns before next(), so notice() and inform() leave the queued answers for the real
  // questions.
  if (buttons == BoxButtons::kOk) return kIdOk;
  auto answer = next();
  if (answer && std::holds_alternative<int>(*answer)) return std::get<int>(*answer);
  return EscapeAnswer(buttons);
}

std::optional<std::string> ScriptedPromptService::chooseFile(const FileChoice& choice) {
  // The record holds title, directory and filters; the save flag and the initial name are not
  // kept.
  Asked a = Record(Kind::kChooseFile, choice.title, choice.directory);
  a.filters = choice.filters;
  asked_.push_back(a);
  auto answer = next();
  if (answer && std::holds_alternative<std::string>(*answer)) return std::get<std::string>(*answer);
  return std::nullopt;
}

}  // namespace platform
