/*
 * Counts UTF-8 characters by their lead bytes, without checking that the text is well formed.
 */
#include "base/text_util.h"

namespace base {
namespace {
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
}  // namespace

std::string Utf8Prefix(std::string_view text, size_t maxChars) {
  size_t chars = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (!IsContinuation(static_cast<unsigned char>(text[i]))) {
      // Stops at a lead byte, so the last counted character keeps its continuation bytes.
      if (chars == maxChars) break;
      ++chars;
    }
    ++i;
  }
  return std::string(text.substr(0, i));
}

size_t Utf8Length(std::string_view text) {
  size_t n = 0;
  for (char c : text)
    if (!IsContinuation(static_cast<unsigned char>(c))) ++n;
  return n;
}

}  // namespace base
