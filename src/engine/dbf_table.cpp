#include "engine/dbf_table.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <ctime>
#include <new>

#include "engine/dates.h"
#include "engine/errors.h"
#include "engine/memo_file.h"

namespace engine {

namespace {

// The header is read in one block: 32 bytes + 128 descriptors + the 0x0D and one more byte.
constexpr size_t kHeaderReadSize = 4130;
// One field of one byte: 32 + 32 + 0x0D + the end-of-file byte.
constexpr size_t kShortestTable = 66;
constexpr size_t kDBase2HeaderLength = 521;
constexpr int kMaxFields = 128;
// A dBase II table keeps its count in 16 bits.
constexpr int32_t kMaxDBase2Records = 65535;

constexpr uint8_t kEndOfFile = 0x1A;
constexpr uint8_t kHeaderEnd = 0x0D;

uint16_t GetLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t GetLE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
void PutLE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void PutLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

struct Today {
  int year, month, day;
};

Today GetToday() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

// Two digits with a leading zero. Years after 1999 are stored as 100 and more; the text keeps
// the last two digits so that it stays eight characters long.
std::string TwoDigits(int v) {
  v %= 100;
  std::string s(2, '0');
  s[0] = static_cast<char>('0' + v / 10);
  s[1] = static_cast<char>('0' + v % 10);
  return s;
}

std::string DateText(int month, int day, int year) {
  return TwoDigits(month) + "/" + TwoDigits(day) + "/" + TwoDigits(year);
}

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

bool ValidFieldType(char t) {
  return t == 'C' || t == 'D' || t == 'F' || t == 'L' || t == 'M' || t == 'N';
}

bool IsOpen(const DbfTable& t) { return t.file != nullptr && t.state != DbfState::Closed; }

// The record buffer of GetDbfRecord: a failed read must leave the table's buffer as it was.
std::vector<uint8_t>& ReadScratch() {
  static std::vector<uint8_t> scratch;
  return scratch;
}

void ForgetOpenState(DbfTable& t) {
  t.state = DbfState::Closed;
  t.record.clear();
  t.record.shrink_to_fit();
  t.fields.clear();
  t.fields.shrink_to_fit();
  t.fieldCount = 0;
}

// Why a header was refused: code and message, or code 0.
struct HeaderError {
  int code = 0;
  std::string text;
};

// Reads the descriptors of a header into t.fields; both layouts share this walk.
// step: 32 (dBase III) or 16 (dBase II); lengthAt/decimalsAt: the bytes inside a slot.
HeaderError ReadDescriptors(DbfTable& t, const uint8_t* buf, size_t got, size_t first, size_t step, size_t lengthAt,
                            size_t decimalsAt, size_t limit) {
  const std::string notDbase = TrimRight(t.fileName) + " ist keine dBASE Datei.";
  std::vector<FieldDesc> fields;
  uint32_t offset = 1;
  size_t slot = first;
  for (;;) {
    // A header whose end mark never comes is not a table; nor is a descriptor cut off.
    if (slot >= got || slot >= limit) return {210, notDbase};
    if (buf[slot] == kHeaderEnd) break;
    if (slot + step > got || slot + step > limit) return {210, notDbase};
    FieldDesc f;
    size_t n = 0;
    while (n < 10 && buf[slot + n] != 0) ++n;
    f.name.assign(reinterpret_cast<const char*>(buf + slot), n);
    f.type = static_cast<char>(buf[slot + 11]);
    f.length = buf[slot + lengthAt];
    f.decimals = buf[slot + decimalsAt];
    if (!ValidFieldType(f.type)) {
      return {211, "Field: " + f.name + " [" + std::string(1, f.type) + "] in " + t.fileName +
                       " is not a valid field type."};
    }
    if (fields.size() >= static_cast<size_t>(kMaxFields)) return {210, notDbase};
    f.offset = static_cast<uint16_t>(offset);
    offset += f.length;
    fields.push_back(std::move(f));
    slot += step;
  }
  // Records begin at the header length; one that starts inside the descriptors would be
  // written over them, and the table would not open again.
  if (t.headerLength < slot + 1) return {210, notDbase};
  // The fields must fill exactly the record the header announces: longer, every field access
  // would reach past the record buffer; shorter, the layout is not what the header says, and
  // whatever rewrote records or memo numbers by it would damage the table.
  if (offset != t.recordLength) return {210, notDbase};
  try {
    t.fields = std::move(fields);
  } catch (const std::bad_alloc&) {
    return {217, "Speicher ungenügend zum Öffnen von " + t.fileName};
  }
  t.fieldCount = static_cast<uint8_t>(t.fields.size());
  return {};
}

HeaderError ParseHeader(DbfTable& t, const uint8_t* buf, size_t got) {
  const std::string notDbase = TrimRight(t.fileName) + " ist keine dBASE Datei.";
  const uint8_t version = buf[0];
  uint32_t count = 0;
  size_t first = 32, step = 32, lengthAt = 16, decimalsAt = 17;
  if (version == 0x02) {
    if (got < kDBase2HeaderLength) return {210, notDbase};
    t.dBase2 = true;
    t.hasMemo = false;
    t.lastUpdate = DateText(buf[3], buf[4], buf[5]);
    count = GetLE16(buf + 1);
    t.headerLength = kDBase2HeaderLength;
    t.recordLength = GetLE16(buf + 6);
    first = 8;
    step = 16;
    lengthAt = 12;
    decimalsAt = 15;
  } else if (version == 0x03 || version == 0x83 || version == 0x8B) {
    t.dBase2 = false;
    t.hasMemo = version != 0x03;
    t.lastUpdate = DateText(buf[2], buf[3], buf[1]);
    count = GetLE32(buf + 4);
    t.headerLength = GetLE16(buf + 8);
    if (t.headerLength > got) return {210, notDbase};
    t.recordLength = GetLE16(buf + 10);
  } else {
    return {210, notDbase};
  }
  // Record numbers are signed 32-bit; a larger count is not a table this engine wrote or can use.
  if (count > static_cast<uint32_t>(INT32_MAX)) return {210, notDbase};
  t.recordCount = static_cast<int32_t>(count);
  try {
    t.record.assign(t.recordLength, ' ');
  } catch (const std::bad_alloc&) {
    return {217, "Speicher ungenügend zum Öffnen von " + t.fileName};
  }
  t.state = DbfState::Clean;
  t.fieldCount = 0;
  std::memcpy(t.header, buf, 32);
  size_t limit = t.dBase2 ? kDBase2HeaderLength : got;
  return ReadDescriptors(t, buf, got, first, step, lengthAt, decimalsAt, limit);
}

// Today's date and the count into the header copy, then its first 8 bytes to the file.
int WriteHeaderBytes(DbfTable& t) {
  Today d = GetToday();
  if (t.dBase2) {
    PutLE16(t.header + 1, static_cast<uint16_t>(t.recordCount));
    t.header[3] = static_cast<uint8_t>(d.month);
    t.header[4] = static_cast<uint8_t>(d.day);
    t.header[5] = static_cast<uint8_t>(d.year - 1900);
  } else {
    t.header[1] = static_cast<uint8_t>(d.year - 1900);
    t.header[2] = static_cast<uint8_t>(d.month);
    t.header[3] = static_cast<uint8_t>(d.day);
    PutLE32(t.header + 4, static_cast<uint32_t>(t.recordCount));
  }
  return t.file->WriteAt(0, t.header, 8);
}

int WriteEndOfFile(DbfTable& t) {
  uint64_t at = t.headerLength + static_cast<uint64_t>(t.recordCount) * t.recordLength;
  return t.file->WriteAt(at, &kEndOfFile, 1);
}

// Header and end-of-file byte for pending changes. A failed commit keeps the state, so that the
// next FlushDbf or CloseDbf tries again instead of leaving appended records behind the count.
int Commit(DbfTable& t) {
  if (t.state != DbfState::Changed && t.state != DbfState::Appended) return base::os::kOk;
  int rc = WriteHeaderBytes(t);
  if (rc == base::os::kOk && t.state == DbfState::Appended) rc = WriteEndOfFile(t);
  if (rc == base::os::kOk) t.state = DbfState::Clean;
  return rc;
}

std::string RecordNumberError(int32_t n, const DbfTable& t, const char* op) {
  return "Ungültige Datensatznr. = " + std::to_string(n) + " (" + t.fileName + ")  [" + op + "]";
}

}  // namespace

void OpenDbf(DbfTable& table) {
  base::os::Env* env = base::os::CurrentEnv();
  std::string name = table.fileName;
  // Without an extension the name means NAME.DBF, unless a file of exactly that name exists.
  if (!base::os::HasExtension(name) && !env->Exists(name)) name += ".DBF";
  table.file.reset();
  ForgetOpenState(table);
  table.fileName = name;
  table.hasMemo = false;
  table.dBase2 = false;
  table.recordCount = 0;
  table.currentRecord = 0;
  table.eof = table.bof = true;

  std::unique_ptr<base::os::File> file;
  int rc = env->Open(name, table.readOnly ? base::os::OpenMode::kReadOnly : base::os::OpenMode::kReadWrite, &file);
  if (rc != base::os::kOk) {
    ReportDbError(rc, "Fehler beim Öffnen von " + name + " [OpenDbf]");
    return;
  }
  std::vector<uint8_t> buf(kHeaderReadSize, 0);
  size_t got = 0;
  rc = file->ReadAt(0, buf.data(), buf.size(), &got);
  if (rc != base::os::kOk || got < kShortestTable) {
    file->Close();
    ReportDbError(rc != base::os::kOk ? rc : 213, "Fehler beim Lesen von " + name);
    return;
  }
  HeaderError err = ParseHeader(table, buf.data(), got);
  if (err.code != 0) {
    file->Close();
    ForgetOpenState(table);
    ReportDbError(err.code, err.text);
    return;
  }
  // A count that claims more records than the file holds is damage (no commit writes a count
  // before its records): refused at once rather than read past the end, record by record.
  uint64_t size = 0;
  rc = file->Size(&size);
  const uint64_t needed = table.headerLength + uint64_t(table.recordCount) * table.recordLength;
  if (rc != base::os::kOk || size < needed) {
    const uint64_t held = size > table.headerLength && table.recordLength > 0
                              ? (size - table.headerLength) / table.recordLength
                              : 0;
    const std::string counted = std::to_string(table.recordCount);
    file->Close();
    ForgetOpenState(table);
    if (rc != base::os::kOk) {
      ReportDbError(rc, "Fehler beim Lesen von " + name);
    } else {
      ReportDbError(213, "Beschädigte Tabelle " + name + ": der Kopf nennt " + counted +
                             " Datensätze, die Datei enthält nur " + std::to_string(held) + ". [OpenDbf]");
    }
    return;
  }
  table.file = std::move(file);
  if (table.recordCount > 0) {
    table.currentRecord = 1;
    table.eof = table.bof = false;
  } else {
    table.currentRecord = 0;
    table.eof = table.bof = true;
  }
}

void CreateDbf(DbfTable& table, const std::string& name, int fieldCount, std::vector<FieldDesc>& fields) {
  table.file.reset();
  table = DbfTable{};
  table.fileName = name;

  const std::string badDefinition = "dBASE Felddefinition ungültig [CreateDBF]";
  if (fieldCount < 1 || fieldCount > kMaxFields || static_cast<size_t>(fieldCount) > fields.size()) {
    ReportDbError(211, badDefinition);
    return;
  }
  table.fieldCount = static_cast<uint8_t>(fieldCount);

  std::vector<uint8_t> buf(kHeaderReadSize, 0);
  size_t headerLength = 32 * (static_cast<size_t>(fieldCount) + 1);
  buf[headerLength] = kHeaderEnd;
  headerLength += 1;
  PutLE16(buf.data() + 8, static_cast<uint16_t>(headerLength));
  uint32_t recordLength = 1;
  bool hasMemo = false;
  for (int i = 0; i < fieldCount; ++i) {
    FieldDesc& f = fields[static_cast<size_t>(i)];
    for (char& c : f.name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(f.type)));
    // Byte 10 of the name is always zero, so a longer name cannot be stored.
    bool ok = f.name.size() <= 10;
    switch (f.type) {
      case 'C':
      case 'N':
      case 'F':
        ok = ok && f.length != 0;
        break;
      case 'D': f.length = 8; break;
      case 'L': f.length = 1; break;
      case 'M':
        f.length = 10;
        hasMemo = true;
        break;
      default: ok = false;
    }
    if (!ok) {
      ReportDbError(211, badDefinition);
      return;
    }
    if (f.type != 'N' && f.type != 'F') f.decimals = 0;
    uint8_t* slot = buf.data() + 32 * (static_cast<size_t>(i) + 1);
    std::memcpy(slot, f.name.data(), f.name.size());
    slot[11] = static_cast<uint8_t>(f.type);
    slot[16] = f.length;
    slot[17] = f.decimals;
    f.offset = static_cast<uint16_t>(recordLength);
    recordLength += f.length;
  }
  buf[0] = hasMemo ? 0x83 : 0x03;
  PutLE16(buf.data() + 10, static_cast<uint16_t>(recordLength));

  const std::string writeError = "Fehler beim Schreiben von " + name + ". [CreateDbf]";
  std::unique_ptr<base::os::File> file;
  int rc = base::os::CurrentEnv()->Open(name, base::os::OpenMode::kCreate, &file);
  if (rc != base::os::kOk) {
    ReportDbError(rc, writeError);
    return;
  }
  // A create that fails after this point removes what it made: a half-written table (or one
  // without its memo file) must not look like a table.
  auto removeCreated = [&](bool memoToo) {
    base::os::CurrentEnv()->Delete(name);
    if (memoToo) base::os::CurrentEnv()->Delete(MemoFileName(name));
  };
  // The extra zero byte is where the end-of-file byte goes when the table is closed.
  rc = file->WriteAt(0, buf.data(), headerLength + 1);
  if (rc != base::os::kOk) {
    file->Close();
    removeCreated(false);
    ReportDbError(rc, writeError);
    return;
  }

  table.file = std::move(file);
  table.hasMemo = hasMemo;
  table.headerLength = static_cast<uint16_t>(headerLength);
  table.recordLength = static_cast<uint16_t>(recordLength);
  table.fields.assign(fields.begin(), fields.begin() + fieldCount);
  table.state = DbfState::Appended;
  table.recordCount = 0;
  std::memcpy(table.header, buf.data(), 32);
  Today d = GetToday();
  table.lastUpdate = DateText(d.month, d.day, d.year);
  CloseDbf(table);
  if (DbErrorCode != 0) {
    removeCreated(false);
    return;
  }

  if (hasMemo) {
    std::string memoName = MemoFileName(name);
    std::unique_ptr<base::os::File> memo;
    rc = base::os::CurrentEnv()->Open(memoName, base::os::OpenMode::kCreate, &memo);
    if (rc != base::os::kOk) {
      removeCreated(false);
      ReportDbError(rc, "Erstellung unmöglich für Memo-Datei " + memoName + " [CreateDbf]");
      return;
    }
    uint8_t initial[513] = {};
    initial[0] = 1;
    initial[512] = kEndOfFile;
    rc = memo->WriteAt(0, initial, sizeof initial);
    int closeRc = memo->Close();
    if (rc == base::os::kOk) rc = closeRc;
    if (rc != base::os::kOk) {
      removeCreated(true);
      ReportDbError(rc, memoName + " [CreateDbf]");
    }
  }
}

void CloseDbf(DbfTable& table) {
  if (!table.file) {
    ForgetOpenState(table);
    return;
  }
  int rc = base::os::kOk;
  if (table.state == DbfState::Changed || table.state == DbfState::Appended) {
    rc = WriteHeaderBytes(table);
    if (rc == base::os::kOk && table.state == DbfState::Appended) rc = WriteEndOfFile(table);
  }
  int closeRc = table.file->Close();
  if (rc == base::os::kOk) rc = closeRc;
  table.file.reset();
  ForgetOpenState(table);
  if (rc != base::os::kOk) ReportDbError(rc, "Datei:  " + table.fileName + " [CloseDbf(" + table.fileName + ")]");
}

void GetDbfRecord(DbfTable& table, int32_t n) {
  if (!IsOpen(table)) {
    ReportDbError(base::os::kFileNotOpen, "Datei:  " + table.fileName + "  [GetDbfRecord]");
    return;
  }
  if (n < 1 || n > table.recordCount) {
    ReportDbError(212, RecordNumberError(n, table, "GetDbfRecord"));
    return;
  }
  table.eof = table.bof = false;
  uint64_t at = table.headerLength + static_cast<uint64_t>(n - 1) * table.recordLength;
  std::vector<uint8_t>& scratch = ReadScratch();
  scratch.resize(table.recordLength);
  size_t got = 0;
  int rc = table.file->ReadAt(at, scratch.data(), table.recordLength, &got);
  if (rc == base::os::kOk && got < table.recordLength) rc = 213;
  if (rc != base::os::kOk) {
    ReportDbError(rc, "Datei:  " + table.fileName + "  [GetDbfRecord]");
    return;
  }
  table.record.assign(scratch.begin(), scratch.end());
  table.currentRecord = n;
  table.datesRead.clear();
  for (const FieldDesc& f : table.fields)
    if (f.type == 'D' && f.offset + f.length <= table.record.size())
      table.datesRead.append(reinterpret_cast<const char*>(table.record.data()) + f.offset, f.length);
  table.datesReadOf = n;
}

void PutDbfRecord(DbfTable& table, int32_t n) {
  const std::string writeError = "Datei:  " + table.fileName + " [Replace/Append/PutDbfRecord]";
  if (!IsOpen(table)) {
    ReportDbError(base::os::kFileNotOpen, writeError);
    return;
  }
  if (n < 1) {
    ReportDbError(212, RecordNumberError(n, table, "PutDbfRecord"));
    return;
  }
  // The last guard of every writer: a date field holds eight digits of a real day or blanks,
  // so no other dBase reader refuses the table because of one bad date. A date the record held
  // already when it was read (another program stored it) goes back unchanged: refusing it would
  // make every other field of that card impossible to store.
  table.record.resize(table.recordLength, ' ');
  size_t dateAt = 0;
  for (const FieldDesc& f : table.fields) {
    if (f.type != 'D' || f.offset + f.length > table.record.size()) continue;
    const std::string value(reinterpret_cast<const char*>(table.record.data()) + f.offset, f.length);
    const bool asRead = n == table.datesReadOf && table.datesRead.compare(dateAt, f.length, value) == 0;
    dateAt += f.length;
    if (asRead || value.find_first_not_of(' ') == std::string::npos || IsStoredDate(value)) continue;
    ReportDbError(220, "Kein gültiges Datum im Feld " + f.name + ": \"" + TrimRight(value) + "\" [PutDbfRecord]");
    return;
  }
  const bool append = n > table.recordCount;
  const int32_t oldCount = table.recordCount, oldCurrent = table.currentRecord;
  if (append) {
    const int32_t limit = table.dBase2 ? kMaxDBase2Records : kMaxRecords;
    if (table.recordCount >= limit) {
      ReportDbError(212, "Die Tabelle " + table.fileName + " ist voll: mehr als " + std::to_string(limit) +
                             " Datensätze sind nicht möglich. [PutDbfRecord]");
      return;
    }
    n = table.recordCount + 1;
    table.recordCount = n;
    table.currentRecord = n;
  }
  table.record.resize(table.recordLength, ' ');
  uint64_t at = table.headerLength + static_cast<uint64_t>(n - 1) * table.recordLength;
  int rc = table.file->WriteAt(at, table.record.data(), table.recordLength);
  if (rc != base::os::kOk) {
    // The count must not announce a record that never reached the file.
    table.recordCount = oldCount;
    table.currentRecord = oldCurrent;
    ReportDbError(rc, writeError);
    return;
  }
  if (append) {
    table.state = DbfState::Appended;
  } else if (table.state != DbfState::Appended) {
    table.state = DbfState::Changed;
  }
}

void AppendDbfRecord(DbfTable& table) {
  // Guard the +1 against a foreign count at the top of the range; PutDbfRecord refuses it.
  PutDbfRecord(table, table.recordCount < INT32_MAX ? table.recordCount + 1 : INT32_MAX);
}

void WriteDbfHeader(DbfTable& table) {
  if (!IsOpen(table)) return;
  int rc = WriteHeaderBytes(table);
  if (rc != base::os::kOk) {
    DbErrorCode = static_cast<uint16_t>(rc);
    FatalIfAborting();
  }
}

bool CommitDbf(DbfTable& table) {
  DbErrorCode = 0;
  if (!IsOpen(table)) return false;
  if (table.state != DbfState::Changed && table.state != DbfState::Appended) return false;
  int rc = Commit(table);
  if (rc != base::os::kOk) {
    ReportDbError(rc, "Datei:  " + table.fileName + " [FlushDbf]");
    return false;
  }
  return true;
}

void FlushDbf(DbfTable& table) {
  if (CommitDbf(table)) FlushFile(*table.file);
}

void FlushFile(base::os::File& file) {
  int rc = file.Sync();
  if (rc != base::os::kOk) ReportDbError(rc, "Ausschreibung(flush) unmöglich für die Datei [FlushFile]");
}

}  // namespace engine
