// Numbered work areas and navigation.
//
// Movement is split in two: the raw step (next record number, or next key of the primary
// index) and the filter above it (deleted records while HideDeleted is on). Every record
// that becomes current is read from the table into the caller's image (scatter); Append and
// Replace write the image back (gather).
//
// Compatibility decisions:
// - One table file may be open in several work areas of this process (the card-file code
//   opens a card table a second time for its own walks), so Use makes no "already in use"
//   check. Another process is kept out by the file layer's sharing rule (code 5).
// - CopyTo refuses a target that is open in any work area (code 214), compared as files
//   (device and inode, so also under another name): creating the target truncates it, which
//   would destroy an open table (the source itself included).
// - A file name in double quotes may hold blanks (see base::os::SplitFileCommand); unquoted, it ends
//   at the first blank as it always did.
// - File names keep their letter case: the command is upper-cased to find its keywords and
//   the alias, but the table is opened under the name as written (an existing file is found
//   without regard to case).
#include "engine/work_area.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unistd.h>

#include "engine/errors.h"
#include "engine/index_file.h"
#include "base/os.h"
#include "engine/work_area_internal.h"

namespace engine {

namespace {

struct AreaTable {
  std::array<std::unique_ptr<WorkArea>, kWorkAreas + 1> slots;  // index 0 unused
  int current = 1;
  bool hideDeleted = false;
};

// Never destroyed: an area still open when the process ends must not be torn down after the
// file layer's own statics are gone. Open areas are closed by CloseDatabases (program end and
// the exit procedure of the fatal path).
AreaTable& Areas() {
  static AreaTable* t = new AreaTable;
  return *t;
}

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

std::string UpperAscii(std::string s) {
  for (char& c : s) c = UpperAscii(c);
  return s;
}

std::string TrimBlanks(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

// Leading and trailing blanks removed, one blank appended, runs of blanks collapsed.
std::string CollapseBlanks(const std::string& s) {
  std::string t = TrimBlanks(s) + " ";
  std::string out;
  for (char c : t)
    if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
  return out;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Runs one inner step with the error code cleared; true when it reported nothing, and then
// the code from before the step is back in place.
template <typename F>
bool Step(F&& f) {
  uint16_t saved = DbErrorCode;
  DbErrorCode = 0;
  f();
  if (DbErrorCode != 0) return false;
  DbErrorCode = saved;
  return true;
}

void CloseArea(int n) {
  auto& slot = Areas().slots[n];
  if (!slot) return;
  // Take the area out of its slot first, so a failure while closing cannot close it twice.
  std::unique_ptr<WorkArea> wa = std::move(slot);
  CloseAreaIndexes(n);
  if (wa->memo) CloseMemo(wa->memo);
  CloseDbf(wa->table);
}

void InstallHooks() {
  IndexTableHooks hooks;
  hooks.currentArea = [] { return CurrentArea(); };
  hooks.recordNumber = [](int area) {
    WorkArea* wa = GetWorkArea(area);
    return wa ? wa->table.currentRecord : 0;
  };
  hooks.goRecord = [](int area, int32_t record) {
    WorkArea* wa = GetWorkArea(area);
    if (!wa || record < 1 || record > wa->table.recordCount) return false;
    return detail::ReadRecord(area, record);
  };
  hooks.goRecordInPass = [](int area, int32_t record) {
    WorkArea* wa = GetWorkArea(area);
    if (!wa || record < 1 || record > wa->table.recordCount) return false;
    return detail::ReadRecordInPass(area, record);
  };
  hooks.beginPass = [](int area, const std::vector<int>& reads) { detail::BeginPass(area, reads); };
  hooks.endPass = [](int) { detail::EndPass(); };
  hooks.recordCount = [](int area) {
    WorkArea* wa = GetWorkArea(area);
    return wa ? wa->table.recordCount : 0;
  };
  hooks.tableName = [](int area) {
    WorkArea* wa = GetWorkArea(area);
    return wa ? wa->table.fileName : std::string();
  };
  hooks.visible = [](int area) {
    WorkArea* wa = GetWorkArea(area);
    return wa != nullptr && detail::Visible(*wa);
  };
  hooks.tableOpen = [](int area) { return GetWorkArea(area) != nullptr; };
  hooks.tableReadOnly = [](int area) {
    WorkArea* wa = GetWorkArea(area);
    return wa && wa->table.readOnly;
  };
  hooks.gotoEof = [](int area) {
    if (WorkArea* wa = GetWorkArea(area)) detail::GotoEof(*wa);
  };
  InstallIndexTableHooks(std::move(hooks));
}

// The engine's one teardown: every work area with its indexes and memo file, tables last.
void CloseEverythingOnExit() {
  AbortOffScope quiet;  // on the way out every area is closed, whatever fails
  CloseDatabases();
}

void RegisterExitProcedure() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  AddExitProcedure(CloseEverythingOnExit);
  // A normal end of the program closes what is still open the same way, before any static
  // object goes; a forked child leaves its parent's files alone.
  static const pid_t owner = getpid();
  std::atexit([] {
    if (getpid() == owner) CloseEverythingOnExit();
  });
}

bool AliasTaken(const std::string& alias, int except) {
  for (int i = 1; i <= kWorkAreas; ++i) {
    if (i == except) continue;
    const auto& wa = Areas().slots[i];
    if (wa && wa->alias == alias) return true;
  }
  return false;
}

// Opens fileName (full path with extension) in area n with the given alias and image.
// The caller has closed the area. Returns false and leaves the area empty on failure.
bool OpenArea(int n, const std::string& fileName, const std::string& alias, void* image, uint16_t imageSize,
              const std::string& command, bool readOnly = false) {
  RegisterExitProcedure();
  InstallHooks();
  std::unique_ptr<WorkArea> wa;
  try {
    wa = std::make_unique<WorkArea>();
  } catch (const std::bad_alloc&) {
    ReportDbError(217, "[USE(" + command + ",<@Buffer>,<size>)]");
    return false;
  }
  wa->table.fileName = fileName;
  wa->table.readOnly = readOnly;
  if (!Step([&] { OpenDbf(wa->table); }) || wa->table.state == DbfState::Closed) return false;
  // An append run this process was killed in: put back while the table is held here (another
  // process running the append would have kept us out), then read the header again. An area
  // that only reads leaves the files to the next writer and reads them as that writer will
  // find them: with the count the run noted before it began.
  if (!readOnly && base::os::CurrentEnv()->Exists(AppendRunRecordName(fileName))) {
    const bool finished = Step([&] { FinishInterruptedAppend(fileName); });
    CloseDbf(wa->table);
    if (!finished || !Step([&] { OpenDbf(wa->table); }) || wa->table.state == DbfState::Closed) return false;
  }
  uint32_t before = 0;
  if (readOnly && InterruptedAppendCount(fileName, &before) && int64_t{before} < wa->table.recordCount)
    wa->table.recordCount = static_cast<int32_t>(before);

  auto fail = [&] { CloseDbf(wa->table); };
  if (wa->table.hasMemo && !readOnly && !Step([&] { FinishInterruptedPack(wa->table); })) {
    fail();
    return false;
  }
  // A pack stopped half-way leaves memo numbers that only a writer can set right.
  if (wa->table.hasMemo && readOnly && PackInterrupted(wa->table)) {
    fail();
    ReportDbError(base::os::kAccessDenied, "Das Packen der Memodatei von " + fileName +
                                               " wurde unterbrochen; die Kartei muss einmal zum Schreiben "
                                               "geöffnet werden. [OpenDbf]");
    return false;
  }
  wa->alias = alias;
  uint16_t computed = ImageSizeFor(wa->table);
  if (image == nullptr) {
    try {
      wa->ownedImage.assign(computed, 0);
    } catch (const std::bad_alloc&) {
      fail();
      ReportDbError(217, "[USE(" + command + ",Nil,0)]");
      return false;
    }
    wa->image = wa->ownedImage.data();
    wa->imageSize = computed;
    wa->imageOwned = true;
  } else {
    if (imageSize != computed) {
      std::string name = wa->table.fileName;
      fail();
      ReportDbError(216, "Ungleiche Puffer- und Datensatzgröße der Datenbank: " + name + " [USE]\n\rRecord Size=" +
                             std::to_string(computed) + ", Buffer Size=" + std::to_string(imageSize));
      return false;
    }
    wa->image = static_cast<uint8_t*>(image);
    wa->imageSize = imageSize;
  }
  if (AliasTaken(wa->alias, n)) {
    fail();
    ReportDbError(220, "Alias Name " + Quoted(alias) + " bereits benützt. [USE]");
    return false;
  }

  Areas().slots[n] = std::move(wa);
  WorkArea& area = *Areas().slots[n];
  int saved = Areas().current;
  Areas().current = n;
  if (area.table.recordCount > 0) {
    GoTop();
  } else {
    std::memset(area.image, 0, area.imageSize);
    ClearImage(area.table, area.image);
    area.table.currentRecord = 0;
    area.table.eof = area.table.bof = true;
  }
  Areas().current = saved;
  if (area.table.hasMemo) {
    std::unique_ptr<MemoFile> memo;
    bool ok = Step([&] { memo = OpenMemo(MemoFileName(area.table.fileName), area.table.readOnly); });
    if (!ok || !memo) {
      CloseArea(n);
      return false;
    }
    area.memo = std::move(memo);
  }
  return true;
}

// Use of a typed table; cmd is the command as the messages name it.
void OpenTable(const TableSpec& table, void* image, uint16_t imageSize, const std::string& cmd) {
  int n = Areas().current;
  CloseArea(n);
  DbErrorCode = 0;
  if (TrimBlanks(table.path).empty()) return;
  if ((image == nullptr) != (imageSize == 0)) {
    ReportDbError(220, "Puffer ist NIL oder Größe ist Null beim Öffnen von " + cmd + " [USE]");
    return;
  }
  std::string fileName = base::os::FullPath(table.path);
  if (!base::os::HasExtension(fileName)) fileName += ".DBF";
  fileName = base::os::ResolveCase(fileName);
  std::string alias = UpperAscii(table.alias).substr(0, 10);
  if (alias.empty()) {
    std::string base = base::os::BaseName(fileName);
    base = base.substr(0, base.rfind('.'));
    alias = UpperAscii(base).substr(0, 10);
  }
  OpenArea(n, fileName, alias, image, imageSize, cmd, table.readOnly);
}

}  // namespace

namespace detail {

WorkArea* RequireArea(const char* operation) {
  WorkArea* wa = CurrentWorkArea();
  if (!wa)
    ReportDbError(215, std::string("Keine Datenbank (bzw.kein Arbeitsbereich) geöffnet. [") + operation +
                           "]  WorkArea = " + std::to_string(Areas().current));
  return wa;
}

void SetCurrentArea(int area) {
  if (area >= 1 && area <= kWorkAreas) Areas().current = area;
}

bool ReadRecord(int area, int32_t n) {
  WorkArea* wa = GetWorkArea(area);
  if (!wa) return false;
  if (!Step([&] { GetDbfRecord(wa->table, n); })) return false;
  ScatterRecord(wa->table, wa->image);
  wa->imageFromRecord = true;
  return true;
}

// Records of a pass that reads the table from front to back without writing: one read of
// about 256 KiB serves hundreds of records. Such reads go around the file layer's cache, so a
// pass over a big table does not push everything else out of it. A pass that needs only some
// fields of each record (the keys of an index build) puts only those into the image and
// leaves the record buffer alone; its last record is read whole when the pass ends.
struct PassBlock {
  int area = 0;
  int32_t first = 0, count = 0;
  std::vector<uint8_t> bytes;
  int planArea = 0;                        // the area of a pass that reads only some parts
  bool deletedFlag = false;                // the deletion flag is one of them
  std::vector<std::pair<int, int>> parts;  // field index (from 0) and place in the image
  int32_t partial = 0;                     // the record whose parts the image holds
};
PassBlock& Pass() {
  static PassBlock block;
  return block;
}

void BeginPass(int area, const std::vector<int>& parts) {
  EndPass();
  WorkArea* wa = GetWorkArea(area);
  if (!wa || parts.empty()) return;
  PassBlock& b = Pass();
  const DbfTable& t = wa->table;
  for (int n : parts) {
    if (n == 0) b.deletedFlag = true;
    else if (n >= 1 && n <= static_cast<int>(t.fields.size())) b.parts.emplace_back(n - 1, ImageFieldOffset(t, n));
    else return EndPass();  // a part the table does not have: read whole records
  }
  b.planArea = area;
}

void EndPass() {
  PassBlock& b = Pass();
  const int area = b.planArea;
  const int32_t partial = b.partial;
  b = PassBlock{};
  WorkArea* wa = area ? GetWorkArea(area) : nullptr;
  if (wa && partial > 0 && wa->table.currentRecord == partial) ReadRecord(area, partial);
}

bool ReadRecordInPass(int area, int32_t n) {
  WorkArea* wa = GetWorkArea(area);
  if (!wa) return false;
  DbfTable& t = wa->table;
  PassBlock& b = Pass();
  if (b.area != area || n < b.first || n >= b.first + b.count) {
    int32_t perBlock = std::max<int32_t>(1, (256 * 1024) / std::max<int>(1, t.recordLength));
    int32_t count = std::min<int32_t>(perBlock, t.recordCount - n + 1);
    b.bytes.resize(size_t(count) * t.recordLength);
    size_t got = 0;
    int rc = t.file ? t.file->ReadAt(t.headerLength + uint64_t(n - 1) * t.recordLength, b.bytes.data(),
                                     b.bytes.size(), &got)
                    : base::os::kFileNotOpen;
    if (rc != base::os::kOk || got < b.bytes.size()) {
      EndPass();
      return ReadRecord(area, n);  // the single read reports what went wrong
    }
    b.area = area;
    b.first = n;
    b.count = count;
  }
  const uint8_t* rec = b.bytes.data() + size_t(n - b.first) * t.recordLength;
  t.currentRecord = n;
  t.eof = t.bof = false;
  if (b.planArea == area) {
    if (b.deletedFlag) wa->image[0] = rec[0] == '*' ? 1 : 0;
    for (const auto& [field, place] : b.parts) ScatterField(t.fields[size_t(field)], rec, wa->image + place);
    b.partial = n;
    wa->imageFromRecord = false;
    return true;
  }
  t.record.assign(rec, rec + t.recordLength);
  ScatterRecord(t, wa->image);
  wa->imageFromRecord = true;
  return true;
}

void GotoEof(WorkArea& wa) {
  ClearImage(wa.table, wa.image);
  wa.imageFromRecord = false;
  wa.table.currentRecord = wa.table.recordCount + 1;
  wa.table.eof = true;
}

bool Visible(const WorkArea& wa) {
  return !(Areas().hideDeleted && !wa.table.record.empty() && wa.table.record[0] == '*');
}

}  // namespace detail

using detail::GotoEof;
using detail::ReadRecord;
using detail::RequireArea;
using detail::Visible;

// ---- areas ----

void Select(int area) {
  if (area >= 1 && area <= kCallerWorkAreas) {
    Areas().current = area;
    return;
  }
  if (area == 0) {
    for (int i = 1; i <= kCallerWorkAreas; ++i) {
      if (!Areas().slots[i]) {
        Areas().current = i;
        return;
      }
    }
    ReportDbError(220, "Kein Arbeitsbereich frei [Select(0)]");
    return;
  }
  ReportDbError(220, "Ungültiger Arbeitsbereich = [Select(" + std::to_string(area) + ")]");
}

int CurrentArea() { return Areas().current; }

WorkArea* CurrentWorkArea() { return GetWorkArea(Areas().current); }

WorkArea* GetWorkArea(int area) {
  if (area < 1 || area > kWorkAreas) return nullptr;
  return Areas().slots[area].get();
}

void Use(const std::string& command, void* image, uint16_t imageSize) {
  if (TrimBlanks(command).empty()) return Use(TableSpec(), image, imageSize);
  // The upper-cased form finds keywords and the alias; the file name keeps its case. Keywords
  // are looked for only after the name, which may be quoted and then hold blanks of its own.
  std::string name, rest;
  base::os::SplitFileCommand(command, &name, &rest);
  TableSpec table(name);
  std::string keywords = " " + UpperAscii(CollapseBlanks(rest));
  size_t at = keywords.find(" ALIAS ");
  if (at != std::string::npos) {
    table.alias = keywords.substr(at + 7, 10);
    table.alias = table.alias.substr(0, table.alias.find(' '));
  }
  OpenTable(table, image, imageSize, UpperAscii(CollapseBlanks(command)));
}

void Use(const TableSpec& table, void* image, uint16_t imageSize) {
  OpenTable(table, image, imageSize, UpperAscii(base::os::QuotedFileName(table.path)));
}

void CloseDatabases() {
  CloseArea(34);
  CloseArea(35);
  for (int i = 1; i <= kCallerWorkAreas; ++i) CloseArea(i);
  Areas().current = 1;
}

void Set_Alias_To(const std::string& alias) {
  WorkArea* wa = RequireArea("Set_Alias_To");
  if (!wa) return;
  std::string a = alias.substr(0, 10);
  a = UpperAscii(a.substr(0, a.find_last_not_of(' ') + 1));
  if (AliasTaken(a, Areas().current)) {
    ReportDbError(220, "Alias Name " + Quoted(a) + " bereits benützt. [Set_Alias_To]");
    return;
  }
  wa->alias = a;
}

std::string Alias() {
  WorkArea* wa = CurrentWorkArea();
  return wa ? wa->alias : std::string();
}

std::string TableName() {
  WorkArea* wa = CurrentWorkArea();
  return wa ? wa->table.fileName : std::string();
}

// ---- navigation ----

void GoTop() {
  WorkArea* wa = RequireArea("GoTop");
  if (!wa) return;
  int a = Areas().current;
  int32_t count = wa->table.recordCount;
  if (count == 0) return;
  bool indexed = HasPrimaryIndex(a);
  int32_t r = indexed ? IndexFirstRecord(a) : 1;
  bool atEof = false;
  for (;;) {
    if (r < 1 || r > count) {
      GotoEof(*wa);
      atEof = true;
      break;
    }
    if (!ReadRecord(a, r)) return;
    if (Visible(*wa)) break;
    r = indexed ? IndexNextRecord(a) : r + 1;
  }
  if (indexed && atEof) IndexSyncWithRecord(a);
  IndexSaveKeys(a);
}

void GoBottom() {
  WorkArea* wa = RequireArea("GoBottom");
  if (!wa) return;
  int a = Areas().current;
  int32_t count = wa->table.recordCount;
  if (count == 0) return;
  bool indexed = HasPrimaryIndex(a);
  int32_t r = indexed ? IndexLastRecord(a) : count;
  bool atEof = false;
  for (;;) {
    if (r < 1 || r > count) {
      GotoEof(*wa);
      atEof = true;
      break;
    }
    if (!ReadRecord(a, r)) return;
    if (Visible(*wa)) break;
    r = indexed ? IndexPrevRecord(a) : r - 1;
  }
  if (indexed && atEof) IndexSyncWithRecord(a);
  IndexSaveKeys(a);
}

void SKIP(int32_t n) {
  WorkArea* wa = RequireArea("SKIP()");
  if (!wa) return;
  int a = Areas().current;
  DbfTable& t = wa->table;
  int32_t count = t.recordCount;
  if (n == 0) {
    if (t.eof || count == 0 || t.currentRecord < 1 || t.currentRecord > count) {
      ClearImage(t, wa->image);
      wa->imageFromRecord = false;
    } else if (ReadRecord(a, t.currentRecord))
      IndexSaveKeys(a);
    return;
  }
  if (count == 0) {
    t.eof = t.bof = true;
    ReportDbError(212, "Datenbank " + Quoted(t.fileName) + " ist leer. [SKIP]");
    return;
  }
  if (t.eof && n > 0) {
    ReportDbError(212, "Datenbank " + Quoted(t.fileName) + " ist jenseits vom EOF. [SKIP]");
    return;
  }
  if (t.bof && n < 0) return;

  t.eof = t.bof = false;
  bool indexed = HasPrimaryIndex(a);
  // From the end-of-file position the first step back reaches the last key, not the one
  // before it (the index stays on its last key while the work area is at end of file).
  bool fromEof = t.currentRecord > count;
  int64_t left = n > 0 ? static_cast<int64_t>(n) : -static_cast<int64_t>(n);
  int32_t r = t.currentRecord;
  while (left > 0) {
    int32_t next;
    if (n > 0) {
      next = indexed ? IndexNextRecord(a) : (r < count ? r + 1 : 0);
    } else if (indexed) {
      next = fromEof ? IndexLastRecord(a) : IndexPrevRecord(a);
    } else {
      next = r > 1 ? std::min(r - 1, count) : 0;
    }
    fromEof = false;
    if (next < 1 || next > count) {
      if (n > 0) {
        GotoEof(*wa);
        if (indexed) IndexSyncWithRecord(a);
        IndexSaveKeys(a);
      } else {
        GoTop();
        wa->table.bof = true;
      }
      return;
    }
    if (!ReadRecord(a, next)) return;
    r = next;
    if (Visible(*wa)) --left;
  }
  IndexSaveKeys(a);
}

void GO(int32_t n) {
  WorkArea* wa = RequireArea("GO()");
  if (!wa) return;
  int a = Areas().current;
  DbfTable& t = wa->table;
  auto invalid = [&] {
    ReportDbError(212, "Ungültige Datensatznr. = " + std::to_string(n) + " Datenbank " + Quoted(t.fileName) + " [GO]");
  };
  if (t.recordCount == 0) {
    t.eof = t.bof = true;
    ClearImage(t, wa->image);
    wa->imageFromRecord = false;
    invalid();
    return;
  }
  if (n >= 1 && n <= t.recordCount) {
    t.eof = t.bof = false;
    if (!ReadRecord(a, n) || !Step([&] { IndexSyncWithRecord(a); })) {
      FatalIfAborting();
      return;
    }
    IndexSaveKeys(a);
    return;
  }
  GotoEof(*wa);
  IndexSyncWithRecord(a);
  invalid();
}

int32_t RecNo() {
  WorkArea* wa = RequireArea("RecNo");
  return wa ? wa->table.currentRecord : 0;
}

int32_t RecCount() {
  WorkArea* wa = RequireArea("RecCount");
  return wa ? wa->table.recordCount : 0;
}

bool dEOF() {
  WorkArea* wa = RequireArea("dEOF");
  return wa ? wa->table.eof : false;
}

bool dBOF() {
  WorkArea* wa = RequireArea("dBOF");
  return wa ? wa->table.bof : false;
}

// ---- records ----

namespace {

// The table first: the user's records matter most, and an index whose count then differs
// from the table's is rebuilt at the next opening. A finished user operation also has the
// system write the table to disk (FlushDbf); the commits of a bulk run in between only need to
// survive a killed process.
void Commit(int area, WorkArea& wa, bool toDisk) {
  wa.lastCommitMicros = base::os::CurrentEnv()->NowMicros();
  if (!Step([&] { toDisk ? FlushDbf(wa.table) : void(CommitDbf(wa.table)); })) return;
  CommitAreaIndexes(area);
}

void CommitIfDue(int area, WorkArea& wa) {
  if (wa.holdCommits) return;
  const int64_t since = base::os::CurrentEnv()->NowMicros() - wa.lastCommitMicros;
  if (since >= std::chrono::microseconds(kCommitInterval).count()) Commit(area, wa, false);
}

}  // namespace

namespace {

// Writes the image as record n (beyond the count: appended) with its index upkeep. Every
// index's key is had before the record is written, from the image as the record will read
// back and with the record number it will have: a key that cannot be had writes nothing, and
// an index whose key a replace changes is marked unfinished first (IndexPrepareWrite). When an
// index cannot follow the written record, the record stays written and that index stale.
void WriteImage(int a, WorkArea& wa, int32_t n) {
  DbfTable& t = wa.table;
  const bool append = n > t.recordCount;
  wa.lastWrite = WriteOutcome::kNotWritten;
  // What the caller gave, and the record as read, come back when nothing is written.
  const std::vector<uint8_t> givenImage(wa.image, wa.image + wa.imageSize), readRecord = t.record;
  const int32_t current = t.currentRecord;
  // A new image starts from an empty record, so every date in it is read the way it is
  // shown; an image read from a record keeps that record's stored dates where unchanged.
  if (append && !wa.imageFromRecord) std::fill(t.record.begin(), t.record.end(), ' ');
  GatherRecord(t, wa.image, t.record.data());
  ScatterRecord(t, wa.image);
  if (append) t.currentRecord = n;  // the key functions read the record number
  const bool prepared = Step([&] { IndexPrepareWrite(a, append); });
  t.currentRecord = current;
  if (!prepared || !Step([&] { PutDbfRecord(t, n); })) {
    std::copy(givenImage.begin(), givenImage.end(), wa.image);
    t.record = readRecord;
    FatalIfAborting();
    return;
  }
  wa.imageFromRecord = true;
  if (append && wa.holdCommits) NoteAppendRunRecord(wa, n);
  if (append) t.eof = t.bof = false;
  wa.lastWrite = WriteOutcome::kWritten;
  if (!Step([&] { append ? IndexInsertKeys(a) : IndexReplaceKeys(a); })) {
    wa.lastWrite = WriteOutcome::kIndexStale;
    FatalIfAborting();
  }
  IndexSaveKeys(a);
  CommitIfDue(a, wa);
}

}  // namespace

void Append() {
  WorkArea* wa = RequireArea("Append");
  if (!wa) return;
  WriteImage(Areas().current, *wa, wa->table.recordCount + 1);
}

void Replace() {
  WorkArea* wa = RequireArea("Replace");
  if (!wa) return;
  DbfTable& t = wa->table;
  wa->lastWrite = WriteOutcome::kNotWritten;
  if (t.currentRecord < 1) {
    ReportDbError(212, "Datenbank " + Quoted(t.fileName) + " ist leer. [REPLACE]");
    return;
  }
  if (t.currentRecord > t.recordCount) {
    ReportDbError(212, "Datenbank " + Quoted(t.fileName) + " beim EOF angelangt. [REPLACE]");
    return;
  }
  WriteImage(Areas().current, *wa, t.currentRecord);
}

WriteOutcome LastWriteOutcome() {
  WorkArea* wa = CurrentWorkArea();
  return wa ? wa->lastWrite : WriteOutcome::kNotWritten;
}

std::vector<std::string> StaleIndexFiles() { return StaleIndexFiles(Areas().current); }

void ClearRecord() {
  WorkArea* wa = RequireArea("ClearRecord");
  if (!wa) return;
  ClearImage(wa->table, wa->image);
  wa->imageFromRecord = false;
}

void FlushDbf() {
  WorkArea* wa = RequireArea("FlushDbf");
  if (wa) FlushDbf(wa->table);
}

void CommitArea() {
  WorkArea* wa = RequireArea("CommitArea");
  if (wa) Commit(Areas().current, *wa, true);
}

void SetHideDeleted(bool on) { Areas().hideDeleted = on; }
bool HideDeletedOn() { return Areas().hideDeleted; }

// ---- fields ----

namespace {

// The field descriptor n (1-based), or nullptr after reporting the invalid number.
const FieldDesc* FieldAt(int n, const char* op) {
  std::string name = op;
  WorkArea* wa = RequireArea((name + "()").c_str());
  if (!wa) return nullptr;
  if (n < 1 || n > static_cast<int>(wa->table.fields.size())) {
    ReportDbError(220, "Ungültige Feldnr. [" + name + "(" + std::to_string(n) + ")]");
    return nullptr;
  }
  return &wa->table.fields[n - 1];
}

}  // namespace

int FieldCount() {
  WorkArea* wa = RequireArea("FieldCount()");
  return wa ? static_cast<int>(wa->table.fields.size()) : 0;
}

std::string Field(int n) {
  const FieldDesc* f = FieldAt(n, "Field");
  return f ? f->name : std::string();
}

char FieldType(int n) {
  const FieldDesc* f = FieldAt(n, "FieldType");
  return f ? f->type : ' ';
}

int FieldLen(int n) {
  const FieldDesc* f = FieldAt(n, "FieldLen");
  if (!f) return 0;
  return f->type == 'D' ? 8 : f->length;
}

int FieldDec(int n) {
  const FieldDesc* f = FieldAt(n, "FieldDec");
  return f ? f->decimals : 0;
}

uint8_t* FieldAddress(int n) {
  WorkArea* wa = RequireArea("FieldAddress()");
  if (!wa) return nullptr;
  if (n == 0) return wa->image;
  if (n < 0 || n > static_cast<int>(wa->table.fields.size())) {
    ReportDbError(220, "Ungültige Feldnr. [FieldAddress(" + std::to_string(n) + ")]");
    return nullptr;
  }
  return wa->image + ImageFieldOffset(wa->table, n);
}

// ---- files ----

namespace {

// Suffix of the copy while CopyTo writes it; its memo file takes the suffix ".~$T".
const char kCopyTempSuffix[] = ".~$F";

// The finished copy goes on disk, then over the target: the memo file first, so that the
// table never names blocks of a memo file that is not there yet.
void PutCopyInPlace(const std::string& temp, const std::string& target, bool withMemo) {
  std::vector<std::pair<std::string, std::string>> moves;
  if (withMemo) moves.push_back({MemoFileName(temp), base::os::ResolveCase(MemoFileName(target))});
  moves.push_back({temp, target});
  for (const auto& [from, to] : moves) {
    if (int rc = base::os::SyncFile(from); rc != base::os::kOk) {
      ReportDbError(rc, "Datei: " + from + " [CopyTo]");
      return;
    }
  }
  for (const auto& [from, to] : moves) {
    if (int rc = base::os::CurrentEnv()->Rename(from, to); rc != base::os::kOk) {
      ReportDbError(rc, "Datei: " + to + " [CopyTo]");
      return;
    }
  }
}

}  // namespace

void CopyTo(const std::string& target) {
  std::string name, rest;
  base::os::SplitFileCommand(target, &name, &rest);
  CopyTo(TableSpec(name));
}

void CopyTo(const TableSpec& target) {
  WorkArea* src = RequireArea("CopyTo");
  if (!src) return;
  int s = Areas().current;
  std::string name = base::os::FullPath(target.path);
  if (!base::os::HasExtension(name)) name += ".DBF";
  for (int i = 1; i <= kWorkAreas; ++i) {
    const auto& wa = Areas().slots[i];
    if (wa && base::os::SameFile(wa->table.fileName, name)) {
      ReportDbError(214, "Datei: " + name + " bereits benützt. [CopyTo]");
      return;
    }
  }
  // The copy is written under a temporary name beside the target and renamed over it once it
  // is complete and on disk: a copy that fails on the way (a full disk) leaves a target that
  // existed as it was, and no partial copy that would look like a table with fewer records.
  const std::string finalName = base::os::ResolveCase(name);
  const std::string temp = finalName + kCopyTempSuffix;
  DbfTable created;
  std::vector<FieldDesc> fields = src->table.fields;
  const bool withMemo = std::any_of(fields.begin(), fields.end(), [](const FieldDesc& f) { return f.type == 'M'; });
  auto removeCopy = [&] {
    base::os::CurrentEnv()->Delete(temp);
    if (withMemo) base::os::CurrentEnv()->Delete(MemoFileName(temp));
  };
  if (!Step([&] { CreateDbf(created, temp, static_cast<int>(fields.size()), fields); })) {
    removeCopy();
    return;
  }
  CloseArea(kCopyToArea);
  if (!OpenArea(kCopyToArea, temp, "?COPYTO?", nullptr, 0, temp)) {
    removeCopy();
    return;
  }
  WorkArea* dst = Areas().slots[kCopyToArea].get();

  std::vector<int> memoOffsets;
  for (int i = 1; i <= static_cast<int>(src->table.fields.size()); ++i)
    if (src->table.fields[i - 1].type == 'M') memoOffsets.push_back(ImageFieldOffset(src->table, i));

  GoTop();
  while (!src->table.eof && src->table.recordCount > 0) {
    std::memcpy(dst->image, src->image, dst->imageSize);
    // Both tables have the same fields: the target's record buffer gets the source record,
    // so gather writes its stored dates unchanged instead of guessing their century.
    std::copy_n(src->table.record.begin(), std::min(src->table.record.size(), dst->table.record.size()),
                dst->table.record.begin());
    dst->imageFromRecord = true;
    Areas().current = kCopyToArea;
    bool ok = true;
    for (int off : memoOffsets) {
      int32_t block;
      std::memcpy(&block, src->image + off, 4);
      if (block <= 0) continue;
      int32_t copy = 0;
      ok = Step([&] { copy = CopyMemoFrom(static_cast<uint8_t>(s), block); });
      if (!ok) break;
      std::memcpy(dst->image + off, &copy, 4);
    }
    if (ok) ok = Step([] { Append(); });
    Areas().current = s;
    if (!ok || !Step([] { SKIP(1); })) break;
  }
  uint16_t code = DbErrorCode;
  CloseArea(kCopyToArea);
  if (DbErrorCode == 0) DbErrorCode = code;
  if (DbErrorCode == 0) PutCopyInPlace(temp, finalName, withMemo);
  if (DbErrorCode != 0) removeCopy();
  Areas().current = s;
}

namespace {

bool HasWildcards(const std::string& s) { return s.find_first_of("?*") != std::string::npos; }

// Names of the files in the pattern's directory that match its last component.
std::vector<std::string> Matches(const std::string& fullPattern) {
  std::vector<std::string> names, out;
  std::string dir = base::os::DirName(fullPattern);
  std::string mask = base::os::BaseName(fullPattern);
  if (base::os::CurrentEnv()->ListDir(dir, &names) != base::os::kOk) return out;
  std::sort(names.begin(), names.end());
  for (const auto& n : names)
    if (base::os::MatchWildcard(mask, n)) out.push_back(dir + "/" + n);
  return out;
}

}  // namespace

void EraseFiles(const std::string& pattern) {
  if (!HasWildcards(pattern)) {
    int rc = base::os::CurrentEnv()->Delete(pattern);
    if (rc != base::os::kOk) ReportDbError(rc, "Fehler beim Löschen von " + pattern);
    return;
  }
  std::string full = base::os::FullPath(pattern);
  int left = 0;
  for (const auto& path : Matches(full))
    if (base::os::CurrentEnv()->Delete(path) != base::os::kOk) ++left;
  if (left > 0) ReportDbError(5, std::to_string(left) + " Datei(en) mit Namen wie " + full);
}

bool FileExists(const std::string& pattern) {
  if (!HasWildcards(pattern)) return base::os::CurrentEnv()->Exists(pattern);
  return !Matches(base::os::FullPath(pattern)).empty();
}

void ResetWorkAreas() {
  {
    AbortOffScope quiet;
    CloseDatabases();
  }
  Areas().current = 1;
  Areas().hideDeleted = false;
}

}  // namespace engine
