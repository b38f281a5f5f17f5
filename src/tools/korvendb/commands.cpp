/*
 * Runs one korvendb command per call. Run looks up the first argument in kCommands, checks the
 * argument count, prepares the engine and hands the rest to the handler. Handlers parse their own
 * options, then reach the data through a read-only OpenTable, through work area 1 of the engine,
 * or through cardfile and exchange functions that take a path. Failures travel back as an engine
 * error code or a text and leave through Fail or EngineFailure, which use the shared g_subject.
 * Exit codes are 0 for success, 1 for a failure or a search without hits, and 2 for a wrong call.
 */
#include "tools/korvendb/commands.h"
#include "tools/korvendb/sync_command.h"

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

#include "cardfile/core/birthdays.h"
#include "cardfile/core/card_file.h"
#include "cardfile/core/card_indexes.h"
#include "cardfile/core/duplicates.h"
#include "cardfile/core/host.h"
#include "cardfile/core/index_check.h"
#include "cardfile/core/keys.h"
#include "cardfile/core/sample_data.h"
#include "cardfile/core/schema.h"
#include "cardfile/core/settings.h"
#include "base/charset.h"
#include "engine/dates.h"
#include "engine/dbf_table.h"
#include "engine/errors.h"
#include "engine/index_file.h"
#include "engine/memo_file.h"
#include "base/os.h"
#include "engine/work_area.h"
#include "exchange/core/export_format.h"
#include "exchange/core/export_run.h"
#include "exchange/core/export_writers.h"
#include "exchange/core/import.h"
#include "phone/core/modem_settings.h"
#include "platform/file_bytes.h"
#include "platform/stream.h"
#include "resources/message_texts.h"

namespace korvendb {

namespace {

using Args = std::vector<std::string>;

// One row of the command table. The limits count what follows the command name, with options and
// their values as separate arguments: find has 4 and 4 because "DATEI --order N TEXT" is four
// words. The usage text is printed behind "korvendb ", so it starts with the command name.
struct Command {
  const char* name;
  const char* usage;
  int minArgs;
  int maxArgs;
  std::function<int(const Args&)> run;
};

// Writes by length and not as a format string, so a percent sign in card text is printed as it is.
void Out(const std::string& utf8) { std::fwrite(utf8.data(), 1, utf8.size(), stdout); }

// Standard output is flushed first, so that rows already printed come before the message when both
// streams end in the same place. The result is 1, which lets a handler write "return Fail(...)".
int Fail(const std::string& utf8) {
  std::fflush(stdout);
  std::fprintf(stderr, "korvendb: %s\n", utf8.c_str());
  return 1;
}

// The card file the command works on (its first argument), named when a refusal says why.
std::string g_subject;

// Why a file was refused, in words for the codes whose DOS texts say little here: another
// program holds it (the sharing rule), it may only be read, or the disk is full. Empty for
// other codes.
std::string RefusalText(int code, const std::string& path) {
  // Without a path there is no file to name; the empty result sends the caller on to its general
  // error text.
  if (path.empty()) return {};
  const std::string number = " (Fehler " + std::to_string(code) + ")";
  switch (code) {
    case base::os::kAccessDenied:
      // Refused though we may write it: the sharing rule, so another program has it open.
      if (!base::os::CurrentEnv()->Exists(path) || base::os::MayWrite(path))
        return path + " wird von einem anderen Programm benutzt" + number;
      // Reached only when the file exists and its rights forbid writing, so here the refusal comes
      // from the file itself and not from another program.
      return path + " ist schreibgeschützt" + number;
    case base::os::kWriteProtected: return path + " ist schreibgeschützt" + number;
    case base::os::kDiskWrite:
    case 1004: return "Datenträger voll: " + path + number;
    default: return {};
  }
}

// The engine's last message (code page 850) as the reason of a failure, with the text of its
// code beside the number.
int EngineFailure() {
  // The plain refusal goes first. The engine's own text is still fetched and dropped, because the
  // refusal takes its place in the message.
  if (std::string refusal = RefusalText(engine::DbErrorCode, g_subject); !refusal.empty()) {
    engine::TakeDbErrorText();
    return Fail(refusal);
  }
  // The engine's text is fetched before the code is put into words; DbErrorCode is still read
  // after that, so the two calls describe the same failure.
  std::string text = base::Cp850ToUtf8(engine::TakeDbErrorText());
  std::string codeText = engine::DbErrorCodeTextUtf8(engine::DbErrorCode);
  while (!codeText.empty() && codeText.back() == ' ') codeText.pop_back();
  // With no engine text the code's text stands alone, as in "text (Fehler 5)"; otherwise it moves
  // into the brackets, as in "message (text, Fehler 5)".
  if (text.empty()) return Fail(codeText + " (Fehler " + std::to_string(engine::DbErrorCode) + ")");
  return Fail(text + " (" + codeText + ", Fehler " + std::to_string(engine::DbErrorCode) + ")");
}

// Why a path that IsCardFile refused is no card file: missing, held by another process (code
// 5, with its text), or not in the card-file form.
std::string WhyNoCardFile(const std::string& path) {
  // The checks run from the plainest reason to the least certain: a missing file, then a file that
  // cannot be opened, and what is left can only be a file of another form.
  if (!base::os::CurrentEnv()->Exists(path)) return "Datei nicht gefunden: " + path;
  // The file is opened just to learn the error code and closed at once. The pointer is tested
  // because a failed open may leave it empty.
  std::unique_ptr<base::os::File> file;
  int rc = base::os::CurrentEnv()->Open(path, base::os::OpenMode::kReadOnly, &file);
  if (file) file->Close();
  if (rc != base::os::kOk) {
    std::string refusal = RefusalText(rc, path);
    // A code that RefusalText has no words for gets the engine's text for it, with path and number
    // added, so the reason is never blank.
    return !refusal.empty() ? refusal
                            : engine::DbErrorCodeTextUtf8(rc) + ": " + path + " (Fehler " + std::to_string(rc) + ")";
  }
  return "Keine Kartei: " + path;
}

// Card text for the terminal: Windows-1252 to UTF-8, with TAB, line ends and the backslash
// escaped so that one record stays one line.
std::string Printable(const std::string& cp1252) {
  // The escapes are put in while the text still has one byte per character, and the conversion to
  // UTF-8 comes last. CR LF counts as one line end, so "A", CR, LF, "B" becomes A\nB and not
  // A\n\nB.
  std::string s;
  s.reserve(cp1252.size());
  for (size_t i = 0; i < cp1252.size(); ++i) {
    char c = cp1252[i];
    // The length test keeps a CR in last place from looking past the end; such a CR is handled by
    // the next branch.
    if (c == '\r' && i + 1 < cp1252.size() && cp1252[i + 1] == '\n') {
      s += "\\n";
      ++i;
    } else if (c == '\r' || c == '\n') {
      s += "\\n";
    } else if (c == '\t') {
      s += "\\t";
    } else if (c == '\\') {
      // Doubling the backslash keeps a backslash followed by n in the card text apart from an
      // escaped line end.
      s += "\\\\";
    } else {
      s += c;
    }
  }
  return base::Cp1252ToUtf8(s);
}

// Removes blanks only; tabs and line ends at the end stay. The string is taken by value, so the
// caller's copy is untouched.
std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The settings record spreads its columns over a screen width; the tools use none of that.
constexpr int kAnyScreenWidth = 640;

// Opens a table for reading by the tools, read-only, so a card file the user may only read
// can be looked at; closes it again when it goes out of scope.
class OpenTable {
 public:
  // The EngineRun lives only as long as the constructor, so its verdict is kept in ok_. Callers
  // must ask ok() before they use table(), since a failed open is not reported in any other way.
  explicit OpenTable(const std::string& path) {
    engine::EngineRun run;
    table_.fileName = path;
    table_.readOnly = true;
    engine::OpenDbf(table_);
    ok_ = !run.failed();
  }
  // The memo file is closed before its table. The state is tested because an open that failed can
  // leave the table closed already.
  ~OpenTable() {
    if (memo_) engine::CloseMemo(memo_);
    if (table_.state != engine::DbfState::Closed) engine::CloseDbf(table_);
  }
  bool ok() const { return ok_; }
  engine::DbfTable& table() { return table_; }
  // The memo file, opened on first use; nullptr after an error.
  engine::MemoFile* memo() {
    // A failed open leaves memo_ empty, so the next call tries again. The name is derived from the
    // table's file name, which the constructor has set.
    if (!memo_) memo_ = engine::OpenMemo(engine::MemoFileName(table_.fileName), true);
    return memo_.get();
  }

 private:
  engine::DbfTable table_;
  std::unique_ptr<engine::MemoFile> memo_;
  bool ok_ = false;
};

// How a command uses its card file: commands that only read open every file of it read-only.
enum class Access { kRead, kWrite };

// Opens a table in work area 1 with an engine-owned image (or the given one).
bool UseTable(const std::string& path, Access access, void* image = nullptr, uint16_t size = 0) {
  // The area is selected first because Use acts on the current area. The result is false when the
  // engine reported an error inside the block; the error code then stays for EngineFailure.
  return engine::RunChecked([&] {
    engine::Select(1);
    engine::Use(engine::TableSpec(path, {}, access == Access::kRead), image, size);
  });
}

// "karten" becomes "karten.dbf", while a name that has any extension is kept as given.
std::string WithDefaultExtension(const std::string& path) {
  return base::os::HasExtension(path) ? path : path + ".dbf";
}

// A new card-file set must not overwrite a card table or folder table that exists.
bool UsableNewCardFile(const std::string& path, std::string* why) {
  // Both names are tested before anything is written, so a refusal leaves the directory as it was.
  // The message names the first of the two that is found.
  auto* env = base::os::CurrentEnv();
  for (const std::string& f : {path, cardfile::CompanionPath(path, cardfile::kFolderTableSuffix)}) {
    if (env->Exists(f)) {
      *why = "Datei existiert bereits: " + f;
      return false;
    }
  }
  return true;
}

int CmdCreate(const Args& a) {
  // The path is completed before the check, so the check and the later steps speak of the same
  // file. The two tables are made before the indexes, which are built from them.
  std::string path = WithDefaultExtension(a[0]);
  std::string why;
  if (!UsableNewCardFile(path, &why)) return Fail(why);
  if (!cardfile::CreateCardTable(path)) return EngineFailure();
  if (!cardfile::CreateFolderTable(cardfile::CompanionPath(path, cardfile::kFolderTableSuffix)))
    return EngineFailure();
  // The indexes a new card file always has: .idl, .i1 (the default switch), .ode and .orx.
  if (!cardfile::BuildCardFileIndexes(path, {1, 2}, true)) return EngineFailure();
  Out("Kartei angelegt: " + path + "\n");
  return 0;
}

int CmdInfo(const Args& a) {
  // There is no IsCardFile test here, so the command shows the header of any table the engine can
  // open, a folder table included.
  OpenTable t(a[0]);
  if (!t.ok()) return EngineFailure();
  const engine::DbfTable& table = t.table();
  // The text is "0x" and two hex digits, so with the closing zero it takes five of the eight
  // bytes.
  char version[8];
  std::snprintf(version, sizeof version, "0x%02X", table.header[0]);
  Out("Datei: " + table.fileName + "\n");
  Out(std::string("Version: ") + version + "\n");
  Out("Datensätze: " + std::to_string(table.recordCount) + "\n");
  Out("Kopflänge: " + std::to_string(table.headerLength) + "\n");
  Out("Satzlänge: " + std::to_string(table.recordLength) + "\n");
  Out("Felder: " + std::to_string(table.fields.size()) + "\n");
  // One line per field with tabs between name, type letter, length and decimals, in the order of
  // the table's field list.
  for (const auto& f : table.fields)
    Out(f.name + "\t" + std::string(1, f.type) + "\t" + std::to_string(f.length) + "\t" +
        std::to_string(f.decimals) + "\n");
  return 0;
}

// One dump line: record number, deletion flag, then every field's stored text without
// trailing blanks, a memo field replaced by its text; with displayDates a date as the country
// writes it, with its four-digit year (a date that is no real day stays as stored).
bool RecordLine(const engine::DbfTable& table, const std::function<engine::MemoFile*()>& memoOf, int32_t n,
                std::string* line, bool displayDates = false) {
  // The engine takes the buffer size as uint16_t, and 65535 is the largest value that fits. The
  // buffer is static so that it is not allocated for each record; the function must therefore not
  // run in two threads at once.
  static std::string memoBuffer(65535, '\0');
  // The record must already be loaded into table.record. The number n serves as the label of the
  // line and is passed on to the memo read; nothing here moves to that record.
  const auto& rec = table.record;
  *line = std::to_string(n) + "\t" + (rec[0] == '*' ? "*" : " ");
  for (const auto& f : table.fields) {
    std::string text(reinterpret_cast<const char*>(rec.data()) + f.offset, f.length);
    if (f.type == 'M' && table.hasMemo) {
      // A memo field stores the number of its first block as digits. A blank field gives 0, which
      // means no memo and leaves the column empty.
      long block = std::strtol(text.c_str(), nullptr, 10);
      text.clear();
      if (block > 0) {
        // The memo file is asked for only when a record really has a memo, so a table whose memo
        // fields are empty can be listed without opening it.
        engine::MemoFile* memo = memoOf();
        if (!memo) return false;
        engine::ReadMemoFrom(*memo, static_cast<int32_t>(block), memoBuffer.data(),
                             static_cast<uint16_t>(memoBuffer.size()), 0, n);
        if (engine::DbErrorCode != 0) return false;
        // The buffer is reused, so the text is taken up to its terminating zero and not at full
        // length; otherwise the rest of an earlier, longer memo would follow.
        text = memoBuffer.c_str();
        // Every stored line ends in CR LF; the last one is the format's, not the user's.
        if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
      }
    } else if (f.type == 'D' && displayDates && engine::IsStoredDate(text)) {
      // With the option, a stored 19640206 comes out as 06.02.1964 where the country writes dates
      // that way.
      text = exchange::LongDisplayDate(text);
    } else {
      text = TrimRight(text);
    }
    *line += "\t" + Printable(text);
  }
  *line += "\n";
  return true;
}

bool ParseOrder(const std::string& text, int* order, std::string* why) {
  // The end pointer must stand at the end of the text, so "3x" is refused. A number too large for
  // long is clamped by strtol and then fails the upper limit. Order 2, for example, is .i1.
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end || v < 1 || v > cardfile::kCardSlots) {
    *why = "Ungültige Ordnung: " + text + " (1 = .idl, N + 1 = .iN, bis " + std::to_string(cardfile::kCardSlots) + ")";
    return false;
  }
  *order = static_cast<int>(v);
  return true;
}

// Opens a card table in work area 1 with the card image and attaches the index file of one
// order slot as its primary index.
// An index file that fails its check when attached (a crash left it unfinished, or it is out
// of step with its table) is rebuilt as the program's opening does it, with notice 2006.
bool UseCardTableInOrder(const std::string& path, int order, std::string* why, Access access = Access::kRead) {
  // A false result has two forms: why is filled when the reason was found here, and left empty
  // when the engine failed. Callers rely on this to choose between Fail(why) and EngineFailure(),
  // so why must be empty on entry.
  if (!cardfile::IsCardFile(path)) {
    *why = WhyNoCardFile(path);
    return false;
  }
  std::string index = cardfile::CardIndexPath(path, order);
  if (!base::os::CurrentEnv()->Exists(index)) {
    *why = "Indexdatei fehlt: " + index;
    return false;
  }
  if (!UseTable(path, access, &cardfile::CardImage, sizeof cardfile::CardImage)) return false;
  // Deleted records are not hidden, so an ordered dump can show them with their "*" as the plain
  // dump does. Inexact seeking lets a key be found by its beginning, which find needs.
  engine::SetHideDeleted(false);
  engine::SetExactSeek(false);
  {
    // This EngineRun covers the first attempt alone; its scope ends before the rebuild, so the
    // rebuild and the second attempt are judged by themselves.
    engine::EngineRun run;
    // The key routine must belong to the same order as the file, because it produces the keys the
    // index is compared with.
    engine::Set_Index_To(1, engine::IndexName(index), cardfile::CardKeyRoutine(order));
    if (!run.failed()) return true;
    // Refused access says nothing about the state of the index, and a rebuild would meet the same
    // refusal, so the engine's error is handed back as it is.
    if (run.code() == base::os::kAccessDenied) return false;
  }
  // The failed attach has left a message. It is dropped here so that it cannot appear as the
  // reason of a later failure.
  engine::TakeDbErrorText();
  engine::Use("", nullptr, 0);
  // The notice has CR line breaks for a message box; as blanks they keep it on one line. It goes
  // to stderr so that the listing on stdout stays pure data.
  std::string notice = cardfile::Text(resources::kMsgRebuildingIndex);
  for (char& c : notice)
    if (c == '\r') c = ' ';
  std::fprintf(stderr, "%s%s\n", notice.c_str(), index.c_str());
  // Rebuilds the one slot that was asked for and leaves the others alone. This writes the index
  // file even when the caller wanted only read access to the table.
  if (!cardfile::BuildCardFileIndexes(path, {order}, false)) return false;
  // The table is opened afresh for the rebuilt index. A second failed attach is final: it is
  // returned and no further rebuild is tried.
  if (!UseTable(path, access, &cardfile::CardImage, sizeof cardfile::CardImage)) return false;
  return engine::RunChecked(
      [&] { engine::Set_Index_To(1, engine::IndexName(index), cardfile::CardKeyRoutine(order)); });
}

// The work-area counterpart of OpenTable::memo, with the signature RecordLine expects. It gives
// nullptr when there is no area or no open memo, which RecordLine turns into a failure.
engine::MemoFile* AreaMemo() {
  engine::WorkArea* wa = engine::CurrentWorkArea();
  return wa ? wa->memo.get() : nullptr;
}

int CmdDumpInOrder(const std::string& path, int order, bool displayDates) {
  std::string why;
  if (!UseCardTableInOrder(path, order, &why)) return why.empty() ? EngineFailure() : Fail(why);
  engine::WorkArea* wa = engine::CurrentWorkArea();
  std::string line;
  engine::EngineRun run;
  // Failure is tested before the end of file, so an error in GoTop or SKIP ends the loop at once.
  // The test after the loop then tells an error from the regular end.
  for (engine::GoTop(); !run.failed() && !engine::dEOF(); engine::SKIP(1)) {
    if (!RecordLine(wa->table, AreaMemo, engine::RecNo(), &line, displayDates)) return EngineFailure();
    Out(line);
  }
  if (run.failed()) return EngineFailure();
  engine::Use("", nullptr, 0);
  return 0;
}

int CmdDump(const Args& a) {
  std::string path;
  int order = 0;
  bool displayDates = false;
  // The index test in front of each option with a value makes sure the value exists before ++i
  // steps onto it.
  for (size_t i = 0; i < a.size(); ++i) {
    std::string why;
    if (a[i] == "--order" && i + 1 < a.size()) {
      if (!ParseOrder(a[++i], &order, &why)) return Fail(why);
    } else if (a[i] == "--dates") {
      displayDates = true;
    } else if (path.empty()) {
      path = a[i];
    } else {
      return Fail("Zu viele Angaben: " + a[i]);
    }
  }
  if (path.empty()) return Fail("Keine Datei angegeben");
  // ParseOrder accepts nothing below 1, so 0 can stand for "no order given". With an order the
  // file must be a card file with that index; without one any table can be listed.
  if (order) return CmdDumpInOrder(path, order, displayDates);

  OpenTable t(path);
  if (!t.ok()) return EngineFailure();
  engine::DbfTable& table = t.table();
  std::string line;
  // Records are numbered from 1 and read in the order they lie in the file, deleted ones included.
  // GetDbfRecord fills table.record, from which RecordLine then builds the line.
  for (int32_t n = 1; n <= table.recordCount; ++n) {
    engine::GetDbfRecord(table, n);
    if (engine::DbErrorCode != 0) return EngineFailure();
    if (!RecordLine(table, [&] { return t.memo(); }, n, &line, displayDates)) return EngineFailure();
    Out(line);
  }
  return 0;
}

int CmdFind(const Args& a) {
  std::string path, text;
  int order = 0;
  bool haveText = false;
  for (size_t i = 0; i < a.size(); ++i) {
    std::string why;
    if (a[i] == "--order" && i + 1 < a.size()) {
      if (!ParseOrder(a[++i], &order, &why)) return Fail(why);
    } else if (path.empty()) {
      path = a[i];
    } else if (!haveText) {
      text = a[i];
      haveText = true;
    } else {
      return Fail("Zu viele Angaben: " + a[i]);
    }
  }
  // The order may stand before or after the path and text, so whether everything was given can
  // only be judged once the loop is done.
  if (!order || !haveText) return Fail("Aufruf: korvendb find DATEI --order N TEXT");
  std::string why;
  if (!UseCardTableInOrder(path, order, &why)) return why.empty() ? EngineFailure() : Fail(why);
  // As the quick search does it: folded text, the first key not less than it, then every
  // live record while its folded index text begins with it.
  const std::string folded = cardfile::Fold(base::Utf8ToCp1252(text));
  if (folded.empty()) {
    // As the index search: a text that folds to nothing finds nothing.
    engine::Use("", nullptr, 0);
    return 1;
  }
  engine::WorkArea* wa = engine::CurrentWorkArea();
  std::string line;
  // The visitor returns nothing, so a failed line is remembered here; the second function passed
  // to the walk reads the flag to stop it.
  bool lineFailed = false;
  cardfile::CardFilter filter;
  filter.keyPrefix = folded;
  const cardfile::WalkResult found = cardfile::WalkCardOrder(
      order, filter,
      [&](int32_t record, const cardfile::CardRecord&) {
        if (!RecordLine(wa->table, AreaMemo, record, &line)) lineFailed = true;
        else Out(line);
      },
      [&] { return lineFailed; });
  // Two sources of failure meet here: a line that could not be built, and an error of the walk
  // itself. Lines printed before it stay printed.
  if (lineFailed || found.error != 0) return EngineFailure();
  const int hits = found.visited;
  engine::Use("", nullptr, 0);
  // As with grep, the exit code tells a script whether anything was found, without a message.
  return hits > 0 ? 0 : 1;
}

// The indexes the card file keeps: .idl, those its settings switch on (a card file without
// settings has the defaults of a new one: .i1), and any other that exists.
std::vector<int> KeptIndexSlots(const std::string& path) {
  // Slot numbers run one ahead of the index numbers, since slot 1 is .idl. With .i1 and .i3
  // switched on and an .i2 file present, the result is 1, 2, 3, 4: ascending, and a slot that is
  // both switched on and present is listed once.
  cardfile::CardFileSettings settings;
  cardfile::ReadSettings(cardfile::CompanionPath(path, cardfile::kSettingsSuffix), kAnyScreenWidth, settings);
  const std::vector<int> existing = cardfile::ExistingCardIndexSlots(path);
  std::vector<int> slots = {1};
  for (int n = 1; n <= cardfile::kCardIndexes; ++n) {
    const int slot = n + 1;
    if (settings.IndexOn(n) || std::find(existing.begin(), existing.end(), slot) != existing.end())
      slots.push_back(slot);
  }
  return slots;
}

int CmdReindex(const Args& a) {
  std::string path;
  bool all = false;
  for (const auto& arg : a) {
    if (arg == "--all") all = true;
    else if (path.empty()) path = arg;
    else return Fail("Zu viele Angaben: " + arg);
  }
  if (path.empty()) return Fail("Keine Datei angegeben");
  if (!cardfile::IsCardFile(path)) return Fail(WhyNoCardFile(path));
  std::vector<int> slots;
  // With --all the settings are not read; each slot from 1 to kCardSlots is built, whether its
  // index is switched on or not.
  if (all) {
    for (int slot = 1; slot <= cardfile::kCardSlots; ++slot) slots.push_back(slot);
  } else {
    slots = KeptIndexSlots(path);
  }
  if (!cardfile::BuildCardFileIndexes(path, slots, true)) return EngineFailure();
  std::string built;
  for (int slot : slots) built += " " + base::os::BaseName(cardfile::CardIndexPath(path, slot));
  // The folder indexes are named in the report only if there is a folder table to build them from.
  if (base::os::CurrentEnv()->Exists(cardfile::CompanionPath(path, cardfile::kFolderTableSuffix)))
    built += " " + base::os::BaseName(cardfile::FolderIndexPath(path, 1)) + " " +
             base::os::BaseName(cardfile::FolderIndexPath(path, 2));
  Out("Neu erstellt:" + built + "\n");
  return 0;
}

int CmdDemo(const Args& a) {
  int count = 300;
  if (a.size() > 1) {
    char* end = nullptr;
    long v = std::strtol(a[1].c_str(), &end, 10);
    // Zero is allowed and gives a card file without cards. The upper limit is the engine's record
    // limit, which also keeps the cast to int below within range.
    if (a[1].empty() || *end || v < 0 || v > engine::kMaxRecords)
      return Fail("Ungültige Anzahl: " + a[1] + " (0 bis " + std::to_string(engine::kMaxRecords) + ")");
    count = static_cast<int>(v);
  }
  std::error_code ec;
  // An existing directory is no error for create_directories, so the demo can be put beside other
  // files; a card file already there is refused further down.
  std::filesystem::create_directories(a[0], ec);
  if (ec) return Fail("Verzeichnis kann nicht angelegt werden: " + a[0] + " (" + ec.message() + ")");
  std::string path = a[0] + "/adressen.dbf";
  std::string why;
  if (!UsableNewCardFile(path, &why)) return Fail(why);
  // Progress is drawn over itself with CR, which makes sense on a terminal only, so a redirected
  // stderr gets none. Below 10000 cards it is left out as well; with 25000 it appears at 10000,
  // 20000 and 25000.
  bool tty = isatty(fileno(stderr));
  auto progress = [&](int done) {
    if (tty && count >= 10000 && (done % 10000 == 0 || done == count))
      std::fprintf(stderr, "\r%d von %d Karten geschrieben", done, count);
    if (tty && count >= 10000 && done == count) std::fputc('\n', stderr);
  };
  if (!cardfile::WriteSampleCardFile(path, count, cardfile::kDemoSeed, progress)) return EngineFailure();
  if (!cardfile::BuildCardFileIndexes(path, {1, 2}, true)) return EngineFailure();
  Out("Beispielkartei angelegt: " + path + " (" + std::to_string(count) + " Karten)\n");
  return 0;
}

int CmdCheck(const Args& a) {
  {
    // A card file that cannot be read at all is refused with the reason, before the indexes.
    OpenTable t(a[0]);
    if (!t.ok()) return EngineFailure();
  }
  std::vector<std::string> checked;
  std::string err = cardfile::CheckCardFileIndexes(a[0], &checked);
  if (!err.empty()) {
    // One line per index that fails.
    size_t start = 0;
    // The error text holds one index per line. For "a", line feed, "b" the start moves from 0 to 2
    // to 4 and the loop ends after two messages. The result of Fail is not needed, as the 1
    // follows after the loop.
    while (start <= err.size()) {
      size_t end = err.find('\n', start);
      if (end == std::string::npos) end = err.size();
      Fail(err.substr(start, end - start));
      start = end + 1;
    }
    return 1;
  }
  // An empty result alone is not taken as success: an engine error that is still set is reported
  // before OK is printed.
  if (engine::DbErrorCode != 0) return EngineFailure();
  Out("OK (" + std::to_string(checked.size()) + " Indexdateien geprüft)\n");
  return 0;
}

int CmdSearch(const Args& a) {
  int restriction = 0;
  std::string text;
  // The table is always the first argument here, so the loop starts behind it, unlike in the
  // commands that accept the path in any position.
  for (size_t i = 1; i < a.size(); ++i) {
    if (a[i] == "--field" && i + 1 < a.size()) {
      char* end = nullptr;
      long v = std::strtol(a[i + 1].c_str(), &end, 10);
      // 0 means every field, as in the engine.
      if (a[i + 1].empty() || *end || v < 0 || v > 255) return Fail("Ungültige Feldnummer: " + a[i + 1]);
      restriction = static_cast<int>(v);
      ++i;
    } else if (text.empty()) {
      text = a[i];
    } else {
      return Fail("Zu viele Angaben: " + a[i]);
    }
  }
  if (text.empty()) return Fail("Kein Suchtext angegeben");
  if (!UseTable(a[0], Access::kRead)) return EngineFailure();
  const std::string wanted = base::Utf8ToCp1252(text);
  bool fromTop = true;
  int hits = 0;
  for (;;) {
    // The variable carries the restriction into the search and is printed as the field of the hit
    // afterwards, so it is set anew in each round.
    uint8_t field = static_cast<uint8_t>(restriction);
    bool found = engine::Search(wanted, field, fromTop);
    // The error code is tested before the result, so a search that broke off is not mistaken for
    // one that has found its last hit.
    if (engine::DbErrorCode != 0) return EngineFailure();
    if (!found) break;
    Out(std::to_string(engine::RecNo()) + "\t" + std::to_string(field) + "\n");
    ++hits;
    // After the first hit the search goes on from where it stands; starting from the top again
    // would find the same place without end.
    fromTop = false;
  }
  engine::Use("", nullptr, 0);
  return hits > 0 ? 0 : 1;
}

int CmdPack(const Args& a) {
  auto* env = base::os::CurrentEnv();
  const std::string folder = cardfile::CompanionPath(a[0], cardfile::kFolderTableSuffix);
  // The card table comes first, then the folder table if there is one, each opened in work area 1
  // in its turn. An error in the first ends the command before the second is touched.
  std::vector<std::string> tables = {a[0]};
  if (env->Exists(folder)) tables.push_back(folder);
  for (const auto& table : tables) {
    if (!UseTable(table, Access::kWrite)) return EngineFailure();
    engine::PackMemoFile();
    if (engine::DbErrorCode != 0) return EngineFailure();
    engine::Use("", nullptr, 0);
    // Tested once more after the table is given up, so the line that reports success appears only
    // when both steps went through.
    if (engine::DbErrorCode != 0) return EngineFailure();
    Out("Memodatei gepackt für " + table + "\n");
  }
  return 0;
}

int CmdCopy(const Args& a) {
  auto* env = base::os::CurrentEnv();
  if (env->Exists(a[1])) return Fail("Datei existiert bereits: " + a[1]);
  if (!UseTable(a[0], Access::kRead)) return EngineFailure();
  engine::CopyTo(engine::TableSpec(a[1]));
  if (engine::DbErrorCode != 0) return EngineFailure();
  // The count is read while the source table is still the current one of the work area.
  int32_t count = engine::RecCount();
  engine::Use("", nullptr, 0);
  Out("Kopiert: " + std::to_string(count) + " Datensätze nach " + a[1] + "\n");
  return 0;
}


// ---- export and import ----

// The DRIVER directory: the start directory's own, else the one shipped with the program.
std::string DriverDirectory() {
  auto* env = base::os::CurrentEnv();
  if (env->Exists("DRIVER")) return base::os::FullPath("DRIVER");
  std::error_code ec;
  // On Linux this link leads to the running program. The folders tried are relative to where it
  // lies: for /usr/bin/korvendb the last one is /usr/share/korven/DRIVER. If the link cannot be
  // read, ec is set and none of them is accepted.
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  for (const char* rel : {"DRIVER", "app/DRIVER", "../DRIVER", "../share/korven/DRIVER"}) {
    std::filesystem::path p = exe.parent_path() / rel;
    if (!ec && std::filesystem::is_directory(p)) return std::filesystem::weakly_canonical(p).string();
  }
  // Nothing was found, but a path is returned all the same; the caller then fails on the file it
  // looks for there and can name it.
  return base::os::FullPath("DRIVER");
}

// An .edr or .fdr named by a path, or by a name in the DRIVER directory.
std::string DriverOrPath(const std::string& driverDir, const std::string& name) {
  // A name with a slash is taken as a path even if no such file exists, so it is not searched for
  // in the DRIVER directory. A plain name is tried in the current directory first.
  if (name.find('/') != std::string::npos || base::os::CurrentEnv()->Exists(name)) return name;
  return exchange::DriverFile(driverDir, name);
}

std::string LowerExtensionOf(const std::string& path) {
  std::string e = base::os::Extension(path);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes above 127 have where char is signed.
  for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e;
}

exchange::CardLabels LabelsOf(const std::string& path) {
  cardfile::CardFileSettings settings;
  cardfile::ReadSettings(cardfile::CompanionPath(path, cardfile::kSettingsSuffix), kAnyScreenWidth, settings);
  exchange::CardLabels labels;
  // Fields and groups are numbered from 1 in the settings, while the arrays count from 0.
  for (int f = 1; f <= exchange::kOrdinaryFields; ++f) labels.fields[f - 1] = settings.Label(f);
  for (int g = 1; g <= exchange::kGroups; ++g) labels.groups[g - 1] = settings.GroupName(g);
  return labels;
}

int CmdExport(const Args& a) {
  std::string path, target, format, list;
  exchange::ExportFormat f;
  f.oem = false;
  for (size_t i = 0; i < a.size(); ++i) {
    const std::string& arg = a[i];
    if (arg == "--format" && i + 1 < a.size()) format = a[++i];
    else if (arg == "--list" && i + 1 < a.size()) list = a[++i];
    else if (arg == "--oem") f.oem = true;
    else if (arg == "--source" && i + 1 < a.size()) {
      std::string source = a[++i];
      // The words are mapped to the source numbers of ExportFormat. Only "group" takes a further
      // argument, so "--source group 2" fills three places.
      if (source == "all") f.source = 1;
      else if (source == "marked") f.source = 3;
      else if (source == "group" && i + 1 < a.size()) {
        f.source = 4;
        // One group number or several, separated by commas.
        std::string groups = a[++i];
        size_t start = 0;
        // The comparison includes the end of the text, so the empty part behind a final comma is
        // still looked at and refused. "1,3" sets groups[0] and groups[2].
        while (start <= groups.size()) {
          size_t comma = groups.find(',', start);
          std::string g = groups.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
          char* end = nullptr;
          long n = std::strtol(g.c_str(), &end, 10);
          if (g.empty() || *end || n < 1 || n > exchange::kGroups) return Fail("Ungültige Gruppe: " + g + " (1 bis 10)");
          f.groups[n - 1] = true;
          if (comma == std::string::npos) break;
          start = comma + 1;
        }
      } else {
        return Fail("Ungültige Ausgangsdaten: " + source + " (all, marked oder group N)");
      }
    } else if (path.empty()) path = arg;
    else if (target.empty()) target = arg;
    else return Fail("Zu viele Angaben: " + arg);
  }
  if (path.empty() || target.empty()) return Fail("Aufruf: korvendb export DATEI [--format F] [--list L.fdr] "
                                                  "[--source all|marked|group N] [--oem] ZIEL (F: csv, vcard, dbase, text oder eine .edr-Datei)");
  if (!cardfile::IsCardFile(path)) return Fail(WhyNoCardFile(path));
  const std::string driver = DriverDirectory();
  const std::string ext = LowerExtensionOf(target);
  // Without --format the ending of the target decides, in any case of letters: "Liste.CSV" gives
  // csv. An unknown ending falls back to the text format.
  if (format.empty()) format = ext == "dbf" ? "DBASE.EDR" : ext == "csv" ? "csv" : ext == "vcf" ? "vcard" : "ASCII1.edr";
  // The kind words of the import name the shipped formats on export too.
  if (format == "dbase") format = exchange::kDBaseFormatFile;
  else if (format == "text") format = "ASCII1.edr";
  if (format == "csv" || format == "vcard") {
    // These two formats need no .edr file, so the fields that ReadFormatFile would otherwise
    // supply are set here by hand.
    f.formatWord = format == "csv" ? exchange::kCsvFormatWord : exchange::kVcardFormatWord;
    f.yesNoAllowed = true;
  } else {
    std::string file = DriverOrPath(driver, format);
    if (!base::os::CurrentEnv()->Exists(file)) return Fail("Exportformat nicht gefunden: " + format);
    // The type word in the header is checked before the file is read as a format, so a field list
    // or a foreign file is refused by name.
    if (exchange::ReadHeader(file, exchange::kExportTypeWord).empty())
      return Fail("Kein Exportformat: " + file);
    exchange::ReadFormatFile(file, f);
  }
  std::string listFile = DriverOrPath(driver, list.empty() ? exchange::kDefaultFieldList : list);
  // Only a list named by the user is checked for its type word; the default list is read without
  // this test.
  if (!list.empty() && exchange::ReadHeader(listFile, exchange::kFieldListTypeWord).empty())
    return Fail("Keine Feldliste: " + listFile);
  exchange::ReadFieldListFile(listFile, f);
  f.target = base::os::FullPath(target);

  // The cards in the order of the first index, as the window lists them; without it in
  // record order.
  std::string why;
  // Slot 2 is .i1. Its absence is no error here, so it is tested beforehand: UseCardTableInOrder
  // would refuse the command with "Indexdatei fehlt".
  if (base::os::CurrentEnv()->Exists(cardfile::CardIndexPath(path, 2))) {
    if (!UseCardTableInOrder(path, 2, &why)) return why.empty() ? EngineFailure() : Fail(why);
  } else if (!UseTable(path, Access::kRead, &cardfile::CardImage, sizeof cardfile::CardImage)) {
    return EngineFailure();
  }
  exchange::ExportRunResult r = exchange::RunExport(f, LabelsOf(path), {});
  engine::Use("", nullptr, 0);
  // A result can carry the number of a program message or a text of its own. The number is looked
  // at first, and CR in its text becomes a blank to keep the message on one line.
  if (r.messageId) {
    std::string text = cardfile::Text(r.messageId);
    for (char& c : text)
      if (c == '\r') c = ' ';
    return Fail(text);
  }
  if (!r.ok) return Fail(r.message);
  // For dBase the table written may have another name than the target given, so the report uses
  // the path that DBaseTablePath derives.
  std::string written = f.formatWord == "dBase" ? exchange::DBaseTablePath(f.target) : f.target;
  Out("Exportiert: " + std::to_string(r.written) + " Karten nach " + written + "\n");
  return 0;
}

int CmdImport(const Args& a) {
  std::string path, sourcePath, format, map;
  bool oem = false, haveMap = false, cut = false;
  for (size_t i = 0; i < a.size(); ++i) {
    const std::string& arg = a[i];
    if (arg == "--format" && i + 1 < a.size()) format = a[++i];
    else if (arg == "--map" && i + 1 < a.size()) map = a[++i], haveMap = true;
    else if (arg == "--oem") oem = true;
    else if (arg == "--cut") cut = true;
    else if (path.empty()) path = arg;
    else if (sourcePath.empty()) sourcePath = arg;
    else return Fail("Zu viele Angaben: " + arg);
  }
  if (path.empty() || sourcePath.empty())
    return Fail("Aufruf: korvendb import DATEI QUELLE [--format F] [--map \"Quellfeld->Kartenfeld,...\"] [--oem] [--cut]");
  if (!cardfile::IsCardFile(path)) return Fail(WhyNoCardFile(path));
  if (!base::os::CurrentEnv()->Exists(sourcePath)) return Fail("Datei nicht gefunden: " + sourcePath);
  using Kind = exchange::ImportSource::Kind;
  // Stays kNone when no format was named; the choice of the kind is then left to LoadImportSource.
  Kind kind = Kind::kNone;
  if (format == "csv") kind = Kind::kCsv;
  else if (format == "vcard") kind = Kind::kVcard;
  else if (format == "dbase") kind = Kind::kDBase;
  else if (format == "text") kind = Kind::kText;
  else if (!format.empty()) return Fail("Unbekanntes Importformat: " + format + " (csv, vcard, dbase, text)");
  // The card's own labels are needed several times: for loading the source, for matching fields by
  // name, and in the plan.
  const exchange::CardLabels labels = LabelsOf(path);
  exchange::ImportSource source;
  std::string message;
  if (!exchange::LoadImportSource(sourcePath, kind, labels, &source, &message)) return Fail(message);
  exchange::Connections connections{};
  if (haveMap) {
    // The map is converted to Windows-1252 because the source and card field names it is compared
    // with are in that code page.
    if (!exchange::ParseConnections(base::Utf8ToCp1252(map), source, labels, &connections, &message))
      return Fail(message);
  } else {
    connections = exchange::ConnectByName(source, labels);
  }
  // A 0 stands for a field without a connection. If there is nothing else, each appended card
  // would be empty, so the command stops before it reads any card.
  if (std::all_of(connections.begin(), connections.end(), [](int c) { return c == 0; }))
    return Fail("Es wurde noch keine Verbindung hergestellt: kein Quellfeld trägt den Namen eines Kartenfelds "
                "(--map angeben)");
  // The source is read twice: first to list what does not fit, then to append.
  const exchange::ImportPlan plan{source, connections, oem, labels};
  // This pass writes nothing; it collects the values that would have to be altered. The same plan
  // goes into the import below, so both passes see the same connections and labels.
  const exchange::ImportCheck check = exchange::CheckImport(plan, 50);
  if (!check.ok) return Fail(check.message);
  // A value that does not fit is never changed unasked: without --cut nothing is imported.
  std::string changed = check.changed;
  for (char& c : changed)
    if (c == '\r') c = '\n';
  // The whole import is refused, not just the cards concerned, so the user can decide before the
  // card file has changed.
  if (!changed.empty() && !cut)
    return Fail("Nichts importiert; diese Werte passen nicht in die Kartei (--cut importiert sie so):\n" +
                changed);
  if (!changed.empty()) {
    std::fflush(stdout);
    std::fprintf(stderr, "korvendb: beim Import geändert:\n%s\n", changed.c_str());
  }
  // The kept index slots are passed along so that the new cards also enter the indexes this card
  // file maintains.
  exchange::ImportResult r = exchange::ImportCards(path, KeptIndexSlots(path), plan, cut, {});
  if (!r.ok) {
    // The error code comes from the result and not from DbErrorCode, which is why EngineFailure is
    // not used here.
    const std::string refusal = RefusalText(r.code, path);
    const std::string why = !refusal.empty() ? refusal : r.message;
    return Fail("Import fehlgeschlagen, die Kartei ist unverändert" + (why.empty() ? std::string() : ": " + why));
  }
  Out("Importiert: " + std::to_string(r.appended) + (r.appended == 1 ? " Karte in " : " Karten in ") + path + "\n");
  return 0;
}

// The own area code of the modem settings in KV.CFG of the current directory (Korven's start
// directory), or empty.
std::string AreaCodeOfStartDirectory() {
  std::string bytes;
  // A missing or unreadable file, another record type in front, or settings that cannot be read
  // all lead to an empty code, so the duplicate check runs without one and reports nothing.
  if (platform::ReadFileBytes("KV.CFG", &bytes) != 0) return {};
  platform::StreamReader in(bytes);
  uint16_t type = 0;
  phone::ModemSettings modem;
  if (!in.Type(&type) || type != phone::kModemSettingsType || !phone::ReadModemSettings(in, &modem)) return {};
  return modem.LocalAreaCode;
}

int CmdDuplicates(const Args& a) {
  std::string path;
  unsigned rules = cardfile::kAllDuplicateRules;
  phone::NumberRules numbers;
  // Set before the options are read, so --area overrides the area code from the settings.
  numbers.areaCode = AreaCodeOfStartDirectory();
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == "--rules" && i + 1 < a.size()) {
      if (!cardfile::ParseDuplicateRules(a[++i], &rules))
        return Fail("Unbekannte Regeln: " + a[i] + " (erlaubt: names,phones,company)");
    } else if (a[i] == "--area" && i + 1 < a.size()) {
      numbers.areaCode = a[++i];
    } else if (a[i] == "--country" && i + 1 < a.size()) {
      numbers.countryCode = a[++i];
    } else if (path.empty()) {
      path = a[i];
    } else {
      return Fail("Zu viele Angaben: " + a[i]);
    }
  }
  if (path.empty()) return Fail("Keine Datei angegeben");
  if (!cardfile::IsCardFile(path)) return Fail(WhyNoCardFile(path));
  std::vector<cardfile::DuplicateFacts> facts;
  if (!cardfile::ReadDuplicateFacts(path, numbers, rules, &facts)) return EngineFailure();
  for (const cardfile::DuplicateGroup& g : cardfile::FindDuplicates(facts, rules)) {
    std::string line = cardfile::DuplicateRuleName(g.rule);
    line += '\t';
    // The record numbers form one column with blanks between them: records 3 and 17 give "3 17"
    // between two tabs.
    for (size_t i = 0; i < g.records.size(); ++i) line += (i ? " " : "") + std::to_string(g.records[i]);
    Out(line + "\t" + g.reason + "\n");
  }
  return 0;
}

int CmdBirthdays(const Args& a) {
  std::string path, icsPath;
  int days = 14;
  // The computer's local date is the default; --today replaces it, which makes the output
  // repeatable.
  cardfile::CivilDate today = cardfile::LocalToday();
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == "--days" && i + 1 < a.size()) {
      char* end = nullptr;
      long v = std::strtol(a[++i].c_str(), &end, 10);
      if (a[i].empty() || *end || v < 0 || v > 366) return Fail("Ungültige Anzahl Tage (0 bis 366): " + a[i]);
      days = static_cast<int>(v);
    } else if (a[i] == "--ics" && i + 1 < a.size()) {
      icsPath = a[++i];
    } else if (a[i] == "--today" && i + 1 < a.size()) {
      if (!cardfile::ParseStoredDate(a[++i], &today)) return Fail("Ungültiges Datum (JJJJMMTT): " + a[i]);
    } else if (path.empty()) {
      path = a[i];
    } else {
      return Fail("Zu viele Angaben: " + a[i]);
    }
  }
  if (path.empty()) return Fail("Keine Datei angegeben");
  if (!cardfile::IsCardFile(path)) return Fail(WhyNoCardFile(path));
  std::vector<cardfile::BirthdayCard> cards;
  if (!cardfile::ReadBirthdayCards(path, &cards)) return EngineFailure();
  // The window of days applies to this list alone; the calendar written further down takes the
  // full set of cards.
  for (const cardfile::UpcomingBirthday& b : cardfile::UpcomingBirthdays(cards, today, days)) {
    char date[16];
    // The date is written year first, so the lines can be sorted as text. It needs ten characters
    // and the closing zero.
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", b.date.year, b.date.month, b.date.day);
    Out(std::string(date) + "\t" + std::to_string(b.age) + "\t" + std::to_string(b.card.recNo) + "\t" +
        Printable(b.card.name) + "\n");
  }
  // Without --ics the list was the whole task.
  if (icsPath.empty()) return 0;

  std::string ics = cardfile::BirthdaysIcs(cards, cardfile::CardFileId(path), cardfile::IcsStampNow());
  // Written beside the target and renamed into place: a failed write leaves no cut calendar.
  std::string temp = icsPath + ".tmp";
  FILE* f = std::fopen(temp.c_str(), "wb");
  // A short write counts as a failure, and so does an error in fclose, because buffered data may
  // reach the disk only at that point. If the file could not be opened, f is null and neither call
  // is made.
  bool written = f && std::fwrite(ics.data(), 1, ics.size(), f) == ics.size();
  if (f && std::fclose(f) != 0) written = false;
  // The temporary file lies in the same directory as the target, so the rename stays within one
  // file system and replaces an older calendar in one step.
  if (!written || std::rename(temp.c_str(), icsPath.c_str()) != 0) {
    std::remove(temp.c_str());
    return Fail("Kalenderdatei nicht geschrieben: " + icsPath);
  }
  // Goes to stderr so that stdout holds nothing but the birthday list. The number is that of the
  // calendar entries, not of the lines printed.
  std::fprintf(stderr, "%zu Geburtstage nach %s geschrieben\n", cards.size(), icsPath.c_str());
  return 0;
}

// The one place where a command is registered: dispatch, argument limits and help all read this
// table, and help lists it in this order. A new option must raise the upper limit: export has 10,
// from two paths, --format, --list with a value each, --source group N, and --oem.
const Command kCommands[] = {
    {"create", "create DATEI.dbf      neue, leere Kartei anlegen", 1, 1, CmdCreate},
    {"info", "info DATEI            Kopf und Felder einer Tabelle zeigen", 1, 1, CmdInfo},
    {"dump", "dump DATEI [--order N] [--dates]  alle Datensätze zeigen (TAB-getrennt), wahlweise in\n"
             "                        Indexfolge N (1 = .idl, N + 1 = .iN); --dates: Datumsfelder so, wie das\n"
             "                        Land sie schreibt (06.02.1964), statt gespeichert (19640206)", 1, 4, CmdDump},
    {"find", "find DATEI --order N TEXT  Datensätze, deren Indextext mit TEXT beginnt", 4, 4, CmdFind},
    {"reindex", "reindex DATEI [--all]  Indexdateien neu erstellen: .idl, die in den Einstellungen (.DCF)\n"
                "                        eingeschalteten (ohne .DCF: .i1) und die vorhandenen, dazu .ode und\n"
                "                        .orx der Ordnertabelle; --all: alle 16 (.idl, .i1 bis .i13, .ode, .orx)",
     1, 2, CmdReindex},
    {"demo", "demo VERZ [ANZAHL]    Beispielkartei adressen.dbf anlegen (300 Karten)", 1, 2, CmdDemo},
    {"search", "search DATEI TEXT [--field N]  Text in den Datensätzen suchen (nur in Feld N; 0: in allen)", 2, 4,
     CmdSearch},
    {"check", "check DATEI           Indexdateien gegen die Tabelle prüfen", 1, 1, CmdCheck},
    {"pack", "pack DATEI            Memodateien von Kartei und Ordnertabelle packen", 1, 1, CmdPack},
    {"copy", "copy DATEI ZIEL       Tabelle mit Memodatei kopieren", 2, 2, CmdCopy},
    {"export", "export DATEI [--format F] [--list L.fdr] [--source all|marked|group N] [--oem] ZIEL\n"
               "                        Karten exportieren; F: .edr-Datei (Pfad oder Name im DRIVER-Verzeichnis),\n"
               "                        csv, vcard, dbase oder text; ohne --format nach der Endung des Ziels (.dbf, .csv, .vcf)",
     2, 10, CmdExport},
    {"import", "import DATEI QUELLE [--format csv|vcard|dbase|text] [--map \"Quelle->Ziel,...\"] [--oem] [--cut]\n"
               "                        Karten anhängen; ohne --map werden Felder gleichen Namens verbunden;\n"
               "                        Werte, die nicht in ihr Feld passen, nur mit --cut (dann wie gemeldet geändert)",
     2, 8, CmdImport},
    {"duplicates", "duplicates DATEI [--rules names,phones,company] [--area VORWAHL] [--country 49]\n"
                   "                        mögliche Dubletten: je Gruppe Regel, Satznummern, Grund (TAB-getrennt);\n"
                   "                        ohne --area gilt die Ortsvorwahl der Modemeinstellungen in ./KV.CFG",
     1, 7, CmdDuplicates},
    {"birthdays", "birthdays DATEI [--days N] [--ics ZIEL.ics] [--today JJJJMMTT]\n"
                  "                        Geburtstage der nächsten N Tage (14): Datum, Alter, Satznummer, Name;\n"
                  "                        --ics: alle Geburtstage als Kalenderdatei (iCalendar)",
     1, 7, CmdBirthdays},
    {"sync", kSyncUsage, 1, 8, SyncCommand},
};

// The overview goes to stderr after a wrong call and to stdout when it was asked for.
void Usage(FILE* to = stderr) {
  std::string text = "Aufruf: korvendb BEFEHL DATEI ...\nBefehle:\n";
  // Built from the table, so the overview cannot name a command that Run does not know.
  for (const auto& c : kCommands) text += std::string("  korvendb ") + c.usage + "\n";
  text += "korvendb BEFEHL --help zeigt die Angaben eines Befehls; das Handbuch: man korvendb\n";
  std::fputs(text.c_str(), to);
}

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

// Returns nullptr for an unknown name. The pointer leads into the constant table and stays valid
// for the whole run.
const Command* FindCommand(const std::string& name) {
  for (const auto& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

int CommandHelp(const Command& c) {
  std::printf("Aufruf: korvendb %s\n", c.usage);
  return 0;
}

}  // namespace

// Nothing reaches a handler before its argument count is checked, so handlers may use the
// arguments their lower limit guarantees, such as a[0], without a test.
int Run(const std::vector<std::string>& args) {
  if (args.empty()) {
    Usage();
    return 2;
  }
  if (IsHelp(args[0]) || args[0] == "help") {
    if (args.size() > 1) {
      // An unknown name after "help" is no error; the overview of the commands is shown in its
      // place.
      if (const Command* c = FindCommand(args[1])) return CommandHelp(*c);
    }
    Usage(stdout);
    return 0;
  }
  for (const auto& c : kCommands) {
    if (args[0] != c.name) continue;
    Args rest(args.begin() + 1, args.end());
    // Asked before the count is checked, so "korvendb find --help" shows the help although find
    // needs four arguments.
    if (std::any_of(rest.begin(), rest.end(), IsHelp)) return CommandHelp(c);
    if (static_cast<int>(rest.size()) < c.minArgs || static_cast<int>(rest.size()) > c.maxArgs) {
      Usage();
      return 2;
    }
    // Errors come back to the command, which reports them and ends with a non-zero code.
    g_subject = rest.empty() ? std::string() : rest[0];
    engine::AbortOff();
    engine::InitDates();
    return c.run(rest);
  }
  Usage();
  return 2;
}

}  // namespace korvendb
