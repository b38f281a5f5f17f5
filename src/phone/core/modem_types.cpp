/*
 * Reads the modem type list from disk on each call and picks single fields out of its lines by
 * position. Names and init texts both come through ReadLines and Field, so a name's index in the
 * returned list is also the index to ask the init text with. Blank lines count too; dropping them
 * would shift that index.
 */
#include "phone/core/modem_types.h"

#include <filesystem>
#include <fstream>

namespace phone {
namespace {

// The lines of the file, each cut at the line length, without its line end.
std::optional<std::vector<std::string>> ReadLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kModemTypeLineLength) line.resize(kModemTypeLineLength);
    lines.push_back(std::move(line));
  }
  return lines;
}

// Field 1 of "A;B;C": the loop steps past the first semicolon to start 2, the next one is at 3, so
// "B" comes back.
std::string Field(const std::string& line, size_t n) {
  size_t start = 0;
  for (size_t i = 0; i < n; ++i) {
    size_t semi = line.find(';', start);
    if (semi == std::string::npos) return {};
    start = semi + 1;
  }
  size_t end = line.find(';', start);
  return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

std::vector<std::string> ReadModemTypeNames(const std::string& path) {
  std::vector<std::string> names;
  if (auto lines = ReadLines(path))
    for (const std::string& line : *lines) names.push_back(Field(line, 0));
  return names;
}

std::optional<std::string> ReadModemTypeInit(const std::string& path, size_t index) {
  auto lines = ReadLines(path);
  // The file is read again here and may have become shorter since the names were listed.
  if (!lines || index >= lines->size()) return std::nullopt;
  return Field((*lines)[index], 1);
}

std::string ModemTypesPath(const std::string& startDirectory, const std::string& programDirectory) {
  std::error_code ec;
  std::filesystem::path own = std::filesystem::path(startDirectory) / kModemTypesName;
  // With the error_code overload a path that cannot be checked counts as absent instead of
  // throwing.
  if (!startDirectory.empty() && std::filesystem::exists(own, ec)) return own.string();
  // Installed, the program is in bin/ and what it ships in share/korven/.
  const std::filesystem::path shipped =
      (std::filesystem::path(programDirectory) / ".." / "share" / "korven" / kModemTypesName).lexically_normal();
  if (!std::filesystem::exists(std::filesystem::path(programDirectory) / kModemTypesName, ec) &&
      std::filesystem::exists(shipped, ec))
    return shipped.string();
  // Also the answer when no copy exists; the readers then find no file.
  return (std::filesystem::path(programDirectory) / kModemTypesName).string();
}

}  // namespace phone
