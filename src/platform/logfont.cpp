/*
 * Converts a logical font between its fields and the 50-byte record, byte by byte, so that neither
 * the machine's byte order nor the struct's padding gets into the stored form. Encode and Decode
 * use the same offsets and must be changed together.
 */
#include "platform/logfont.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// Low byte first: -12 is 0xFFF4 and is stored as F4 FF, from which Get16 makes -12 again through
// the cast to a signed 16-bit value.
void Put16(uint8_t* at, int16_t v) {
  at[0] = static_cast<uint8_t>(static_cast<uint16_t>(v) & 0xFF);
  at[1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
}
int16_t Get16(const uint8_t* at) { return static_cast<int16_t>(at[0] | (at[1] << 8)); }

}  // namespace

std::string LogFont::FaceName() const {
  // A decoded name may fill all 32 bytes without a terminator; find then returns the end and the
  // whole array is the name.
  const char* end = std::find(faceName.begin(), faceName.end(), '\0');
  return std::string(faceName.begin(), end);
}

void LogFont::SetFaceName(const std::string& name) {
  faceName.fill('\0');
  std::memcpy(faceName.data(), name.data(), std::min(name.size(), kFaceSize - 1));
}

void LogFont::Encode(uint8_t* out) const {
  Put16(out + 0, height);
  Put16(out + 2, width);
  Put16(out + 4, escapement);
  Put16(out + 6, orientation);
  Put16(out + 8, weight);
  const uint8_t bytes[8] = {italic, underline, strikeOut, charSet,
                            outPrecision, clipPrecision, quality, pitchAndFamily};
  std::memcpy(out + 10, bytes, 8);
  std::memcpy(out + 18, faceName.data(), kFaceSize);
}

LogFont LogFont::Decode(const uint8_t* in) {
  LogFont f;
  f.height = Get16(in + 0);
  f.width = Get16(in + 2);
  f.escapement = Get16(in + 4);
  f.orientation = Get16(in + 6);
  f.weight = Get16(in + 8);
  f.italic = in[10];
  f.underline = in[11];
  f.strikeOut = in[12];
  f.charSet = in[13];
  f.outPrecision = in[14];
  f.clipPrecision = in[15];
  f.quality = in[16];
  f.pitchAndFamily = in[17];
  std::memcpy(f.faceName.data(), in + 18, kFaceSize);
  return f;
}

std::array<uint8_t, LogFont::kSize> LogFont::Bytes() const {
  std::array<uint8_t, kSize> out{};
  Encode(out.data());
  return out;
}

}  // namespace platform
