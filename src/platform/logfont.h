// The Windows 3.x logical-font record (LOGFONT) as the card file's settings (.DCF) and the
// print formats (.PDR) store it: 50 bytes, integers little-endian.
//
//   OFFSET SIZE MEANING
//   0      2    height (signed): < 0 the character height, > 0 the cell height (character
//               height + internal leading), 0 the default; in the device's units
//   2      2    width: average character width, 0 = as the face has it
//   4      2    escapement (tenths of a degree)
//   6      2    orientation
//   8      2    weight: 400 normal, 700 bold, 0 = don't care
//   10     1    italic
//   11     1    underline
//   12     1    strike-out
//   13     1    character set
//   14     1    output precision
//   15     1    clip precision
//   16     1    quality
//   17     1    pitch (low two bits) and family (high four bits)
//   18     32   face name, zero-terminated (Windows-1252)
//
// Every byte lies in a field, so a record decoded and encoded again comes back byte for byte,
// bytes after the face name's terminator included.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

struct LogFont {
  static constexpr size_t kSize = 50;
  static constexpr size_t kFaceSize = 32;

  int16_t height = 0;
  int16_t width = 0;
  int16_t escapement = 0;
  int16_t orientation = 0;
  int16_t weight = 0;
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t strikeOut = 0;
  uint8_t charSet = 0;
  uint8_t outPrecision = 0;
  uint8_t clipPrecision = 0;
  uint8_t quality = 0;
  uint8_t pitchAndFamily = 0;
  std::array<char, kFaceSize> faceName{};

  // The face name up to its terminator; setting one cuts it to 31 bytes and clears the rest.
  std::string FaceName() const;
  void SetFaceName(const std::string& name);

  void Encode(uint8_t* out) const;  // kSize bytes
  static LogFont Decode(const uint8_t* in);
  std::array<uint8_t, kSize> Bytes() const;

  bool operator==(const LogFont&) const = default;
};

}  // namespace platform
