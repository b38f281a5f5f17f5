/*
 * Keeps one current print format in memory and moves it to and from format files in the driver
 * directory, putting failures and questions to the user as prompts. Input for a new format goes
 * through CheckNewFormat first, because CreateNew converts the same texts again without looking
 * for errors. Loading, creating and fitting work on current_, which Save then writes.
 */
#include "print/ui/format_manager.h"

#include <cstdlib>

#include "resources/strings.h"
#include "platform/prompt_service.h"
#include "resources/message_texts.h"

namespace print::ui {

namespace {

std::string Text(int id) { return std::string(resources::StringText(id)); }

// A whole number above 0 that fits the file's 16 bits.
int PositiveNumber(const std::string& text) {
  if (text.empty()) return 0;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  // The whole text must be digits to its end: "12" gives 12, while "12a", "0" and "-3" give 0. A
  // number too long for long comes back from strtol as its largest value, so the upper bound
  // rejects it too.
  if (*end != '\0' || v <= 0 || v > 32767) return 0;
  return static_cast<int>(v);
}

void Say(const std::string& message) { platform::Prompts().ask(message, "", "Ok", ""); }

}  // namespace

int CheckNewFormat(const NewFormatInput& in) {
  const std::pair<const std::string*, int> numbers[] = {
      {&in.pageHeight, 100}, {&in.pageWidth, 101}, {&in.columns, 103}, {&in.rows, 104}};
  for (const auto& [text, control] : numbers) {
    if (PositiveNumber(*text) == 0) {
      platform::Prompts().ask(Text(resources::kMsgOnlyPositiveNumbers), "", "Ok", "");
      return control;
    }
  }
  if (in.name.empty()) {
    platform::Prompts().ask(Text(resources::kMsgNoNameYet), "", "Ok", "");
    return 102;
  }
  return 0;
}

bool FormatManager::Load(const std::string& fileName) {
  // The file is read into a copy, so a failed read leaves current_ as it was.
  PrintFormat format;
  if (current_) format = *current_;
  std::string message;
  if (!LoadFormatFile(driverDir_, fileName, &format, &message)) {
    Say(message);
    return false;
  }
  current_ = std::move(format);
  return true;
}

std::optional<std::string> FormatManager::CreateNew(const NewFormatInput& in) {
  current_ = CreateFormat(static_cast<uint16_t>(PositiveNumber(in.pageWidth)),
                          static_cast<uint16_t>(PositiveNumber(in.pageHeight)),
                          static_cast<uint16_t>(PositiveNumber(in.columns)),
                          static_cast<uint16_t>(PositiveNumber(in.rows)), printer_);
  std::string fileName = FormatFileName(in.name);
  // The answer is the button's place, and "Überschreiben" stands third; any other answer ends here
  // before the file is written.
  if (FormatFileExists(driverDir_, fileName) && platform::Prompts().ask(Text(resources::kMsgFormatExists), "Abbrechen", "", "Überschreiben") != 3)
    return std::nullopt;
  if (!Save(fileName)) return std::nullopt;
  return fileName;
}

bool FormatManager::LoadForDesign(const std::string& fileName) {
  if (!Load(fileName)) return false;
  // Load has just filled current_, so it can be dereferenced here.
  FitToDevice(*current_, static_cast<uint16_t>(printer_.horizontalResolution),
              static_cast<uint16_t>(printer_.verticalResolution));
  return true;
}

bool FormatManager::Save(const std::string& fileName) {
  if (!current_) return false;
  std::string message;
  if (!SaveFormatFile(driverDir_, fileName, *current_, &message)) {
    Say(message);
    return false;
  }
  return true;
}

bool FormatManager::Delete(const std::string& fileName) {
  if (!platform::Prompts().confirmDelete()) return false;
  std::string message;
  if (!DeleteFormatFile(driverDir_, fileName, &message)) {
    Say(message);
    return false;
  }
  return true;
}

}  // namespace print::ui
