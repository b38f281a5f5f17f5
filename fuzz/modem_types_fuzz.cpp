// Reads arbitrary bytes as Modem.txt: the names of every line and the initialisation texts,
// one line after another, and nothing for a line past the end.
#include <cstdint>
#include <string>

#include "phone/core/modem_types.h"
#include "scratch_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ScratchDir& dir = fuzz::Scratch();
  dir.Write(phone::kModemTypesName, std::string(reinterpret_cast<const char*>(data), size));
  const std::string path = dir.File(phone::kModemTypesName);
  const std::vector<std::string> names = phone::ReadModemTypeNames(path);
  if (names.size() > size) __builtin_trap();
  for (const std::string& name : names)
    if (name.size() > phone::kModemTypeLineLength || name.find(';') != std::string::npos) __builtin_trap();
  for (size_t i = 0; i < names.size() && i < 4; ++i) {
    auto init = phone::ReadModemTypeInit(path, i);
    if (!init || init->size() > phone::kModemTypeLineLength || init->find(';') != std::string::npos) __builtin_trap();
  }
  if (phone::ReadModemTypeInit(path, names.size())) __builtin_trap();
  return 0;
}
