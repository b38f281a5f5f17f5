// Opens a card file through the program's opening sequence with one of its index files
// (.idl, .i1, .ode, .orx; chosen by the first byte) replaced by the rest of the input, then
// walks and searches it and closes it: no crash, no walk without end, and an index that the
// opening rebuilt agrees with its table.
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "cardfile/core/card_indexes.h"
#include "cardfile/core/host.h"
#include "cardfile/core/index_check.h"
#include "cardfile/core/opening.h"
#include "cardfile/core/schema.h"
#include "engine/errors.h"
#include "engine/index_file.h"
#include "engine/memo_file.h"
#include "engine/state.h"
#include "engine/work_area.h"
#include "mem_env.h"

namespace {


const char* const kPath = "/k/a.dbf";
const char* const kSuffixes[] = {".idl", ".i1", ".ode", ".orx"};

fuzz::MemEnv& Env() {
  static fuzz::MemEnv env;
  return env;
}

void StartEngine() {
  engine::ResetEngine();
  base::os::SetEnv(&Env());
  engine::AbortOff();
}

// The sound card file: a dozen cards, some deleted, with memos, and its four indexes.
const std::map<std::string, std::string>& Pristine() {
  static std::map<std::string, std::string> files = [] {
    StartEngine();
    cardfile::CreateCardTable(kPath);
    cardfile::CreateFolderTable(cardfile::CompanionPath(kPath, cardfile::kFolderTableSuffix));
    engine::Select(1);
    engine::Use(kPath, &cardfile::CardImage, sizeof cardfile::CardImage);
    const char* names[] = {"Meier", "Müller", "Schulz", "Bäcker", "Adler", "Zander",
                           "Meier", "Ölmann", "",       "Kunze",  "Lang",  "Berg"};
    int i = 0;
    for (const char* n : names) {
      engine::ClearRecord();
      cardfile::CardImage.Feld1 = std::string("Firma ") + n;
      cardfile::CardImage.Feld10 = n;
      cardfile::CardImage.deleted = i % 5 == 4;
      if (i % 3 == 0) cardfile::CardImage.Memo = engine::WriteMemo("Notiz zur Karte", 80);
      engine::Append();
      ++i;
    }
    engine::Use("", nullptr, 0);
    cardfile::BuildCardFileIndexes(kPath, {1, 2}, true);
    std::vector<std::string> names2;
    Env().ListDir("/k", &names2);
    std::map<std::string, std::string> out;
    for (const auto& n : names2) out[n] = Env().Get(n);
    if (engine::DbErrorCode != 0 || out.size() < 8) {
      std::fprintf(stderr, "pristine: %d %s (%zu files)\n", engine::DbErrorCode, engine::DbErrorText.c_str(), out.size());
      for (const auto& [n, b] : out) std::fprintf(stderr, "  %s\n", n.c_str());
      __builtin_trap();
    }
    return out;
  }();
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const auto& pristine = Pristine();
  Env().Clear();
  for (const auto& [name, bytes] : pristine) Env().Put(name, bytes);
  const std::string damaged = std::string("/k/a") + kSuffixes[data[0] % 4];
  Env().Put(damaged, std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  StartEngine();

  platform::QuietPromptService prompts;
  platform::PromptServiceScope asked(prompts);
  cardfile::QuietHost host;
  host.startDirectory = "/k";
  {
    cardfile::CardFileSession session(host);
    if (session.Open(kPath, false)) {
      session.Card().Select();
      const int32_t records = engine::RecCount();
      int32_t steps = 0;
      for (engine::GoTop(); !engine::dEOF() && engine::DbErrorCode == 0; engine::SKIP(1))
        if (++steps > records) __builtin_trap();  // a walk in key order visits each record once
      engine::DbErrorCode = 0;
      engine::SeekNear("M");
      engine::DbErrorCode = 0;
      for (int32_t r = 1; r <= records; ++r) engine::GO(r);
      engine::DbErrorCode = 0;
      engine::ClearRecord();
      cardfile::CardImage.Feld10 = "Neu";
      engine::Append();
      session.CommitWork();
      session.Folder().Select();
      engine::DbErrorCode = 0;
      engine::FIND(" 1");
    }
    session.Close();
  }
  // What the opening rebuilt agrees with the table.
  if (prompts.messageWindows > 0) {
    std::vector<std::string> checked;
    engine::DbErrorCode = 0;
    std::string finding = cardfile::CheckCardFileIndexes(kPath, &checked);
    if (!finding.empty() && finding.find(kSuffixes[data[0] % 4]) == std::string::npos) __builtin_trap();
  }
  engine::CloseDatabases();
  return 0;
}
