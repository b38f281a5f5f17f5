/*
 * Keeps the number history in order and moves the modem settings to and from their binary record.
 * Writer and reader handle the fields in the same sequence with the same widths, so a change to
 * one must be made in the other. The writer emits the type number, while the reader expects it to
 * be consumed already. Histories read from a record pass through the same normalising step as
 * those set by the program.
 */
#include "phone/core/modem_settings.h"

#include <algorithm>

namespace phone {

void ModemSettings::SetNumberHistory(std::vector<std::string> numbers) {
  std::sort(numbers.begin(), numbers.end());
  // unique drops only neighbouring duplicates, hence the sort before it. Cutting comes last, so
  // duplicates take no places: twelve numbers with three repeats leave nine. When more than ten
  // remain, the highest in byte order go, not the oldest.
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  if (numbers.size() > kNumberHistoryCapacity) numbers.resize(kNumberHistoryCapacity);
  NumberHistory = std::move(numbers);
}

void WriteModemSettings(platform::StreamWriter& out, const ModemSettings& s) {
  out.Type(kModemSettingsType);
  out.FixedText(s.Port, ModemSettings::kPortWidth);
  out.FixedText(s.ModemType, ModemSettings::kModemTypeWidth);
  out.FixedText(s.DialCommand, ModemSettings::kCommandWidth);
  out.FixedText(s.InitString, ModemSettings::kInitWidth);
  out.FixedText(s.EscapeSequence, ModemSettings::kCommandWidth);
  out.FixedText(s.OffHookCommand, ModemSettings::kCommandWidth);
  out.FixedText(s.HangUpCommand, ModemSettings::kCommandWidth);
  out.FixedText(s.LocalAreaCode, ModemSettings::kCommandWidth);
  out.FixedText(s.ResetCommand, ModemSettings::kCommandWidth);
  out.FixedText(s.PauseChar, ModemSettings::kPauseWidth);
  out.U8(s.PulseDialling);
  out.Bytes(s.PortState.data(), s.PortState.size());
  out.U16(kNumberHistoryType);
  // NumberHistory is a public member and may have been filled past ten directly. The count written
  // must match the entries that follow, as the reader relies on it.
  size_t count = std::min(s.NumberHistory.size(), kNumberHistoryCapacity);
  out.U16(static_cast<uint16_t>(count));
  out.U16(static_cast<uint16_t>(kNumberHistoryCapacity));
  out.U16(0);
  for (size_t i = 0; i < count; ++i) out.LongText(s.NumberHistory[i]);
  out.U8(0);
}

bool ReadModemSettings(platform::StreamReader& in, ModemSettings* settings) {
  // Filled as a local and moved out only at the end, which leaves the caller's settings untouched
  // on every failure.
  ModemSettings s;
  in.FixedText(ModemSettings::kPortWidth, &s.Port);
  in.FixedText(ModemSettings::kModemTypeWidth, &s.ModemType);
  in.FixedText(ModemSettings::kCommandWidth, &s.DialCommand);
  in.FixedText(ModemSettings::kInitWidth, &s.InitString);
  in.FixedText(ModemSettings::kCommandWidth, &s.EscapeSequence);
  in.FixedText(ModemSettings::kCommandWidth, &s.OffHookCommand);
  in.FixedText(ModemSettings::kCommandWidth, &s.HangUpCommand);
  in.FixedText(ModemSettings::kCommandWidth, &s.LocalAreaCode);
  in.FixedText(ModemSettings::kCommandWidth, &s.ResetCommand);
  in.FixedText(ModemSettings::kPauseWidth, &s.PauseChar);
  in.U8(&s.PulseDialling);
  in.Bytes(s.PortState.data(), s.PortState.size());
  uint16_t listType = 0;
  in.U16(&listType);
  // The reads above aren't checked singly; this one test covers them before listType decides what
  // follows.
  if (in.Failed()) return false;
  std::vector<std::string> history;
  if (listType == kNumberHistoryType) {
    uint16_t count = 0, capacity = 0, delta = 0;
    in.U16(&count);
    in.U16(&capacity);
    in.U16(&delta);
    // Entries beyond ten are still read, so that the byte after the list is found at its right
    // place; SetNumberHistory trims them later.
    for (uint16_t i = 0; i < count && !in.Failed(); ++i) {
      std::string number;
      if (in.LongText(&number)) history.push_back(std::move(number));
    }
    uint8_t duplicates = 0;
    in.U8(&duplicates);
    if (in.Failed()) return false;
  } else if (listType != 0) {
    return false;  // not a list this record can hold
  }
  s.SetNumberHistory(std::move(history));
  *settings = std::move(s);
  return true;
}

}  // namespace phone
