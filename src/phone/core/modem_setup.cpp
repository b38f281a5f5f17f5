/*
 * Moves the modem settings into the dialog's controls and back. Texts are matched and cut as
 * Windows-1252 bytes; the Utf8 functions wrap the byte versions and convert only at the dialog's
 * edge. ControlsFrom and ApplyControls mirror each other, so a field added to one needs its line
 * in the other.
 */
#include "phone/core/modem_setup.h"

#include "base/charset.h"

#include <cctype>

namespace phone {
namespace {

bool BeginsWith(const std::string& entry, const std::string& prefix) {
  if (entry.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(entry[i])) != std::toupper(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// width counts the terminating zero, so 11 keeps at most 10 bytes. It must be at least 1, or width
// - 1 wraps round.
std::string Cut(const std::string& text, size_t width) { return text.substr(0, width - 1); }

}  // namespace

// With the entries COM1, COM2 and LPT1 the search order is 1, 2, 0: the stored text "COM" selects
// index 1, and "com1" is found last, at index 0.
int FindBoxEntry(const std::vector<std::string>& entries, const std::string& text) {
  if (text.empty() || entries.empty()) return -1;
  const size_t n = entries.size();
  for (size_t k = 1; k <= n; ++k) {
    size_t i = k % n;
    if (BeginsWith(entries[i], text)) return static_cast<int>(i);
  }
  return -1;
}

std::string SwitchDialling(std::string dialCommand, bool pulse) {
  const char* from = pulse ? "DT" : "DP";
  size_t at = dialCommand.find(from);
  // Only the second letter differs: in "AT DP " the match is at 3, so position 4 becomes T.
  if (at != std::string::npos) dialCommand[at + 1] = pulse ? 'P' : 'T';
  return dialCommand;
}

ModemControls ControlsFrom(const ModemSettings& s) {
  ModemControls c;
  c.modemType = s.ModemType;
  c.port = s.Port;
  c.init = s.InitString;
  c.dial = s.DialCommand;
  c.escape = s.EscapeSequence;
  c.hangUp = s.HangUpCommand;
  c.pause = s.PauseChar;
  c.reset = s.ResetCommand;
  c.areaCode = s.LocalAreaCode;
  c.pulse = s.PulseDialling == 1;
  return c;
}

// OffHookCommand, PortState and NumberHistory have no control and keep their values.
void ApplyControls(const ModemControls& c, ModemSettings* s) {
  s->Port = c.port.substr(0, 4);
  s->ModemType = Cut(c.modemType, ModemSettings::kModemTypeWidth);
  s->InitString = Cut(c.init, ModemSettings::kInitWidth);
  s->DialCommand = Cut(c.dial, ModemSettings::kCommandWidth);
  s->EscapeSequence = Cut(c.escape, ModemSettings::kCommandWidth);
  s->HangUpCommand = Cut(c.hangUp, ModemSettings::kCommandWidth);
  s->PauseChar = c.pause.substr(0, 1);
  s->ResetCommand = Cut(c.reset, ModemSettings::kCommandWidth);
  s->LocalAreaCode = Cut(c.areaCode, ModemSettings::kCommandWidth);
  s->PulseDialling = c.pulse ? 1 : 0;
}

std::string TextUtf8(const std::string& stored) { return base::Cp1252ToUtf8(stored); }

ModemBox BoxUtf8(const std::vector<std::string>& entries, const std::string& stored) {
  ModemBox box;
  for (const std::string& e : entries) box.entries.push_back(TextUtf8(e));
  box.selected = FindBoxEntry(entries, stored);
  return box;
}

ModemControls ControlsUtf8(const ModemSettings& settings) {
  ModemControls c = ControlsFrom(settings);
  for (std::string* t : {&c.modemType, &c.port, &c.init, &c.dial, &c.escape, &c.hangUp, &c.pause, &c.reset, &c.areaCode})
    *t = TextUtf8(*t);
  return c;
}

// Converts before cutting, because the widths count stored bytes and an umlaut takes two bytes in
// UTF-8 but one in Windows-1252.
void ApplyControlsUtf8(const ModemControls& utf8, ModemSettings* settings) {
  ModemControls c = utf8;
  for (std::string* t : {&c.modemType, &c.port, &c.init, &c.dial, &c.escape, &c.hangUp, &c.pause, &c.reset, &c.areaCode})
    *t = base::Utf8ToCp1252(*t);
  ApplyControls(c, settings);
}

}  // namespace phone
