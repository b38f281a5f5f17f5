// Modem.txt: the list of modem types the modem dialog offers. One type per line; fields are
// separated by ";": the type's name, then its initialisation text; further fields are ignored.
// Lines keep their file order and a type is known by its line position. The file is optional.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace phone {

constexpr char kModemTypesName[] = "Modem.txt";
constexpr size_t kModemTypeLineLength = 255;

// The first field of every line (Windows-1252 bytes); empty when the file is missing.
std::vector<std::string> ReadModemTypeNames(const std::string& path);
// The second field of the line at position index (empty when the line has none), or nullopt
// when the file or the line is not there.
std::optional<std::string> ReadModemTypeInit(const std::string& path, size_t index);

// Where Modem.txt is read from: the start directory's own copy, else the one shipped beside
// the program.
std::string ModemTypesPath(const std::string& startDirectory, const std::string& programDirectory);

}  // namespace phone
