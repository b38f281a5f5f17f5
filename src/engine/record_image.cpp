// The typed record image: scatter (raw record -> image) and gather (image -> raw record).
//
// Image layout per field, in field order after the one-byte deletion flag:
//   C(L)            L+1  length byte, then the text
//   D               11   length byte, then the display date (capacity 10, 8 used)
//   N/F, decimals   6    Real48
//   N/F, none       4    int32 little-endian
//   M               4    int32 memo block number
//   L               1    1 = true
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/dates.h"
#include "engine/work_area.h"
#include "engine/work_area_internal.h"

namespace engine {

namespace {

void PutInt32(uint8_t* p, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

int32_t GetInt32(const uint8_t* p) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(p[i]) << (8 * i);
  return static_cast<int32_t>(u);
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

// A decimal number the way the stored text holds it: optional sign, digits, optional
// fraction and exponent. Anything else (commas, letters, "inf") does not convert.
bool ParseReal(const std::string& text, double* out) {
  if (text.empty()) return false;
  size_t i = 0;
  if (text[i] == '+' || text[i] == '-') ++i;
  bool digits = false;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, digits = true;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, digits = true;
  }
  if (!digits) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    bool exp = false;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, exp = true;
    if (!exp) return false;
  }
  if (i != text.size()) return false;
  *out = std::strtod(text.c_str(), nullptr);
  return std::isfinite(*out);
}

bool ParseInt32(const std::string& text, int32_t* out) {
  if (text.empty()) return false;
  size_t i = 0;
  bool neg = false;
  if (text[i] == '+' || text[i] == '-') neg = text[i++] == '-';
  if (i == text.size()) return false;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    v = v * 10 + (text[i] - '0');
    if (v > 2147483648LL) return false;
  }
  if (neg) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

// Right-aligns text in a field of width w; text that does not fit fills the field with '*'.
void PutRightAligned(uint8_t* dst, int w, const std::string& text) {
  if (static_cast<int>(text.size()) > w) {
    std::memset(dst, '*', w);
    return;
  }
  int pad = w - static_cast<int>(text.size());
  std::memset(dst, ' ', pad);
  std::memcpy(dst + pad, text.data(), text.size());
}

// The display date has a two-digit year, so turning it back into a stored date guesses the
// century. When the image still shows the date the record holds (the caller left it alone),
// the stored date is kept: a birthday in 1964 must not become 2064 because another field of
// the card was changed. A year written with four digits is taken as written anyway.
bool ShowsStoredDate(const std::string& shown, const std::string& stored) {
  if (Trim(stored).empty()) return false;
  std::string text = shown;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text == StoredToDisplay(stored);
}

}  // namespace

int ImageFieldSize(const FieldDesc& f) {
  switch (f.type) {
    case 'C': return f.length + 1;
    case 'D': return 11;
    case 'N':
    case 'F': return f.decimals > 0 ? 6 : 4;
    case 'M': return 4;
    case 'L': return 1;
    default: return 0;
  }
}

uint16_t ImageSizeFor(const DbfTable& table) {
  int size = 1;
  for (const auto& f : table.fields) size += ImageFieldSize(f);
  return static_cast<uint16_t>(size);
}

int ImageFieldOffset(const DbfTable& table, int n) {
  int off = 1;
  for (int i = 0; i < n - 1 && i < static_cast<int>(table.fields.size()); ++i) off += ImageFieldSize(table.fields[i]);
  return off;
}

// Real48: byte 0 is the exponent with bias 129 (0 means the value 0), bytes 1-5 hold the
// 39 fraction bits below the implicit leading 1, little-endian, with the sign in the top bit
// of byte 5.
void DoubleToReal48(double v, uint8_t out[6]) {
  std::memset(out, 0, 6);
  if (v == 0 || !std::isfinite(v)) {
    if (std::isinf(v)) v = v > 0 ? 1.7e38 : -1.7e38;
    else return;
  }
  bool neg = v < 0;
  int e = 0;
  double m = std::frexp(std::fabs(v), &e);  // 0.5 <= m < 1
  uint64_t frac = static_cast<uint64_t>(std::llround((m * 2 - 1) * 549755813888.0));  // 2^39
  int exp = e + 128;
  if (frac >= (1ULL << 39)) {  // rounding carried into the next power of two
    frac = 0;
    ++exp;
  }
  if (exp <= 0) return;  // too small: zero
  if (exp > 255) {       // too large: the greatest Real48
    exp = 255;
    frac = (1ULL << 39) - 1;
  }
  out[0] = static_cast<uint8_t>(exp);
  for (int i = 0; i < 5; ++i) out[1 + i] = static_cast<uint8_t>(frac >> (8 * i));
  out[5] = static_cast<uint8_t>((out[5] & 0x7F) | (neg ? 0x80 : 0));
}

double Real48ToDouble(const uint8_t in[6]) {
  if (in[0] == 0) return 0;
  uint64_t frac = 0;
  for (int i = 0; i < 5; ++i) frac |= static_cast<uint64_t>(in[1 + i]) << (8 * i);
  bool neg = (frac >> 39) & 1;
  frac &= (1ULL << 39) - 1;
  double m = 1.0 + static_cast<double>(frac) / 549755813888.0;
  double v = std::ldexp(m, in[0] - 129);
  return neg ? -v : v;
}

void ClearImage(const DbfTable& table, uint8_t* image) {
  image[0] = 0;
  uint8_t* p = image + 1;
  for (const auto& f : table.fields) {
    int size = ImageFieldSize(f);
    std::memset(p, 0, size);
    if (f.type == 'C') {
      p[0] = f.length;
      std::memset(p + 1, ' ', f.length);
    } else if (f.type == 'D') {
      std::string blank = BlankDisplayDate();
      if (blank.size() > 10) blank.resize(10);
      p[0] = static_cast<uint8_t>(blank.size());
      std::memcpy(p + 1, blank.data(), blank.size());
    }
    p += size;
  }
}

namespace detail {

void ScatterField(const FieldDesc& f, const uint8_t* rec, uint8_t* p) {
  const uint8_t* raw = rec + f.offset;
  // The common types are copied straight from the record; only dates and numbers take
  // the detour through a text.
  switch (f.type) {
    case 'C':
      p[0] = f.length;
      std::memcpy(p + 1, raw, f.length);
      return;
    case 'L':
      p[0] = (raw[0] == 'T' || raw[0] == 't' || raw[0] == 'Y' || raw[0] == 'y') ? 1 : 0;
      return;
    default:
      break;
  }
  int size = ImageFieldSize(f);
  std::string text(reinterpret_cast<const char*>(raw), f.length);
  std::memset(p, 0, size);
  switch (f.type) {
    case 'D': {
      std::string shown =
          text.find_first_not_of(' ') == std::string::npos ? BlankDisplayDate() : StoredToDisplay(text);
      if (shown.size() > 10) shown.resize(10);
      p[0] = static_cast<uint8_t>(shown.size());
      std::memcpy(p + 1, shown.data(), shown.size());
      break;
    }
    case 'N':
    case 'F':
      if (f.decimals > 0) {
        double v = 0;
        if (!ParseReal(Trim(text), &v)) v = 0;
        DoubleToReal48(v, p);
      } else {
        int32_t v = 0;
        if (!ParseInt32(Trim(text), &v)) v = 0;
        PutInt32(p, v);
      }
      break;
    case 'M': {
      int32_t v = 0;
      size_t b = text.find_first_not_of(' ');
      if (b == std::string::npos || !ParseInt32(text.substr(b), &v)) v = 0;
      PutInt32(p, v);
      break;
    }
    default:
      break;
  }
}

}  // namespace detail

void ScatterRecord(const DbfTable& table, uint8_t* image) {
  const uint8_t* rec = table.record.data();
  image[0] = rec[0] == '*' ? 1 : 0;
  uint8_t* p = image + 1;
  for (const auto& f : table.fields) {
    detail::ScatterField(f, rec, p);
    p += ImageFieldSize(f);
  }
}

void GatherRecord(const DbfTable& table, const uint8_t* image, uint8_t* record) {
  record[0] = image[0] ? '*' : ' ';
  const uint8_t* p = image + 1;
  for (const auto& f : table.fields) {
    uint8_t* dst = record + f.offset;
    switch (f.type) {
      case 'C': {
        int n = p[0] < f.length ? p[0] : f.length;
        std::memcpy(dst, p + 1, n);
        std::memset(dst + n, ' ', f.length - n);
        break;
      }
      case 'D': {
        int n = p[0] < 10 ? p[0] : 10;
        std::string shown(reinterpret_cast<const char*>(p + 1), n);
        if (ShowsStoredDate(shown, std::string(reinterpret_cast<const char*>(dst), f.length))) break;
        std::string stored = Trim(shown).empty() || shown == BlankDisplayDate() ? std::string() : DisplayToStored(shown);
        if (Trim(stored).empty()) stored.clear();
        stored.resize(f.length, ' ');
        std::memcpy(dst, stored.data(), f.length);
        break;
      }
      case 'N':
      case 'F': {
        std::string text;
        if (f.decimals > 0) {
          // Halves round away from zero (0.25 with one decimal is 0.3), as in the stored
          // texts users know; printf alone would round the binary value to even.
          double scale = std::pow(10.0, f.decimals);
          double v = std::round(Real48ToDouble(p) * scale) / scale;
          char buf[400];
          std::snprintf(buf, sizeof buf, "%.*f", static_cast<int>(f.decimals), v);
          text = buf;
        } else {
          text = std::to_string(GetInt32(p));
        }
        PutRightAligned(dst, f.length, text);
        break;
      }
      case 'M':
        PutRightAligned(dst, f.length, std::to_string(GetInt32(p)));
        break;
      case 'L':
        dst[0] = p[0] ? 'T' : 'F';
        break;
      default:
        break;
    }
    p += ImageFieldSize(f);
  }
}

}  // namespace engine
