// dBase III table files: the lowest layer of the engine.
//
// File layout (all integers little-endian):
//
//   OFFSET SIZE MEANING (dBase III header, 32 bytes)
//   0      1    version: 0x03 no memo, 0x83 (also 0x8B when read) memo file, 0x02 = dBase II
//   1      3    last update: year-1900, month, day
//   4      4    record count (unsigned)
//   8      2    header length = 32 * (fields + 1) + 1; records start here
//   10     2    record length = 1 + sum of field lengths
//   12     20   zero when created; kept as read
//   32     32*n field descriptors: name[11] (zero padded), type, 4 zero, length, decimals, 14 zero
//   ...    1    0x0D ends the descriptors
//   records: deletion flag ('*' or ' ') then the fields as fixed-width text; one 0x1A after the last.
//
//   dBase II (read and updated, never created): 0x02, count u16, month, day, year-1900,
//   record length u16, 16-byte descriptors from offset 8 (name[11], type, length, address u16,
//   decimals), header length always 521, never a memo file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/os.h"

namespace engine {

struct FieldDesc {
  std::string name;   // at most 10 characters
  char type = 'C';    // C N F D L M
  uint8_t length = 0;
  uint8_t decimals = 0;
  uint16_t offset = 0;  // inside the record; the first field is at 1 (byte 0 is the deletion flag)
};

enum class DbfState : uint8_t { Closed = 0, Clean = 1, Changed = 2, Appended = 3 };

struct DbfTable {
  std::string fileName;  // as opened, with extension
  uint8_t header[32] = {};
  bool hasMemo = false;
  bool dBase2 = false;
  uint16_t headerLength = 0;
  uint16_t recordLength = 0;
  uint8_t fieldCount = 0;
  std::vector<FieldDesc> fields;
  DbfState state = DbfState::Closed;
  std::string lastUpdate;  // "MM/DD/YY"
  std::vector<uint8_t> record;  // the raw current record, recordLength bytes
  // The date fields of the record last read (their bytes one after the other) and its number:
  // a date another program stored broken is written back as it was, not refused.
  std::string datesRead;
  int32_t datesReadOf = 0;
  int32_t recordCount = 0;
  int32_t currentRecord = 0;
  bool eof = true;
  bool bof = true;
  bool readOnly = false;  // set before OpenDbf: the file is opened for reading only
  std::unique_ptr<base::os::File> file;
};

// The caller puts the file name into table.fileName first.
void OpenDbf(DbfTable& table);
void CreateDbf(DbfTable& table, const std::string& name, int fieldCount, std::vector<FieldDesc>& fields);
void CloseDbf(DbfTable& table);
void GetDbfRecord(DbfTable& table, int32_t n);
void PutDbfRecord(DbfTable& table, int32_t n);
void AppendDbfRecord(DbfTable& table);  // PutDbfRecord(recordCount + 1), for export
void WriteDbfHeader(DbfTable& table);
void FlushDbf(DbfTable& table);
// The commit of FlushDbf (header count and date, end mark) without making the system write its
// buffers: enough that a killed process loses nothing. True when something was committed.
bool CommitDbf(DbfTable& table);
void FlushFile(base::os::File& file);

// A card file holds at most this many records (the record-number text of its keys has
// six digits); PutDbfRecord refuses an append beyond it.
constexpr int32_t kMaxRecords = 999999;

}  // namespace engine
