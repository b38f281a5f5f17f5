/*
 * Converts text between Windows-1252, code page 850 and UTF-8 by way of Unicode code points. Two
 * tables give the code points of the bytes that need a lookup, and the same tables are searched
 * backwards for the return trip, so both directions stay in step. The UTF-8 conversions run
 * through two templates that take the byte mapping as a parameter; the conversions between the two
 * code pages skip UTF-8 and chain the mappings directly. A mapping to bytes answers -1 for a
 * character it lacks, and its callers turn that into '?'.
 */
#include "base/charset.h"

#include <cstdint>

namespace base {
namespace {

// Indexed by byte minus 0x80, so the position is the mapping: byte 0x81 is entry 1, U+00FC. Moving
// an entry changes both directions.
const char16_t kCp850High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557,
    0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB,
    0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9,
    0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0};

// 0x80-0x9F of Windows-1252; the five unassigned bytes map to the C1 controls of the same
// value so that any byte survives a round trip.
const char16_t kCp1252Low[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t Cp850ToCode(unsigned char c) { return c < 0x80 ? c : kCp850High[c - 0x80]; }
char32_t Cp1252ToCode(unsigned char c) {
  if (c < 0x80 || c >= 0xA0) return c;
  return kCp1252Low[c - 0x80];
}

int CodeToCp850(char32_t u) {
  if (u < 0x80) return static_cast<int>(u);
  for (int i = 0; i < 128; ++i)
    if (kCp850High[i] == u) return 0x80 + i;
  return -1;
}
// U+0080 to U+009F must go through the table, since those bytes mostly stand for other characters:
// U+0081 is found at entry 1 and gives 0x81, but U+0080 is not in the table and gives -1.
int CodeToCp1252(char32_t u) {
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<int>(u);
  for (int i = 0; i < 32; ++i)
    if (kCp1252Low[i] == u) return 0x80 + i;
  return -1;
}

void AppendUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (u >> 18));
    out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

// Decodes one UTF-8 sequence; a malformed byte is taken as one unknown character.
char32_t NextUtf8(std::string_view s, size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i++]);
  if (c < 0x80) return c;
  int extra = (c >= 0xF0) ? 3 : (c >= 0xE0) ? 2 : (c >= 0xC0) ? 1 : -1;
  if (extra < 0 || i + extra > s.size()) return 0xFFFD;
  // Keeps the payload bits of the lead byte: 5, 4 or 3 for 1, 2 or 3 further bytes. E2 82 AC
  // starts with 2, then gives 0x82, then 0x20AC.
  char32_t u = c & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    unsigned char d = static_cast<unsigned char>(s[i]);
    // The offending byte is not consumed, so it starts the next character: E2 41 yields U+FFFD and
    // then 'A'.
    if ((d & 0xC0) != 0x80) return 0xFFFD;
    u = (u << 6) | (d & 0x3F);
    ++i;
  }
  return u;
}

template <typename ToByte>
std::string FromUtf8(std::string_view s, ToByte toByte) {
  std::string out;
  // Each step consumes at least one byte and emits exactly one, so the result never outgrows this.
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    int b = toByte(NextUtf8(s, i));
    out += static_cast<char>(b < 0 ? '?' : b);
  }
  return out;
}

template <typename ToCode>
std::string ToUtf8(std::string_view s, ToCode toCode) {
  std::string out;
  out.reserve(s.size() + s.size() / 4);
  for (unsigned char c : s) AppendUtf8(out, toCode(c));
  return out;
}

}  // namespace

std::string Cp850ToUtf8(std::string_view s) { return ToUtf8(s, Cp850ToCode); }
std::string Cp1252ToUtf8(std::string_view s) { return ToUtf8(s, Cp1252ToCode); }
std::string Utf8ToCp850(std::string_view s) { return FromUtf8(s, CodeToCp850); }
std::string Utf8ToCp1252(std::string_view s) { return FromUtf8(s, CodeToCp1252); }

bool Utf8ToCp1252Exactly(std::string_view s, std::string* out) {
  // Cleared before s is read, so s must not view the contents of *out.
  out->clear();
  out->reserve(s.size());
  bool exact = true;
  for (size_t i = 0; i < s.size();) {
    const size_t start = i;
    const char32_t u = NextUtf8(s, i);
    const int b = CodeToCp1252(u);
    // A character written in more bytes than it needs is no well-formed UTF-8 either.
    const size_t shortest = u < 0x80 ? 1 : u < 0x800 ? 2 : u < 0x10000 ? 3 : 4;
    if (b < 0 || i - start != shortest) exact = false;
    out->push_back(static_cast<char>(b < 0 ? '?' : b));
  }
  return exact;
}

std::string Cp1252ToCp850(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    // For example 0xE4 becomes U+00E4, found at entry 4, hence 0x84; 0x80 becomes U+20AC, which
    // code page 850 lacks, hence '?'.
    int b = CodeToCp850(Cp1252ToCode(c));
    out += static_cast<char>(b < 0 ? '?' : b);
  }
  return out;
}

std::string Cp850ToCp1252(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    int b = CodeToCp1252(Cp850ToCode(c));
    out += static_cast<char>(b < 0 ? '?' : b);
  }
  return out;
}

}  // namespace base
