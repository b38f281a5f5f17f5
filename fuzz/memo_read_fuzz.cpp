// Feeds arbitrary bytes to the memo reader as a memo file, with a wrap width and buffer size
// taken from the input; then writes a text cut from the input and reads it back.
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/errors.h"
#include "engine/memo_file.h"
#include "mem_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  static fuzz::MemEnv env;
  env.Clear();
  const uint8_t width = data[0];
  const uint16_t bufferSize = static_cast<uint16_t>(data[1] | (data[2] << 8));
  const uint8_t textLength = data[3];
  data += 4;
  size -= 4;
  size_t textBytes = std::min<size_t>(textLength, size);
  std::string text(reinterpret_cast<const char*>(data), textBytes);
  env.Put("m.dbt", std::string(reinterpret_cast<const char*>(data + textBytes), size - textBytes));
  base::os::SetEnv(&env);
  engine::AbortOff();
  engine::DbErrorCode = 0;

  auto memo = engine::OpenMemo("m.dbt");
  if (!memo) __builtin_trap();
  // The exact size: ASan sees any byte written past the caller's buffer.
  std::vector<char> buf(bufferSize);
  for (int32_t block : {0, 1, 2, 3, 7, -1, 0x3FFFFF, 0x400000}) {
    engine::DbErrorCode = 0;
    engine::ReadMemoFrom(*memo, block, buf.data(), bufferSize, width, 1);
  }

  // A text without line ends, end marks, soft returns or zero bytes comes back as written.
  text.erase(std::remove_if(text.begin(), text.end(),
                            [](char c) { return c == '\r' || c == '\n' || c == 0x1A || c == '\x8D' || c == 0; }),
             text.end());
  engine::DbErrorCode = 0;
  int32_t block = engine::WriteMemoTo(*memo, text.c_str(), width);
  if (text.empty()) {
    if (block != 0) __builtin_trap();
  } else {
    if (block <= 0 || engine::DbErrorCode != 0) __builtin_trap();
    std::vector<char> back(text.size() + 3);
    if (!engine::ReadMemoFrom(*memo, block, back.data(), static_cast<uint16_t>(back.size()), 0, 1)) __builtin_trap();
    if (std::string(back.data()) != text + "\r\n") __builtin_trap();
  }
  engine::CloseMemo(memo);
  return 0;
}
