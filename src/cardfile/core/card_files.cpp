// Creating and recognising card-file tables on disk.
#include "cardfile/core/schema.h"
#include "engine/errors.h"
#include "engine/memo_file.h"
#include "base/os.h"

namespace cardfile {

namespace {

// The memo file goes first under its own name: the table engine then finds it (names are
// matched without regard to case) instead of adding a second one named after the table's
// extension.
bool CreateTableWithMemo(const std::string& path, const std::string& memoPath,
                         std::vector<engine::FieldDesc> fields) {
  engine::EngineRun run;
  const bool memoExisted = base::os::CurrentEnv()->Exists(memoPath);
  engine::CreateMemoFile(memoPath);
  if (run.failed()) return false;
  engine::DbfTable table;
  engine::CreateDbf(table, path, static_cast<int>(fields.size()), fields);
  // A refused table leaves no memo file of its own behind.
  if (run.failed() && !memoExisted) base::os::CurrentEnv()->Delete(memoPath);
  return !run.failed();
}

}  // namespace

bool CreateCardTable(const std::string& path) {
  return CreateTableWithMemo(path, CompanionPath(path, kCardMemoSuffix), CardFieldDescs());
}

bool CreateFolderTable(const std::string& path) {
  return CreateTableWithMemo(path, CompanionPath(path, kFolderMemoSuffix), FolderFieldDescs());
}

bool IsCardFile(const std::string& path) {
  if (!base::os::CurrentEnv()->Exists(path)) return false;
  // A negative answer is not an engine error: the caller shows its own message, so the
  // error state is left as it was.
  engine::QuietRun quiet(engine::QuietRun::Outer::kRestore);
  engine::DbfTable table;
  table.fileName = path;
  table.readOnly = true;  // a look at the header: a card file we may only read is one too
  engine::OpenDbf(table);
  bool ok = !quiet.failed() && table.state != engine::DbfState::Closed && HasCardSignature(table);
  if (table.state != engine::DbfState::Closed) engine::CloseDbf(table);
  return ok;
}

}  // namespace cardfile
