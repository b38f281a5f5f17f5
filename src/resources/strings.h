// The program's string table: every numbered text, addressed by its number.
//
// The texts are UTF-8. A "\r" inside a text is a line break, as the prompts show it.
//
//   0 … 5          hints for the top-level menus by position
//   101 … 999      hints for the menu commands by command id (also 24335 … 24338)
//   1001 … 1018    hints of the tool-bar buttons (1001 + button index)
//   1101 … 1118    default labels of the 18 display fields
//   2006 … 2053    messages
//   10000 …        lines of the credits in the about box, without gaps
#pragma once

#include <string>
#include <string_view>

namespace resources {

// The text with that number, or an empty view when the table has none.
std::string_view StringText(int id);
bool HasString(int id);

// The text copied into one shared buffer of 255 characters; the pointer stays valid, but the
// text is overwritten by the next call, so callers use or copy it at once. An unknown number
// gives an empty text.
const char* ResourceText(int id);

constexpr int kResourceTextChars = 255;
constexpr int kFirstCreditLine = 10000;

}  // namespace resources
