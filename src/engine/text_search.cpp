// Full-text search over the raw records of the current table: one sequential pass in
// blocks of whole records, without the image or any index.
//
// The scan looks for the longest word of the search text first, so most records are
// rejected by a single substring search; each hit is then checked against the whole text.
// Folding covers ASCII letters and the accented letters of the DOS code page; the bytes of
// the Windows character set (0xFC, 0xDC ...) are compared as they are, unless the caller asks
// for the Windows letters instead (the card-file search does: card texts are Windows-1252). The check of the
// whole text uses the same folding as the scan, so a lower-case accented letter in a
// multi-word text matches its capital in the table as it does in a one-word text.
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "engine/index_file.h"
#include "engine/work_area.h"
#include "engine/work_area_internal.h"

namespace engine {

namespace {

constexpr size_t kMaxBlock = 65520;

using FoldTable = std::array<uint8_t, 256>;

const FoldTable& DosFoldTable() {
  static const FoldTable table = [] {
    FoldTable t{};
    for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i);
    for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<uint8_t>(c - 32);
    const uint8_t pairs[][2] = {{0x84, 0x8E}, {0x94, 0x99}, {0x81, 0x9A}, {0xA4, 0xA5},
                                {0x82, 0x90}, {0x86, 0x8F}, {0x87, 0x80}, {0x91, 0x92}};
    for (const auto& p : pairs) t[p[0]] = p[1];
    return t;
  }();
  return table;
}

// Windows-1252: à … þ fold to À … Þ (not ÷ 0xF7; ß 0xDF stays), and š œ ž ÿ to Š Œ Ž Ÿ.
const FoldTable& WindowsFoldTable() {
  static const FoldTable table = [] {
    FoldTable t{};
    for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i);
    for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<uint8_t>(c - 32);
    for (int c = 0xE0; c <= 0xFE; ++c)
      if (c != 0xF7) t[c] = static_cast<uint8_t>(c - 0x20);
    const uint8_t pairs[][2] = {{0x9A, 0x8A}, {0x9C, 0x8C}, {0x9E, 0x8E}, {0xFF, 0x9F}};
    for (const auto& p : pairs) t[p[0]] = p[1];
    return t;
  }();
  return table;
}

void Fold(const FoldTable& t, uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) p[i] = t[p[i]];
}

// The longest blank-separated word (the first of equally long ones) and its position.
void ScanWord(const std::string& text, std::string* word, size_t* pos) {
  *word = "";
  *pos = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    size_t end = text.find(' ', i);
    if (end == std::string::npos) end = text.size();
    if (end - i > word->size()) {
      *word = text.substr(i, end - i);
      *pos = i;
    }
    i = end;
  }
}

}  // namespace

bool Search(const std::string& text, uint8_t& field, bool fromTop, SearchFolding folding) {
  const FoldTable& foldTable = folding == SearchFolding::kWindowsLetters ? WindowsFoldTable() : DosFoldTable();
  std::string wanted = text;
  for (char& c : wanted)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  wanted.erase(wanted.find_last_not_of(' ') + 1);
  if (wanted.empty()) return false;
  int restriction = field;
  field = 0;

  WorkArea* wa = detail::RequireArea("Search");
  if (!wa) return false;
  int area = CurrentArea();
  DbfTable& t = wa->table;
  const int fieldCount = static_cast<int>(t.fields.size());
  if (restriction > fieldCount) restriction = 0;

  const int32_t start = t.currentRecord;
  const uint64_t recLen = t.recordLength;
  int64_t records = fromTop ? t.recordCount : static_cast<int64_t>(t.recordCount) - start;
  if (records <= 0 || recLen == 0) return false;
  uint64_t toScan = static_cast<uint64_t>(records) * recLen;
  uint64_t blockSize = std::min<uint64_t>(kMaxBlock, toScan) / recLen * recLen;
  if (blockSize == 0) blockSize = recLen;  // a record wider than the block limit
  std::vector<uint8_t> buffer;
  try {
    buffer.resize(blockSize);
  } catch (const std::bad_alloc&) {
    ReportDbError(217, "[Search]");
    return false;
  }
  uint64_t firstRecord = fromTop ? 0 : static_cast<uint64_t>(start);  // records before the scan
  uint64_t position = t.headerLength + firstRecord * recLen;

  std::string word;
  size_t wordPos = 0;
  ScanWord(wanted, &word, &wordPos);
  std::string whole = wanted;
  Fold(foldTable, reinterpret_cast<uint8_t*>(word.data()), word.size());
  Fold(foldTable, reinterpret_cast<uint8_t*>(whole.data()), whole.size());
  std::boyer_moore_horspool_searcher searcher(word.begin(), word.end());

  bool moved = false;
  uint64_t scanned = 0;
  while (scanned < toScan) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(blockSize, toScan - scanned));
    size_t got = 0;
    int rc = t.file->ReadAt(position, buffer.data(), want, &got);
    if (rc != base::os::kOk) {
      ReportDbError(rc, "Fehler beim Lesen von " + t.fileName + " [Search]");
      return false;
    }
    if (got == 0) break;
    got -= got % recLen;
    if (got == 0) break;
    Fold(foldTable, buffer.data(), got);
    const char* begin = reinterpret_cast<const char*>(buffer.data());
    const char* end = begin + got;
    const char* at = begin;
    for (;;) {
      auto hit = std::search(at, end, searcher);
      if (hit == end) break;
      at = hit + 1;
      size_t wordAt = static_cast<size_t>(hit - begin);
      if (wordAt < wordPos) continue;  // the text would begin before the block
      size_t matchAt = wordAt - wordPos;
      if (matchAt + whole.size() > got) continue;
      if (whole.size() != word.size() && std::memcmp(begin + matchAt, whole.data(), whole.size()) != 0) continue;
      // The whole match must lie within one record.
      if (matchAt / recLen != (matchAt + whole.size() - 1) / recLen) continue;
      int64_t record = static_cast<int64_t>((position - t.headerLength + matchAt) / recLen) + 1;
      if (record > t.recordCount) goto notFound;
      {
        moved = true;
        uint16_t saved = DbErrorCode;
        DbErrorCode = 0;
        GO(static_cast<int32_t>(record));
        if (DbErrorCode != 0) return false;
        DbErrorCode = saved;
      }
      if (!detail::Visible(*wa)) continue;
      int inRecord = static_cast<int>(matchAt % recLen);
      int hitField = 0;
      for (int i = 1; i <= fieldCount; ++i)
        if (t.fields[i - 1].offset <= inRecord) hitField = i;
      if (hitField == 0) continue;  // the deletion flag
      const FieldDesc& f = t.fields[hitField - 1];
      if (inRecord + static_cast<int>(whole.size()) > f.offset + f.length) continue;
      if (restriction != 0 && restriction != hitField) continue;
      field = static_cast<uint8_t>(hitField);
      return true;
    }
    scanned += got;
    position += got;
  }
notFound:
  if (moved) {
    if (start >= 1 && start <= t.recordCount) {
      GO(start);
    } else if (start > t.recordCount) {
      // The search began at end of file: go back there rather than stay on the last hit.
      detail::GotoEof(*wa);
      IndexSyncWithRecord(area);
    }
  }
  return false;
}

}  // namespace engine
