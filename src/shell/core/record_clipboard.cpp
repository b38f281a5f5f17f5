/*
 * Creates, opens and closes the clipboard's card and folder tables through the engine. In create
 * each step runs only if those before it succeeded, and a failure at any of them ends in close. An
 * area number of 0 marks a table as not open, which close relies on. The engine works on one
 * current work area, so both methods note it and select it again before they return.
 */
#include "shell/core/record_clipboard.h"

#include "cardfile/core/keys.h"
#include "cardfile/core/schema.h"
#include "engine/dbf_table.h"
#include "engine/errors.h"
#include "engine/index_file.h"
#include "engine/memo_file.h"
#include "engine/os.h"
#include "engine/work_area.h"

namespace shell {
namespace {

void DeleteIfThere(const std::string& path) {
  engine::os::Env* env = engine::os::CurrentEnv();
  if (env->Exists(path)) env->Delete(path);
}

// The memo file first under its table's memo name (AZF gives AZT), then the table.
bool CreateTable(const std::string& path, std::vector<engine::FieldDesc> fields) {
  // A failed memo file ends the function before the table itself is created.
  engine::EngineRun run;
  engine::CreateMemoFile(engine::MemoFileName(path));
  if (run.failed()) return false;
  engine::DbfTable table;
  engine::CreateDbf(table, path, static_cast<int>(fields.size()), fields);
  return !run.failed();
}

// Opens a table in a free work area; the area, or 0 when the engine reported an error.
int OpenInFreeArea(const std::string& path, void* image, uint16_t size) {
  engine::Select(0);
  if (engine::DbErrorCode != 0) return 0;
  // Select(0) only asks for a free area; its real number has to be read here, because close later
  // selects the table by it.
  int area = engine::CurrentArea();
  // Quoted: the start directory may hold blanks.
  engine::Use(engine::os::QuotedFileName(path) + " EXCLUSIVE", image, size);
  return engine::DbErrorCode == 0 ? area : 0;
}

}  // namespace

bool RecordClipboard::create(int instance) {
  // Tables from an earlier create must be closed before their files are deleted and their area
  // numbers overwritten.
  close();
  int saved = engine::CurrentArea();
  std::string dir = engine::os::FullPath(".");
  auto inDir = [&](const std::string& name) { return dir + "/" + name; };
  cardTable_ = inDir(cardfile::ClipboardCardTableName(instance));
  folderTable_ = inDir(cardfile::ClipboardFolderTableName(instance));
  std::string folderIndex = inDir(cardfile::ClipboardFolderIndexName(instance));
  for (const std::string& f : {cardTable_, engine::MemoFileName(cardTable_), folderTable_,
                               engine::MemoFileName(folderTable_), folderIndex})
    DeleteIfThere(f);

  bool ok = CreateTable(cardTable_, cardfile::CardFieldDescs()) &&
            CreateTable(folderTable_, cardfile::FolderFieldDescs());
  if (ok) {
    cardArea_ = OpenInFreeArea(cardTable_, &cardfile::CardImage, sizeof cardfile::CardImage);
    ok = cardArea_ != 0;
  }
  if (ok) {
    folderArea_ = OpenInFreeArea(folderTable_, &cardfile::FolderImage, sizeof cardfile::FolderImage);
    ok = folderArea_ != 0;
  }
  if (ok) {
    engine::EngineRun run;
    // Index_On is given no table: it works on the current area, which is the folder table's
    // because that was opened last.
    engine::Index_On(engine::os::QuotedFileName(folderIndex), cardfile::FolderKeyRoutine(2));
    ok = !run.failed();
  }
  // Must come before the Select below: close returns to the area current at its own start, which
  // here may be one of the clipboard's.
  if (!ok) close();
  engine::Select(saved);
  return ok;
}

void RecordClipboard::close() {
  // Makes repeated calls harmless; create and the destructor both call close without asking
  // whether anything is open.
  if (!cardArea_ && !folderArea_) return;
  int saved = engine::CurrentArea();
  for (int* area : {&cardArea_, &folderArea_}) {
    if (*area) {
      engine::Select(*area);
      engine::Use("", nullptr, 0);
      *area = 0;
    }
  }
  engine::Select(saved);
}

}  // namespace shell
