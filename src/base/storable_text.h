// Whether a card file can store a text, asked by the edits of stored texts as the user types.
// Widgets include this, not the conversions: they never convert card text themselves.
#pragma once

#include <string_view>

namespace base {

// True for well-formed UTF-8 whose every character Windows-1252 holds.
bool FitsCp1252(std::string_view utf8);

}  // namespace base
