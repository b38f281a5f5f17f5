// Small helpers for UTF-8 texts in program strings.
#pragma once

#include <string>
#include <string_view>

namespace base {

// The first maxChars characters of a UTF-8 text (never cutting inside a character).
std::string Utf8Prefix(std::string_view text, size_t maxChars);
size_t Utf8Length(std::string_view text);

}  // namespace base
