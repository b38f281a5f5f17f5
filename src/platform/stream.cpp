/*
 * Turns record fields into little-endian bytes and back, whatever the machine's own byte order.
 * The writer appends to one string. The reader walks a view of bytes it does not own, taking them
 * through Take, which checks the space left and moves the position. A failed read marks the reader
 * for good, so a caller can run through a whole record and ask Failed() once.
 */
#include "platform/stream.h"

#include <algorithm>
#include <cstring>

namespace platform {

void StreamWriter::U8(uint8_t v) { data_.push_back(static_cast<char>(v)); }

void StreamWriter::U16(uint16_t v) {
  data_.push_back(static_cast<char>(v & 0xFF));
  data_.push_back(static_cast<char>(v >> 8));
}

void StreamWriter::I32(int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) data_.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

void StreamWriter::FixedText(std::string_view text, size_t width) {
  if (width == 0) return;
  // One byte of the width is kept for the closing zero: "ABCDE" in width 4 becomes "ABC" and one
  // zero.
  size_t n = std::min(text.size(), width - 1);
  // A zero inside the text ends it, as it would on reading.
  size_t z = text.find('\0');
  if (z != std::string_view::npos) n = std::min(n, z);
  data_.append(text.data(), n);
  data_.append(width - n, '\0');
}

void StreamWriter::ShortText(std::string_view text, size_t maxChars) {
  // The length must fit its single byte, hence 255. The padding below makes the field 1 + maxChars
  // bytes long for every text.
  size_t n = std::min({text.size(), maxChars, size_t{255}});
  U8(static_cast<uint8_t>(n));
  data_.append(text.data(), n);
  data_.append(maxChars - n, '\0');
}

void StreamWriter::LongText(std::string_view text) {
  size_t n = std::min(text.size(), size_t{0xFFFF});
  U16(static_cast<uint16_t>(n));
  data_.append(text.data(), n);
}

void StreamWriter::Bytes(const void* data, size_t n) { data_.append(static_cast<const char*>(data), n); }

bool StreamReader::Take(size_t n, const char** at) {
  // Comparing n with the bytes left, instead of adding it to pos_, cannot overflow.
  if (failed_ || n > Remaining()) {
    failed_ = true;
    return false;
  }
  *at = data_.data() + pos_;
  pos_ += n;
  return true;
}

bool StreamReader::U8(uint8_t* v) {
  const char* p;
  if (!Take(1, &p)) return false;
  *v = static_cast<uint8_t>(p[0]);
  return true;
}

bool StreamReader::U16(uint16_t* v) {
  const char* p;
  if (!Take(2, &p)) return false;
  *v = static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | (static_cast<uint8_t>(p[1]) << 8));
  return true;
}

bool StreamReader::I16(int16_t* v) {
  uint16_t u;
  if (!U16(&u)) return false;
  *v = static_cast<int16_t>(u);
  return true;
}

bool StreamReader::I32(int32_t* v) {
  const char* p;
  if (!Take(4, &p)) return false;
  uint32_t u = 0;
  // The cast to uint8_t comes first because char may be signed: 0x80 would otherwise widen to
  // 0xFFFFFF80 and spoil the higher bytes.
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(static_cast<uint8_t>(p[i])) << (8 * i);
  *v = static_cast<int32_t>(u);
  return true;
}

bool StreamReader::FixedText(size_t width, std::string* text) {
  const char* p;
  if (width == 0 || !Take(width, &p)) return width == 0;
  size_t n = 0;
  while (n < width - 1 && p[n] != '\0') ++n;
  text->assign(p, n);
  return true;
}

bool StreamReader::ShortText(size_t maxChars, std::string* text) {
  const char* p;
  if (!Take(1 + maxChars, &p)) return false;
  // A stored length above maxChars is cut to it; the position has moved past the whole field
  // either way.
  size_t n = std::min<size_t>(static_cast<uint8_t>(p[0]), maxChars);
  text->assign(p + 1, n);
  return true;
}

bool StreamReader::LongText(std::string* text) {
  size_t start = pos_;
  uint16_t n;
  if (!U16(&n)) return false;
  const char* p;
  if (!Take(n, &p)) {
    // The position returns to the length field, but failed_ stays set, so later reads still fail.
    pos_ = start;
    return false;
  }
  text->assign(p, n);
  return true;
}

bool StreamReader::Bytes(void* out, size_t n) {
  const char* p;
  if (!Take(n, &p)) return false;
  std::memcpy(out, p, n);
  return true;
}

}  // namespace platform
