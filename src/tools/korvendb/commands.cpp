#include "tools/korvendb/commands.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

#include "cardfile/core/sample_data.h"
#include "cardfile/core/schema.h"
#include "engine/charset.h"
#include "engine/dates.h"
#include "engine/dbf_table.h"
#include "engine/errors.h"
#include "engine/memo_file.h"
#include "engine/os.h"

namespace korvendb {

namespace {

using Args = std::vector<std::string>;

struct Command {
  const char* name;
  const char* usage;
  int minArgs;
  int maxArgs;
  std::function<int(const Args&)> run;
};

void Out(const std::string& utf8) { std::fwrite(utf8.data(), 1, utf8.size(), stdout); }

int Fail(const std::string& utf8) {
  std::fflush(stdout);
  std::fprintf(stderr, "korvendb: %s\n", utf8.c_str());
  return 1;
}

// The engine's last message (code page 850) as the reason of a failure.
int EngineFailure() {
  std::string text = engine::Cp850ToUtf8(engine::TakeDbErrorText());
  if (text.empty()) text = engine::DbErrorCodeTextUtf8(engine::DbErrorCode);
  return Fail(text + " (Fehler " + std::to_string(engine::DbErrorCode) + ")");
}

// Card text for the terminal: Windows-1252 to UTF-8, with TAB, line ends and the backslash
// escaped so that one record stays one line.
std::string Printable(const std::string& cp1252) {
  std::string s;
  s.reserve(cp1252.size());
  for (size_t i = 0; i < cp1252.size(); ++i) {
    char c = cp1252[i];
    if (c == '\r' && i + 1 < cp1252.size() && cp1252[i + 1] == '\n') {
      s += "\\n";
      ++i;
    } else if (c == '\r' || c == '\n') {
      s += "\\n";
    } else if (c == '\t') {
      s += "\\t";
    } else if (c == '\\') {
      s += "\\\\";
    } else {
      s += c;
    }
  }
  return engine::Cp1252ToUtf8(s);
}

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Opens a table for reading by the tools; closes it again when it goes out of scope.
class OpenTable {
 public:
  explicit OpenTable(const std::string& path) {
    engine::DbErrorCode = 0;
    table_.fileName = path;
    engine::OpenDbf(table_);
    ok_ = engine::DbErrorCode == 0;
  }
  ~OpenTable() {
    if (memo_) engine::CloseMemo(memo_);
    if (table_.state != engine::DbfState::Closed) engine::CloseDbf(table_);
  }
  bool ok() const { return ok_; }
  engine::DbfTable& table() { return table_; }
  // The memo file, opened on first use; nullptr after an error.
  engine::MemoFile* memo() {
    if (!memo_) memo_ = engine::OpenMemo(engine::MemoFileName(table_.fileName));
    return memo_.get();
  }

 private:
  engine::DbfTable table_;
  std::unique_ptr<engine::MemoFile> memo_;
  bool ok_ = false;
};

std::string WithDefaultExtension(const std::string& path) {
  return engine::os::HasExtension(path) ? path : path + ".dbf";
}

int CmdCreate(const Args& a) {
  std::string path = WithDefaultExtension(a[0]);
  std::string base = cardfile::BasePath(path);
  auto* env = engine::os::CurrentEnv();
  for (const std::string& f : {path, base + cardfile::kFolderTableSuffix})
    if (env->Exists(f)) return Fail("Datei existiert bereits: " + f);
  if (!cardfile::CreateCardTable(path)) return EngineFailure();
  if (!cardfile::CreateFolderTable(base + cardfile::kFolderTableSuffix)) return EngineFailure();
  Out("Kartei angelegt: " + path + "\n");
  return 0;
}

int CmdInfo(const Args& a) {
  OpenTable t(a[0]);
  if (!t.ok()) return EngineFailure();
  const engine::DbfTable& table = t.table();
  char version[8];
  std::snprintf(version, sizeof version, "0x%02X", table.header[0]);
  Out("Datei: " + table.fileName + "\n");
  Out(std::string("Version: ") + version + "\n");
  Out("Datensätze: " + std::to_string(table.recordCount) + "\n");
  Out("Kopflänge: " + std::to_string(table.headerLength) + "\n");
  Out("Satzlänge: " + std::to_string(table.recordLength) + "\n");
  Out("Felder: " + std::to_string(table.fields.size()) + "\n");
  for (const auto& f : table.fields)
    Out(f.name + "\t" + std::string(1, f.type) + "\t" + std::to_string(f.length) + "\t" +
        std::to_string(f.decimals) + "\n");
  return 0;
}

int CmdDump(const Args& a) {
  OpenTable t(a[0]);
  if (!t.ok()) return EngineFailure();
  engine::DbfTable& table = t.table();
  std::string memoBuffer(65535, '\0');
  for (int32_t n = 1; n <= table.recordCount; ++n) {
    engine::GetDbfRecord(table, n);
    if (engine::DbErrorCode != 0) return EngineFailure();
    const auto& rec = table.record;
    std::string line = std::to_string(n) + "\t" + (rec[0] == '*' ? "*" : " ");
    for (const auto& f : table.fields) {
      std::string text(reinterpret_cast<const char*>(rec.data()) + f.offset, f.length);
      if (f.type == 'M' && table.hasMemo) {
        long block = std::strtol(text.c_str(), nullptr, 10);
        text.clear();
        if (block > 0) {
          engine::MemoFile* memo = t.memo();
          if (!memo) return EngineFailure();
          engine::ReadMemoFrom(*memo, static_cast<int32_t>(block), memoBuffer.data(),
                               static_cast<uint16_t>(memoBuffer.size()), 0, n);
          if (engine::DbErrorCode != 0) return EngineFailure();
          text = memoBuffer.c_str();
          // Every stored line ends in CR LF; the last one is the format's, not the user's.
          if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
        }
      } else {
        text = TrimRight(text);
      }
      line += "\t" + Printable(text);
    }
    Out(line + "\n");
  }
  return 0;
}

int CmdDemo(const Args& a) {
  int count = 300;
  if (a.size() > 1) {
    char* end = nullptr;
    long v = std::strtol(a[1].c_str(), &end, 10);
    if (a[1].empty() || *end || v < 0 || v > engine::kMaxRecords)
      return Fail("Ungültige Anzahl: " + a[1] + " (0 bis " + std::to_string(engine::kMaxRecords) + ")");
    count = static_cast<int>(v);
  }
  std::error_code ec;
  std::filesystem::create_directories(a[0], ec);
  if (ec) return Fail("Verzeichnis kann nicht angelegt werden: " + a[0] + " (" + ec.message() + ")");
  std::string path = a[0] + "/adressen.dbf";
  std::string base = cardfile::BasePath(path);
  auto* env = engine::os::CurrentEnv();
  for (const std::string& f : {path, base + cardfile::kFolderTableSuffix})
    if (env->Exists(f)) return Fail("Datei existiert bereits: " + f);
  bool tty = isatty(fileno(stderr));
  auto progress = [&](int done) {
    if (tty && count >= 10000 && (done % 10000 == 0 || done == count))
      std::fprintf(stderr, "\r%d von %d Karten geschrieben", done, count);
    if (tty && count >= 10000 && done == count) std::fputc('\n', stderr);
  };
  if (!cardfile::WriteSampleCardFile(path, count, cardfile::kDemoSeed, progress)) return EngineFailure();
  Out("Beispielkartei angelegt: " + path + " (" + std::to_string(count) + " Karten)\n");
  return 0;
}

const Command kCommands[] = {
    {"create", "create DATEI.dbf      neue, leere Kartei anlegen", 1, 1, CmdCreate},
    {"info", "info DATEI            Kopf und Felder einer Tabelle zeigen", 1, 1, CmdInfo},
    {"dump", "dump DATEI            alle Datensätze zeigen (TAB-getrennt)", 1, 1, CmdDump},
    {"demo", "demo VERZ [ANZAHL]    Beispielkartei adressen.dbf anlegen (300 Karten)", 1, 2, CmdDemo},
};

void Usage() {
  std::string text = "Aufruf: korvendb BEFEHL DATEI ...\nBefehle:\n";
  for (const auto& c : kCommands) text += std::string("  korvendb ") + c.usage + "\n";
  std::fputs(text.c_str(), stderr);
}

}  // namespace

int Run(const std::vector<std::string>& args) {
  if (args.empty()) {
    Usage();
    return 2;
  }
  for (const auto& c : kCommands) {
    if (args[0] != c.name) continue;
    Args rest(args.begin() + 1, args.end());
    if (static_cast<int>(rest.size()) < c.minArgs || static_cast<int>(rest.size()) > c.maxArgs) {
      Usage();
      return 2;
    }
    // Errors come back to the command, which reports them and ends with a non-zero code.
    engine::AbortOff();
    engine::InitDates();
    return c.run(rest);
  }
  Usage();
  return 2;
}

}  // namespace korvendb
