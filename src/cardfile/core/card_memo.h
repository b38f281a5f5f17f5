// The free memo text of a card, as the memo sheet (DLG_MEMO) reads and writes it: the memo of
// the card the sheet was opened for. Texts are Windows-1252 with "\r\n" line ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cardfile/core/card_file.h"

namespace cardfile {

// What the sheet lets a user type. A longer memo written by another program is shown whole and
// is never cut by the sheet: its own length is then the limit.
constexpr size_t kMemoSheetLimit = 511;

// The memo text in block `block` of the current area's memo file, without the line end the
// writer stores after its last line; nullopt when it cannot be read (the engine reported why).
std::optional<std::string> ReadMemoBlock(int32_t block);
// Writes text as a new memo into the current area's memo file, wrapped as the card-file code
// stores memos: its block, 0 for an empty text, nullopt when the engine reported an error.
std::optional<int32_t> WriteMemoBlock(const std::string& text);

// The memo of card `record` without the line end the writer stores after its last line;
// nullopt when the card has none (or it cannot be read: the engine reported why).
std::optional<std::string> ReadCardMemo(CardFile& cards, int32_t record);

// Writes text as a new memo of card `record` (wrapped at 80 columns as the card-file code
// stores memos), puts its number into the card and writes and commits the card. An empty
// text leaves the card without memo. False when the engine reported an error; the card then
// keeps its old memo.
bool WriteCardMemo(CardFile& cards, int32_t record, const std::string& text);

// The sheet's state between opening and OK: the text read, and whether OK must write.
class MemoSheet {
 public:
  explicit MemoSheet(std::optional<std::string> text) : had_(text.has_value()), original_(text.value_or("")) {}
  const std::string& Original() const { return original_; }
  // The text as the sheet's edit shows it (UTF-8), and the bytes a shown text is stored as
  // (line ends "\n" become "\r\n", counted as two against the limit).
  std::string OriginalUtf8() const;
  static std::string Stored(std::string_view shownUtf8);
  // The most a user may make of the text (in Windows-1252 bytes, line ends counted as two).
  size_t Limit() const { return original_.size() > kMemoSheetLimit ? original_.size() : kMemoSheetLimit; }
  // OK writes only a changed text.
  bool MustWrite(const std::string& edited) const { return edited != original_; }
  bool HadMemo() const { return had_; }

 private:
  bool had_;
  std::string original_;
};

}  // namespace cardfile
