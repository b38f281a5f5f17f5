#include "cardfile/core/card_memo.h"

#include "base/charset.h"

#include <cstring>
#include <vector>

#include "cardfile/core/schema.h"
#include "engine/errors.h"
#include "engine/memo_file.h"
#include "engine/work_area.h"

namespace cardfile {
namespace {

// Far more than the sheet shows; what another program may have written is read whole up to it.
constexpr uint16_t kReadBuffer = 65535;
constexpr uint8_t kMemoWidth = 80;

}  // namespace

std::optional<std::string> ReadMemoBlock(int32_t block) {
  std::vector<char> buffer(kReadBuffer, '\0');
  engine::EngineRun run;
  if (!engine::ReadMemo(block, buffer.data(), kReadBuffer, 0) || run.failed()) return std::nullopt;
  std::string text(buffer.data(), strnlen(buffer.data(), buffer.size()));
  // The writer ends the last line with a hard line end; it is not part of what the user typed.
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
  return text;
}

std::optional<int32_t> WriteMemoBlock(const std::string& text) {
  if (text.empty()) return 0;
  engine::EngineRun run;
  int32_t block = engine::WriteMemo(text.c_str(), kMemoWidth);
  if (run.failed() || block == 0) return std::nullopt;
  return block;
}

std::optional<std::string> ReadCardMemo(CardFile& cards, int32_t record) {
  std::optional<CardRecord> card = cards.Read(record);
  if (!card || card->Memo == 0) return std::nullopt;
  return cards.ReadMemo(card->Memo);
}

bool WriteCardMemo(CardFile& cards, int32_t record, const std::string& text) {
  std::optional<int32_t> block = cards.StoreMemo(text);
  if (!block) return false;
  // The card as the table has it now, whatever a form shows meanwhile.
  std::optional<CardRecord> card = cards.Read(record);
  if (!card) return false;
  card->Memo = *block;
  if (!cards.Write(record, *card)) return false;
  cards.Commit();
  return true;
}

std::string MemoSheet::OriginalUtf8() const { return base::Cp1252ToUtf8(original_); }

std::string MemoSheet::Stored(std::string_view shownUtf8) {
  std::string withCrLf;
  withCrLf.reserve(shownUtf8.size());
  for (char c : shownUtf8) {
    if (c == '\n') withCrLf += '\r';
    withCrLf += c;
  }
  return base::Utf8ToCp1252(withCrLf);
}

}  // namespace cardfile
