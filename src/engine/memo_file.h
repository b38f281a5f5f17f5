// dBase III memo files (512-byte blocks).
//
//   OFFSET SIZE MEANING
//   0      4    next free block = blocks the file occupies (a partial last block counts); 1 when new
//   4      28   zero
//   32     4    replaced-block total: each write adds the block count of the latest read
//   36     476  zero
//   512    ...  texts: text n starts at n*512, lines end in 0D 0A (hard) or 8D 0A (soft wrap),
//               the text ends at the first 1A. A new file is 513 bytes (…, 1A at 512).
#pragma once

#include <cstdint>
#include <chrono>
#include <memory>
#include <string>

#include "base/os.h"

namespace engine {

struct MemoFile {
  std::unique_ptr<base::os::File> file;
  std::string name;
  // During a bulk append the free space is asked again only when the text might not fit in
  // what was free at the last question (less what was written since), or after a second.
  bool bulk = false;
  uint64_t knownFree = 0;
  uint64_t writtenSinceFree = 0;
  std::chrono::steady_clock::time_point freeAskedAt{};
};

// The memo file belonging to a table: the last character of the extension becomes 'T' in the
// letter case of the extension (DBF -> DBT, ORD -> ORT, AZF -> AZT, dbf -> dbt).
std::string MemoFileName(const std::string& tableName);

void CreateMemoFile(const std::string& name);

// Work-area memo operations; they act on the current work area's memo file.
bool ReadMemo(int32_t block, char* buffer, uint16_t bufferSize, uint16_t wrapWidth);
int32_t WriteMemo(const char* text, uint8_t wrapWidth);
int32_t CopyMemoFrom(uint8_t sourceArea, int32_t block);
void PackMemoFile();
// Finishes a pack that a crash or a failed write interrupted after it swapped the memo file
// (its pack record lies beside the memo file): the table's memo fields get their new numbers.
// Called when a table with a memo file is opened, before its memo file is opened.
struct DbfTable;
void FinishInterruptedPack(DbfTable& table);
// Whether a pack was interrupted after it swapped the memo file, so the table's memo numbers do
// not fit the memo file until FinishInterruptedPack has run.
bool PackInterrupted(const DbfTable& table);

// Lower-level forms on an explicit memo file, used by the work-area forms above and by tools.
bool ReadMemoFrom(MemoFile& memo, int32_t block, char* buffer, uint16_t bufferSize, uint16_t wrapWidth,
                  int32_t currentRecord);
int32_t WriteMemoTo(MemoFile& memo, const char* text, uint8_t wrapWidth);
// Where the next text goes (byte offset, a block boundary): over the end mark of a new file,
// else after the last block, the gap filled with zeros; never in the header block. Returns
// the I/O code.
int MemoAppendPosition(MemoFile& memo, uint64_t* start);
// After a text was appended: the next free block from the file size, and the replaced-block
// total grown by the block count of the most recent read. Returns the I/O code.
int UpdateMemoHeader(MemoFile& memo);
// Opens an existing memo file (code and message "<name> [USE or PACK]" on failure).
std::unique_ptr<MemoFile> OpenMemo(const std::string& memoName, bool readOnly = false);
void CloseMemo(std::unique_ptr<MemoFile>& memo);

// The block count of the most recent read (engine-wide).
uint32_t LastMemoReadBlocks();
void ResetMemoState();

}  // namespace engine
