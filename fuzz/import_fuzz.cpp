// Reads arbitrary bytes as an import source of one kind (chosen when the target is built:
// delimited text, a dBase table with its memo file, UTF-8 CSV or vCards) the way the import
// dialog does: the source's fields, the connection by name, every record into cards; then the
// first few cards are appended to a small card file in the scratch directory, whose indexes
// must still agree with its table afterwards.
//
// The first input byte carries the run's choices (bit 0: values in code page 850); for a
// dBase source the next two give the length of the table, and the bytes after the table are
// its memo file.
#include <algorithm>
#include <filesystem>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "cardfile/core/card_indexes.h"
#include "cardfile/core/index_check.h"
#include "cardfile/core/sample_data.h"
#include "engine/errors.h"
#include "engine/memo_file.h"
#include "engine/state.h"
#include "engine/work_area.h"
#include "exchange/core/import.h"
#include "scratch_dir.h"

#ifndef IMPORT_KIND
#error "IMPORT_KIND names the source kind"
#endif

namespace {

using Kind = exchange::ImportSource::Kind;
constexpr Kind kKind = Kind::IMPORT_KIND;
constexpr size_t kCardsAppended = 3;

std::string SourceName() {
  switch (kKind) {
    case Kind::kDBase: return "quelle.dbf";
    case Kind::kCsv: return "quelle.csv";
    case Kind::kVcard: return "quelle.vcf";
    default: return "quelle.txt";
  }
}

const std::string& CardTable() {
  static const std::string path = fuzz::Scratch().File("k.dbf");
  return path;
}

// The card file before any import: five sample cards with their indexes.
const std::map<std::string, std::string>& Pristine() {
  static const std::map<std::string, std::string> files = [] {
    engine::ResetEngine();
    engine::AbortOff();
    if (!cardfile::WriteSampleCardFile(CardTable(), 5) || !cardfile::BuildCardFileIndexes(CardTable(), {1, 2}, true)) {
      std::fprintf(stderr, "card file: %d %s\n", engine::DbErrorCode, engine::DbErrorText.c_str());
      __builtin_trap();
    }
    std::map<std::string, std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(fuzz::Scratch().path())) {
      const std::string name = entry.path().filename().string();
      out[name] = fuzz::Scratch().Read(name);
    }
    return out;
  }();
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const auto& pristine = Pristine();
  const bool oem = data[0] & 1;
  std::string source(reinterpret_cast<const char*>(data + 1), size - 1);

  fuzz::ScratchDir& dir = fuzz::Scratch();
  dir.Clear();
  for (const auto& [name, bytes] : pristine) dir.Write(name, bytes);
  if (kKind == Kind::kDBase) {
    if (source.size() < 2) return 0;
    size_t tableLength = std::min<size_t>(static_cast<uint8_t>(source[0]) | (static_cast<uint8_t>(source[1]) << 8),
                                          source.size() - 2);
    dir.Write(SourceName(), source.substr(2, tableLength));
    dir.Write(engine::MemoFileName(SourceName()), source.substr(2 + tableLength));
  } else {
    dir.Write(SourceName(), source);
  }
  engine::ResetEngine();
  engine::AbortOff();

  const exchange::CardLabels labels = exchange::CardLabels::Defaults();
  exchange::ImportSource src;
  std::string message;
  if (!exchange::LoadImportSource(dir.File(SourceName()), kKind, labels, &src, &message)) {
    if (message.empty()) __builtin_trap();  // a refusal says why
    return 0;
  }
  if (src.names.size() > static_cast<size_t>(exchange::kMaxSourceFields)) __builtin_trap();
  const exchange::Connections connections = exchange::ConnectByName(src, labels);
  for (int c : connections)
    if (c < 0 || c > static_cast<int>(src.names.size())) __builtin_trap();
  std::vector<exchange::ImportedCard> cards;
  if (!exchange::ReadImportCards(src, connections, oem, labels, &cards, &message)) {
    if (message.empty() || !cards.empty()) __builtin_trap();
    return 0;
  }
  // No card from nothing: a source cannot yield more cards than it has bytes.
  if (cards.size() > size) __builtin_trap();

  if (cards.size() > kCardsAppended) cards.resize(kCardsAppended);
  engine::DbErrorCode = 0;
  exchange::ImportResult result = exchange::AppendCards(CardTable(), {1, 2}, cards, {});
  if (!result.ok || result.appended != static_cast<long>(cards.size())) {
    std::fprintf(stderr, "append: %s\n", result.message.c_str());
    __builtin_trap();
  }
  std::vector<std::string> checked;
  engine::DbErrorCode = 0;
  const std::string finding = cardfile::CheckCardFileIndexes(CardTable(), &checked);
  if (!finding.empty()) {
    std::fprintf(stderr, "indexes: %s\n", finding.c_str());
    __builtin_trap();
  }
  engine::CloseDatabases();
  return 0;
}
