// The modem and line settings the dialler uses; one object for the whole run of the program,
// loaded from KV.CFG at start and written back when the main window closes.
//
// Record type 103 in KV.CFG (offsets from the start of the record, little-endian):
//
//   OFFSET  SIZE  MEANING
//      0      2   type number 103
//      2      6   Port               zero-terminated text in a fixed buffer
//      8     36   ModemType
//     44     11   DialCommand
//     55     61   InitString
//    116     11   EscapeSequence
//    127     11   OffHookCommand
//    138     11   HangUpCommand
//    149     11   LocalAreaCode
//    160     11   ResetCommand
//    171      3   PauseChar
//    174      1   PulseDialling      1 = pulse, 0 = tone
//    175     25   PortState          the serial port's control block as last set
//    200      2   type of the history list: 69, or 0 for no list (nothing follows then)
//    202      2   number of entries
//    204      2   capacity (10)
//    206      2   growth step (0)
//    208      …   each entry: 16-bit length L, then L bytes without terminator
//      …      1   duplicates allowed (0)
//
// The bytes after a text's terminating zero carry no meaning and are ignored on reading.
// Texts are stored as the user typed them (8-bit, Windows character set).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/stream.h"

namespace phone {

constexpr uint16_t kModemSettingsType = 103;
constexpr uint16_t kNumberHistoryType = 69;
constexpr size_t kNumberHistoryCapacity = 10;

struct ModemSettings {
  // Buffer widths including the terminating zero.
  static constexpr size_t kPortWidth = 6, kModemTypeWidth = 36, kCommandWidth = 11, kInitWidth = 61,
                          kPauseWidth = 3, kPortStateSize = 25;

  std::string Port = "COM1";
  std::string ModemType = "Hayes compatible";
  std::string DialCommand = "AT DP ";
  std::string InitString = "AT S0=0 Q0 V1^M";
  std::string EscapeSequence = "+++";
  std::string OffHookCommand = "AT DP W";
  std::string HangUpCommand = "AT H0";
  std::string LocalAreaCode;
  std::string ResetCommand = "Z";
  std::string PauseChar = "-";
  uint8_t PulseDialling = 1;
  std::array<uint8_t, kPortStateSize> PortState{};
  // Up to ten numbers, sorted in ascending byte order, without duplicates.
  std::vector<std::string> NumberHistory;

  // Replaces the history: sorted, duplicates dropped, the first ten kept.
  void SetNumberHistory(std::vector<std::string> numbers);

  bool operator==(const ModemSettings&) const = default;
};

// Writes the whole record, type number included.
void WriteModemSettings(platform::StreamWriter& out, const ModemSettings& settings);
// Reads the record after its type number. False (and *settings unchanged) when the bytes end
// early or the history list is malformed.
bool ReadModemSettings(platform::StreamReader& in, ModemSettings* settings);

}  // namespace phone
