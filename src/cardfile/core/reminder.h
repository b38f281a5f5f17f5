// The hand-over of birthday reminders to the sibling reminder program (VIGILAR): each change of
// a card's "Erinnern" wish appends one line to that program's IMPORT.TXT. The file is only ever
// appended to here; the reminder program reads and empties it.
//
//   LINE (Windows-1252, ends with CR LF)
//   "E;" when the reminder is wanted, "L;" when it is withdrawn
//   the birthday as the 8-character display date ("24.12.60")
//   ";" surname "," first name ";" info line       (each without trailing blanks)
#pragma once

#include <string>

#include "cardfile/core/schema.h"

namespace cardfile {

// The line for a card, without its line end; empty when the card has no birthday.
std::string ReminderLine(const CardRecord& record);

// Appends the card's line to importPath (created when missing). Nothing happens without an
// import path (the reminder program is not installed), for a path shorter than 12 characters,
// for a card without a birthday, or when the file cannot be opened. True when a line was written.
bool HandOverReminder(const std::string& importPath, const CardRecord& record);

}  // namespace cardfile
