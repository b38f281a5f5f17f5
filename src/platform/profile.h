// Private profile files (KORVEN.INI, SUNMEADW.INI, INSTALL.INI, format files with sections):
// one reader/writer with the rules the sibling programs and the installer rely on.
//
//   - Section and key names are compared without regard to letter case and to blanks and
//     tabs around them; "[Export    ]" is found as "export".
//   - Names are written exactly as the caller gives them (blank-padded section names stay
//     padded); an existing line is replaced in place, the rest of the file is kept as it was.
//   - A value is the text after the first "=", without surrounding blanks; a value enclosed in
//     matching quotes loses them. It is read up to a length: at most size − 1 characters.
//   - Lines starting with ";" are comments. A missing file reads as empty.
//   - New lines end with CR LF unless the file already uses LF alone.
//
// Files are read and written through the engine's file layer; a write goes to a temporary
// file that then replaces the old one, so a failed write leaves the old file intact.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::profile {

// The value of key in section, at most size − 1 characters; def when the key is missing.
std::string GetString(const std::string& file, std::string_view section, std::string_view key,
                      std::string_view def, size_t size);
// A whole number at the start of the value (optional sign, decimal digits); def when the key
// is missing or the value does not start with a number.
int GetInt(const std::string& file, std::string_view section, std::string_view key, int def);
// The keys of a section in file order, as written in the file.
std::vector<std::string> GetKeys(const std::string& file, std::string_view section);
// The keys of a section with their values (as GetString reads them, uncut), in file order; one
// reading of the file for a whole list.
std::vector<std::pair<std::string, std::string>> GetEntries(const std::string& file, std::string_view section);
// A value read as GetInt reads it.
int ToInt(std::string_view value, int def);
// The section names in file order, as written in the file.
std::vector<std::string> GetSections(const std::string& file);

// Sets key = value in section, creating the section and the file when needed.
bool WriteString(const std::string& file, std::string_view section, std::string_view key,
                 std::string_view value);
// Removes a key, or a whole section with its keys. Removing what is not there succeeds.
bool DeleteKey(const std::string& file, std::string_view section, std::string_view key);
bool DeleteSection(const std::string& file, std::string_view section);

// True when the two names are equal by the rule above.
bool SameName(std::string_view a, std::string_view b);

}  // namespace platform::profile
