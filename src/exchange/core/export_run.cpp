#include "exchange/core/export_run.h"

#include <filesystem>

#include "cardfile/core/card_file.h"
#include "cardfile/core/collection.h"
#include "base/charset.h"
#include "engine/errors.h"
#include "engine/index_file.h"
#include "engine/memo_file.h"
#include "base/os.h"
#include "engine/work_area.h"
#include "resources/message_texts.h"

namespace exchange {

namespace {

bool OpenInSomeArea(const std::string& path) {
  for (int a = 1; a <= engine::kWorkAreas; ++a) {
    engine::WorkArea* wa = engine::GetWorkArea(a);
    if (wa && wa->table.state != engine::DbfState::Closed && base::os::SameFile(wa->table.fileName, path))
      return true;
  }
  return false;
}

// Whether the target's file system has no room left: a write that failed there failed for it.
bool NoRoomLeft(const std::string& dir) {
  std::error_code ec;
  const std::filesystem::space_info space = std::filesystem::space(dir.empty() ? "." : dir, ec);
  return !ec && space.available < (1u << 20);
}

// A failed export leaves no half-written file behind that another program would take as whole.
void RemovePartialTarget(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);
}

}  // namespace

ExportRunResult RunExport(const ExportFormat& f, const CardLabels& labels, const cardfile::Collection* collection,
                          const std::function<bool(long)>& progress) {
  ExportRunResult r;
  const std::string dir = base::os::DirName(base::os::FullPath(f.target));
  std::error_code ec;
  if (!dir.empty() && !std::filesystem::is_directory(dir, ec)) {
    r.messageId = resources::kMsgPathMissing;
    return r;
  }
  const bool dbase = f.formatWord == "dBase";
  const std::string target = dbase ? DBaseTablePath(f.target) : f.target;
  if (OpenInSomeArea(target) || (dbase && OpenInSomeArea(engine::MemoFileName(target)))) {
    r.messageId = resources::kMsgAlreadyOpen;
    return r;
  }
  const int area = engine::CurrentArea();
  engine::WorkArea* wa = engine::CurrentWorkArea();
  if (!wa || !wa->image) {
    r.message = "Keine Kartei geöffnet.";
    return r;
  }
  auto& card = *reinterpret_cast<cardfile::CardRecord*>(wa->image);
  std::unique_ptr<ExportWriter> writer = MakeWriter(f, labels);
  writer->sourceTable = wa->table.fileName;
  if (!writer->Begin(&r.message)) return r;
  std::string memo, buffer;
  if (writer->WantsMemo()) buffer.assign(65535, '\0');
  engine::QuietRun quiet;
  bool stopped = false, failed = false;
  auto write = [&]() {
    memo.clear();
    if (writer->WantsMemo() && card.Memo > 0 && wa->memo) {
      engine::ReadMemoFrom(*wa->memo, card.Memo, buffer.data(), static_cast<uint16_t>(buffer.size()), 0,
                           engine::RecNo());
      memo = buffer.c_str();
      // The stored text ends with the memo format's own line end.
      if (memo.size() >= 2 && memo.compare(memo.size() - 2, 2, "\r\n") == 0) memo.resize(memo.size() - 2);
    }
    const engine::FieldDesc& date = wa->table.fields[17];
    writer->storedDate.assign(reinterpret_cast<const char*>(wa->table.record.data()) + date.offset, date.length);
    writer->record = engine::RecNo();
    if (!writer->Write(card, memo)) failed = true;
    ++r.written;
    if (progress && r.written % 1000 == 0 && !progress(r.written)) stopped = true;
  };
  if (f.source == 2) {
    // The collection's rows are read back one by one: no copy of a list that may hold every
    // card of the file.
    const int rows = collection ? collection->Count() : 0;
    for (int row = 0; row < rows; ++row) {
      engine::Select(area);
      engine::GO(collection->At(row).record);
      if (quiet.failed()) {  // a record that cannot be reached is skipped
        quiet.NextStep();
        continue;
      }
      write();
      // A card whose memo cannot be read ends the run with its error, not the next row.
      if (failed || stopped || quiet.failed()) break;
    }
  } else {
    cardfile::CardFilter filter;
    filter.markedOnly = f.source == 3;
    if (f.source == 4)
      for (int g = 1; g <= kGroups; ++g)
        if (f.groups[g - 1]) filter.groups = static_cast<uint16_t>(filter.groups | (1u << (g - 1)));
    // Groups with none chosen, or a source the format does not know, take no card.
    const bool any = f.source == 1 || f.source == 3 || (f.source == 4 && filter.groups != 0);
    if (any) {
      cardfile::WalkCardOrder(engine::CurrentOrder(), filter, [&](int32_t, const cardfile::CardRecord&) { write(); },
                              [&] { return failed || stopped; });
    }
  }
  if (quiet.failed()) {
    failed = true;
    r.message = base::Cp850ToUtf8(engine::TakeDbErrorText());
  }
  std::string finishMessage;
  bool finished = writer->Finish(&finishMessage);
  quiet.NextStep();  // the error, if any, is in the result; going back to the top starts clean
  if (engine::RecCount() > 0) engine::GoTop();
  if (!finished && r.message.empty()) r.message = finishMessage;
  if ((failed || !finished) && !stopped) {
    if (NoRoomLeft(dir))
      r.message = "Datenträger voll: die Exportdatei " + target +
                  " konnte nicht ganz geschrieben werden und wurde entfernt.";
    RemovePartialTarget(target);
    if (dbase) RemovePartialTarget(engine::MemoFileName(target));
  }
  if (stopped && r.message.empty()) r.message = "Der Export wurde abgebrochen.";
  r.cancelled = stopped;
  r.ok = finished && !failed && !stopped;
  return r;
}

}  // namespace exchange
