// Reads arbitrary bytes as KV.CFG (modem settings and window records) and as a card file's
// settings file (.DCF). Whatever either reader takes must write back to a record that reads
// the same again, and every number the windows use as a position must lie in range.
#include <cstdint>
#include <string>

#include "cardfile/core/settings.h"
#include "scratch_dir.h"
#include "shell/core/kv_cfg.h"

namespace {

void KvCfg(const std::string& bytes) {
  const shell::KvCfgContents read = shell::ParseKvCfg(bytes);
  if (!read.modemRead) {
    if (!read.windows.empty() || !(read.modem == shell::ModemSettings())) __builtin_trap();
    return;
  }
  if (read.modem.NumberHistory.size() > phone::kNumberHistoryCapacity) __builtin_trap();
  const shell::KvCfgContents again = shell::ParseKvCfg(shell::BuildKvCfg(read.modem, read.windows));
  if (!again.modemRead || !(again.modem == read.modem) || again.windows != read.windows) __builtin_trap();
}

void Dcf(const std::string& bytes) {
  fuzz::ScratchDir& dir = fuzz::Scratch();
  dir.Write("a.DCF", bytes);
  cardfile::CardFileSettings s;
  if (!cardfile::ReadSettings(dir.File("a.DCF"), 1024, s)) return;
  if (s.columnCount < 1 || s.columnCount > cardfile::kColumns || s.currentIndex < 1 ||
      s.currentIndex > cardfile::kIndexCount || s.secondRank < 1 || s.secondRank > cardfile::kLabelCount)
    __builtin_trap();
  for (int f = 1; f <= cardfile::kLabelCount; ++f)
    if (s.Label(f).size() >= static_cast<size_t>(cardfile::kLabelSizes[f - 1])) __builtin_trap();
  for (int g = 1; g <= cardfile::kGroupCount; ++g)
    if (s.GroupName(g).size() > 20) __builtin_trap();
  for (int f = 1; f <= cardfile::kFolderCount; ++f) {
    s.FolderName(f);
    s.FolderCommandLine(f);
    s.FolderExtension(f);
    s.FolderDirectory(f);
  }
  if (!cardfile::WriteSettings(dir.File("b.DCF"), s)) __builtin_trap();
  cardfile::CardFileSettings back;
  if (!cardfile::ReadSettings(dir.File("b.DCF"), 1024, back)) __builtin_trap();
  if (cardfile::EncodeSettings(back) != cardfile::EncodeSettings(s)) __builtin_trap();
}

}  // namespace

// The first byte chooses the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] & 1) Dcf(bytes);
  else KvCfg(bytes);
  return 0;
}
