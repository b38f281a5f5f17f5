// Numbered work areas: the interface through which the rest of the system uses tables.
// Every operation works on the current work area (Select).
//
// Record image layout (the caller's struct mirrors it byte for byte):
//   deletion flag                 1   1 = deleted
//   C field of length L           L+1 length byte, then the text
//   D field                       11  length byte, then the 8-character display date
//   N/F with decimals             6   Real48
//   N/F without decimals          4   int32
//   M field                       4   int32 memo block number
//   L field                       1   1 = true
#pragma once

#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/os.h"
#include "engine/dbf_table.h"
#include "engine/memo_file.h"

namespace engine {

constexpr int kWorkAreas = 35;       // 1..35; callers use 1..33
constexpr int kCallerWorkAreas = 33;
constexpr int kCopyToArea = 35;

// How the last Append or Replace of a work area ended.
enum class WriteOutcome {
  kNotWritten,  // the record was not written (the error stands)
  kWritten,     // the record and every index are up to date
  // The record was written, but an index could not follow it (the error stands as reported):
  // that index is stale (StaleIndexFiles) and is rebuilt at the next opening.
  kIndexStale,
};

struct WorkArea {
  DbfTable table;
  uint8_t* image = nullptr;  // caller-owned unless imageOwned
  uint16_t imageSize = 0;
  std::vector<uint8_t> ownedImage;
  bool imageOwned = false;
  std::string alias;
  // The image was read from the record buffer (and not cleared since): an Append of it is a
  // copy of that record, whose stored dates it keeps.
  bool imageFromRecord = false;
  std::unique_ptr<MemoFile> memo;
  // record locks (bookkeeping only)
  int lockState = 0;  // 3 while the list holds entries
  uint16_t lockCount = 0;
  std::list<int32_t> lockList;  // newest first
  // When the table and its indexes were last committed (see CommitArea).
  int64_t lastCommitMicros = base::os::CurrentEnv()->NowMicros();
  bool holdCommits = false;  // during an append run: nothing counts before its end
  int32_t runFrom = -1;      // the record count before the run
  uint8_t runFirstFlag = ' ';  // the deletion flag of the run's first record, kept while it ends the file
  WriteOutcome lastWrite = WriteOutcome::kNotWritten;
};

// ---- areas ----
void Select(int area);
int CurrentArea();
WorkArea* CurrentWorkArea();   // nullptr when the current area is empty
WorkArea* GetWorkArea(int area);
// A table to open, as a typed value: its path as written (any character a file name may hold;
// the extension DBF is added when it has none), its alias (empty: the upper-cased base name,
// at most 10 characters) and whether the area only reads: then table, memo and index files are
// opened read-only, writes are refused as write-protected, and nothing is repaired on opening.
struct TableSpec {
  TableSpec() = default;
  explicit TableSpec(std::string p, std::string a = {}, bool r = false)
      : path(std::move(p)), alias(std::move(a)), readOnly(r) {}
  static TableSpec ForReading(std::string p) { return TableSpec(std::move(p), {}, true); }
  std::string path;
  std::string alias;
  bool readOnly = false;
};
// The command form ("NAME ALIAS A EXCLUSIVE", a name in quotes when it holds blanks) is read
// into a TableSpec; an empty command only closes the area.
void Use(const std::string& command, void* image, uint16_t imageSize);
void Use(const TableSpec& table, void* image, uint16_t imageSize);
void CloseDatabases();
void Set_Alias_To(const std::string& alias);
std::string Alias();
std::string TableName();

// ---- navigation ----
void GoTop();
void GoBottom();
void SKIP(int32_t n);
void GO(int32_t n);
int32_t RecNo();
int32_t RecCount();
bool dEOF();
bool dBOF();

// ---- records ----
void Append();
void Replace();
// How the current work area's last Append or Replace ended: a failure reported after the
// record was written (kIndexStale) means the record is there, only an index is not.
WriteOutcome LastWriteOutcome();
// Full names of the current work area's indexes left stale by a failed upkeep.
std::vector<std::string> StaleIndexFiles();
void ClearRecord();
void FlushDbf();
// Commits the current work area as a finished piece of work: the table's header count and end
// mark (and the file to disk), then every open index with its true count. Each user operation
// that writes records calls it before it reports done; Append and Replace also call it on their
// own when the last commit is more than kCommitInterval old, so a bulk run loses at most that
// much to a crash.
void CommitArea();
constexpr std::chrono::milliseconds kCommitInterval{1000};

// ---- append runs ----
// A run of appends that lands whole or not at all (an import). BeginAppendRun notes the state
// of the current area's table and memo file in a record beside the table (AppendRunRecordName)
// and holds the area's own commits, so the table's header keeps its old count; EndAppendRun
// commits table, memo file and indexes to disk and then removes the record: that removal is the
// moment the run counts. A run that fails is put back by its caller, who then calls
// AbandonAppendRun. A killed process leaves the record, and the next Use of the table first
// cuts table and memo file back to the noted state (FinishInterruptedAppend), so no other
// dBase reader sees records that were never committed; indexes written meanwhile fail their
// count check and are built anew by the card file's opening.
bool BeginAppendRun();
bool EndAppendRun();
// Called after each record written during a run: the run's first record carries the end mark in
// its deletion flag until the run ends, so readers that read up to the end mark (dbfread)
// do not list records that were never committed.
void NoteAppendRunRecord(WorkArea& wa, int32_t n);
void AbandonAppendRun(const std::string& tableName);
std::string AppendRunRecordName(const std::string& tableName);
void FinishInterruptedAppend(const std::string& tableName);
// The count a killed run noted before it began (what FinishInterruptedAppend cuts back to);
// false when no run was interrupted. An area that only reads takes that count.
bool InterruptedAppendCount(const std::string& tableName, uint32_t* records);
void SetHideDeleted(bool on);
bool HideDeletedOn();

// ---- fields ----
int FieldCount();
std::string Field(int n);
char FieldType(int n);
int FieldLen(int n);
int FieldDec(int n);
uint8_t* FieldAddress(int n);

// ---- files ----
void CopyTo(const std::string& target);
void CopyTo(const TableSpec& target);  // the path is taken; alias and readOnly mean nothing here
void EraseFiles(const std::string& pattern);
bool FileExists(const std::string& pattern);

// ---- locks and direct field access ----
bool ALock();
bool RLock();
bool UnlockRec(int32_t n);
void Unlock();
std::string Peek(int field, int32_t record);
void Poke(const std::string& text, int field, int32_t record);

// ---- text search ----
// Which letters the search compares without regard to case, besides a-z: the accented letters
// of the DOS code page (the engine's own rule), or those of the Windows character set, in
// which card files hold their texts (so that "müller" finds "MÜLLER").
enum class SearchFolding { kDosCodePage, kWindowsLetters };
// field: in = restriction (0 = any), out = field of the hit or 0.
bool Search(const std::string& text, uint8_t& field, bool fromTop,
            SearchFolding folding = SearchFolding::kDosCodePage);

// Size of the record image for a table's fields; the image size and offset of one field
// (n counted from 1).
uint16_t ImageSizeFor(const DbfTable& table);
int ImageFieldSize(const FieldDesc& field);
int ImageFieldOffset(const DbfTable& table, int n);
// Fills an image with empty values (blank texts, the blank display date, zeros, false).
void ClearImage(const DbfTable& table, uint8_t* image);
// Scatter / gather between the raw record and an image (also used by export and import).
// Gather keeps a stored date of the record that the image still shows unchanged, so the
// century of a two-digit display year is only guessed for a date that was changed.
void ScatterRecord(const DbfTable& table, uint8_t* image);
void GatherRecord(const DbfTable& table, const uint8_t* image, uint8_t* record);

// Real48 (6-byte Turbo Pascal real) conversions.
void DoubleToReal48(double v, uint8_t out[6]);
double Real48ToDouble(const uint8_t in[6]);

void ResetWorkAreas();

}  // namespace engine
