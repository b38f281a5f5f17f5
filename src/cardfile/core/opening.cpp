#include "cardfile/core/opening.h"

#include <algorithm>

#include "cardfile/core/keys.h"
#include "cardfile/core/schema.h"
#include "engine/dbf_table.h"
#include "engine/errors.h"
#include "engine/index_file.h"
#include "engine/memo_file.h"
#include "base/os.h"
#include "engine/work_area.h"
#include "platform/busy.h"
#include "resources/message_texts.h"

namespace cardfile {

const char kFileHeldText[] =
    "Die gewählte Datei wird zur Zeit von einem anderen Programm benutzt.\rDatei kann nicht geöffnet werden!";
const char kFileReadOnlyText[] =
    "Die gewählte Datei ist schreibgeschützt: Korven darf sie nur lesen, muss eine Kartei aber auch "
    "schreiben können.\rDatei kann nicht geöffnet werden!";
const char kFileMissingText[] = "Die Kartei wurde nicht gefunden:\r";
const char kSaveAsSelfText[] =
    "Eine Kartei kann nicht auf sich selbst gespeichert werden. Es wurde nichts kopiert.\r"
    "Bitte einen anderen Dateinamen wählen.\rGeöffnete Kartei: ";

namespace {

const char kCaption[] = "KORVEN";

// The file chooser for a card file: its table, or any file.
std::optional<std::string> ChooseCardFile(bool save, const std::string& title, const std::string& directory,
                                          const std::string& initial) {
  platform::FileChoice choice;
  choice.save = save;
  choice.title = title;
  choice.directory = directory;
  choice.fileName = initial;
  choice.filters = {"Karteien (*.dbf)", "Alle Dateien (*)"};
  return platform::Prompts().chooseFile(choice);
}

// Suffix of a table's copy while Save as writes it (its memo file takes ".~$T").
const char kSaveAsTempSuffix[] = ".~$S";

bool Exists(const std::string& path) { return base::os::CurrentEnv()->Exists(path); }

// Paths go to the engine as typed values, so blanks and any other character a file name may
// hold stay part of the name. Asking for exclusive use changes nothing in the engine (the sharing rule keeps other programs
// out); the callers name it where the card-file code asks for it.
enum class Sharing { kShared, kExclusive };
void UseTable(const std::string& path, void* image, uint16_t size, Sharing = Sharing::kShared) {
  engine::Use(engine::TableSpec(path), image, size);
}

void SplitPath(const std::string& full, CardFileHandle& h) {
  h.directory = base::os::DirName(full);
  std::string base = base::os::BaseName(full);
  size_t dot = base.rfind('.');
  if (dot == std::string::npos || dot == 0) {
    h.name = base;
    h.extension.clear();
  } else {
    h.name = base.substr(0, dot);
    h.extension = base.substr(dot);
  }
}

}  // namespace

void CardFileHandle::Select() const { engine::Select(area); }

CardFileSession::~CardFileSession() { Close(); }

void CardFileSession::BuildIndexWithNotice(const std::string& file, const engine::KeyFunction& key) {
  platform::BusyScope busy;
  platform::MessageWindowScope notice(Text(resources::kMsgRebuildingIndex) + file);
  engine::Index_On(engine::IndexName(file), key);
}

std::vector<std::string> CardFileSession::FileSet() const {
  const std::string& t = tablePath_;
  std::vector<std::string> files = {t, CompanionPath(t, kCardMemoSuffix), CompanionPath(t, kFolderTableSuffix),
                                    CompanionPath(t, kFolderMemoSuffix), CompanionPath(t, kSettingsSuffix),
                                    FolderIndexPath(t, 1), FolderIndexPath(t, 2)};
  for (int slot = 1; slot <= kCardIndexes + 1; ++slot) files.push_back(CardIndexPath(t, slot));
  return files;
}

void CardFileSession::BuildIndexesWithNotice(const std::vector<engine::IndexToBuild>& indexes) {
  if (indexes.empty()) return;
  platform::BusyScope busy;
  std::string files;
  for (const auto& ix : indexes) files += (files.empty() ? "" : ", ") + ix.index.path;
  platform::MessageWindowScope notice(Text(resources::kMsgRebuildingIndex) + files);
  engine::MakeIndexes(indexes);
}

bool CardFileSession::Open(const std::string& path, bool newFlag) {
  WaitCursor wait(host_);
  newFlag_ = newFlag;
  std::string full = base::os::ResolveCase(base::os::FullPath(path));
  SplitPath(full, card_);
  tablePath_ = full;
  basePath_ = card_.directory + "/" + card_.name;
  folder_.directory = card_.directory;
  folder_.name = card_.name;
  folder_.extension = base::os::SuffixInCaseOf(full, kFolderTableSuffix);

  // What this opening makes and then cannot use is removed again: no half-made file set.
  std::vector<std::string> missing;
  for (const std::string& f : FileSet())
    if (!Exists(f)) missing.push_back(f);
  OpenFolderTable();
  if (!OpenCardTable()) {
    Close();
    for (const std::string& f : missing)
      if (Exists(f)) base::os::CurrentEnv()->Delete(f);
    return false;
  }
  if (!ReadSettings(CompanionPath(full, kSettingsSuffix), host_.ScreenWidth(), settings_)) newFlag_ = true;
  AttachIndexes(settings_.indexSwitches, false);
  if (!SelectOrder(settings_.currentIndex + 1) && settings_.currentIndex != 1) {
    // The order kept is the deleted-state index, which holds no names: column 1 and the
    // quick search would have no index of their own. Index 1 is always kept; work on it.
    card_.Select();
    if (engine::RunQuietly([] { engine::SET_ORDER_TO(2); }) && engine::CurrentOrder() == 2) settings_.currentIndex = 1;
  }
  return true;
}

void CardFileSession::OpenFolderTable() {
  const std::string table = folder_.Path();
  const std::string memo = CompanionPath(tablePath_, kFolderMemoSuffix);
  void* image = &FolderImage;
  const uint16_t size = sizeof(FolderRecord);
  folder_.image = image;
  folder_.imageSize = size;
  // A failure here costs only the folders; the card file still opens.
  engine::QuietRun quiet;
  engine::Select(0);
  if (quiet.failed()) {
    host_.Beep();
    return;
  }
  int area = engine::CurrentArea();
  bool ok = true;
  if (!Exists(memo)) {
    engine::CreateMemoFile(memo);
    ok = !quiet.failed();
  }
  if (ok && !Exists(table)) {
    ok = CreateFolderTable(table);
    if (ok) UseTable(table, image, size, Sharing::kExclusive);
  }
  if (ok) {
    UseTable(table, image, size);
    ok = !quiet.failed() && engine::CurrentWorkArea() != nullptr;
  }
  if (ok) {
    const std::string ode = FolderIndexPath(tablePath_, 1), orx = FolderIndexPath(tablePath_, 2);
    if (!Exists(orx) || !Exists(ode)) {
      engine::Use("", nullptr, 0);
      UseTable(table, image, size, Sharing::kExclusive);
      std::vector<engine::IndexToBuild> missing;
      for (int slot : {1, 2}) {
        const std::string file = FolderIndexPath(tablePath_, slot);
        if (!Exists(file)) missing.push_back({file, FolderKeyRoutine(slot)});
      }
      BuildIndexesWithNotice(missing);
      engine::Use("", nullptr, 0);
      UseTable(table, image, size);
    }
    auto attachBoth = [&] {
      quiet.NextStep();
      engine::Set_Index_To(1, engine::IndexName(ode), FolderKeyRoutine(1));
      if (!quiet.failed()) engine::Set_Index_To(2, engine::IndexName(orx), FolderKeyRoutine(2));
      return !quiet.failed();
    };
    if (!attachBoth() && quiet.code() != base::os::kAccessDenied) {
      // Left unfinished by a crash, or out of step with the table: both are built anew.
      engine::Use("", nullptr, 0);
      UseTable(table, image, size, Sharing::kExclusive);
      BuildIndexesWithNotice({{ode, FolderKeyRoutine(1)}, {orx, FolderKeyRoutine(2)}});
      engine::Use("", nullptr, 0);
      UseTable(table, image, size);
      attachBoth();
    }
    engine::SET_ORDER_TO(2);
    engine::Set_Alias_To(std::to_string(area));
    ok = !quiet.failed() && engine::CurrentWorkArea() != nullptr;
  }
  if (engine::CurrentWorkArea() != nullptr) folder_.area = area;
  if (!ok) host_.Beep();
}

bool CardFileSession::OpenCardTable() {
  const std::string table = card_.Path();
  const std::string memo = CompanionPath(tablePath_, kCardMemoSuffix);
  void* image = &CardImage;
  const uint16_t size = sizeof(CardRecord);
  card_.image = image;
  card_.imageSize = size;
  engine::EngineRun run;
  engine::Select(0);
  if (run.failed()) return false;
  int area = engine::CurrentArea();
  if (!Exists(memo)) engine::CreateMemoFile(memo);
  if (!Exists(table)) {
    if (!CreateCardTable(table)) return false;
    UseTable(table, image, size, Sharing::kExclusive);
  }
  UseTable(table, image, size);
  if (engine::CurrentWorkArea() == nullptr) return false;
  card_.area = area;

  const std::string idl = CardIndexPath(tablePath_, 1);
  bool attached = Exists(idl) && engine::RunQuietly([&] { engine::Set_Index_To(1, engine::IndexName(idl), CardKeyRoutine(1)); });
  if (!attached) {
    engine::Use("", nullptr, 0);
    UseTable(table, image, size, Sharing::kExclusive);
    BuildIndexWithNotice(idl, CardKeyRoutine(1));
    engine::Use("", nullptr, 0);
    UseTable(table, image, size);
    if (engine::CurrentWorkArea() == nullptr) {
      card_.area = 0;
      return false;
    }
  }
  engine::Set_Alias_To(std::to_string(area));
  return true;
}

void CardFileSession::AttachIndexes(const std::array<uint8_t, 13>& switches, bool rebuild) {
  if (!IsOpen()) return;
  WaitCursor wait(host_);
  // What fails here is handled here (a damaged index is built anew): no error is left behind.
  engine::EngineRun run(engine::EngineRun::Outer::kRestore);
  card_.Select();
  engine::CloseIndexes();
  std::vector<engine::IndexToBuild> missing;
  for (int n = 1; n <= 13; ++n) {
    const std::string file = CardIndexPath(tablePath_, n + 1);
    if (switches[n - 1] && !Exists(file)) missing.push_back({file, CardKeyRoutine(n + 1)});
  }
  card_.Select();
  BuildIndexesWithNotice(missing);

  engine::AbortOffScope quiet;
  card_.Select();
  engine::CloseIndexes();
  auto attach = [&](int slot) {
    return engine::RunQuietly([&] {
             engine::Set_Index_To(slot, engine::IndexName(CardIndexPath(tablePath_, slot)), CardKeyRoutine(slot));
           }) &&
           !engine::IndexFileName(slot).empty();
  };
  std::vector<int> failed;
  if (!attach(1)) failed.push_back(1);
  for (int n = 1; n <= 13; ++n)
    if (switches[n - 1] && !attach(n + 1)) failed.push_back(n + 1);

  if (!failed.empty()) {
    // An index that cannot be attached is damaged: build it anew, then attach everything again.
    std::vector<engine::IndexToBuild> damaged;
    for (int slot : failed) damaged.push_back({CardIndexPath(tablePath_, slot), CardKeyRoutine(slot)});
    card_.Select();
    engine::CloseIndexes();
    BuildIndexesWithNotice(damaged);
    card_.Select();
    engine::CloseIndexes();
    attach(1);
    for (int n = 1; n <= 13; ++n)
      if (switches[n - 1]) attach(n + 1);
  }
  if (!failed.empty() || rebuild) {
    platform::MessageWindowScope notice(Text(resources::kMsgReindexing));
    card_.Select();
    engine::ReindexAll();  // every attached index, in one pass over the table
  }
}

bool CardFileSession::SelectOrder(int slot) {
  if (!IsOpen()) return false;
  card_.Select();
  int old = engine::CurrentOrder();
  bool ok = engine::RunQuietly([&] { engine::SET_ORDER_TO(slot); }) && engine::CurrentOrder() == slot;
  if (!ok) {
    engine::RunQuietly([&] { engine::SET_ORDER_TO(old); });
    platform::Prompts().inform(Text(resources::kMsgChosenIndexNotOpen), kCaption, platform::BoxIcon::kInformation);
  }
  return ok;
}

bool CardFileSession::ReopenExclusively() {
  if (!IsOpen()) return false;
  // Try the file in a free area first: when another process holds it, our own table must stay
  // open, since closing it would leave the window without its table.
  bool othersHaveIt = false;
  {
    engine::QuietRun quiet;
    engine::Select(0);
    if (!quiet.failed()) {
      UseTable(card_.Path(), card_.image, card_.imageSize);
      othersHaveIt = quiet.code() == base::os::kAccessDenied;
      engine::Use("", nullptr, 0);
    }
  }
  if (othersHaveIt) return false;
  card_.Select();
  return engine::RunQuietly([&] { UseTable(card_.Path(), card_.image, card_.imageSize); });
}

void CardFileSession::ReopenShared() {
  if (!IsOpen()) return;
  card_.Select();
  UseTable(card_.Path(), card_.image, card_.imageSize);
}

void CardFileSession::Save() {
  WaitCursor wait(host_);
  for (CardFileHandle* h : {&card_, &folder_}) {
    if (h->area == 0) continue;
    h->Select();
    engine::FlushDbf();
  }
}

void CardFileSession::CommitWork() {
  const int saved = engine::CurrentArea();
  std::vector<std::string> stale;
  for (CardFileHandle* h : {&card_, &folder_}) {
    if (h->area == 0) continue;
    h->Select();
    engine::CommitArea();
    for (std::string& name : engine::StaleIndexFiles()) stale.push_back(std::move(name));
  }
  engine::Select(saved);
  // An index that could not follow a card written: the card is kept, the index is rebuilt at
  // the next opening. Each such index is named once.
  for (const std::string& name : stale) {
    if (std::find(staleTold_.begin(), staleTold_.end(), name) != staleTold_.end()) continue;
    staleTold_.push_back(name);
    platform::Prompts().inform(Text(resources::kMsgIndexNotUpdated) + name, "KORVEN", platform::BoxIcon::kWarning);
  }
}

bool CardFileSession::SaveAs(const std::string& target) {
  if (!IsOpen()) return false;
  WaitCursor wait(host_);
  // The copies are named in the letter case of the chosen extension (kopie.dbf, kopie.ord …).
  // Each table is copied under a temporary name first; only when both copies are whole do they
  // replace files of the target's name, so a failure on the way leaves those as they were.
  const std::string targetTable = SaveAsTable(target);
  struct Copy {
    std::string temp, table;
  };
  std::vector<Copy> copies;
  auto copyTo = [&](const std::string& table) {
    const std::string temp = table + kSaveAsTempSuffix;
    if (!engine::RunChecked([&] { engine::CopyTo(engine::TableSpec(temp)); })) return false;
    copies.push_back({temp, table});
    return true;
  };
  bool ok = true;
  if (folder_.area != 0) {
    folder_.Select();
    int order = engine::CurrentOrder();
    engine::CloseIndexes();
    ok = copyTo(CompanionPath(targetTable, kFolderTableSuffix));
    folder_.Select();
    engine::Set_Index_To(1, engine::IndexName(FolderIndexPath(tablePath_, 1)), FolderKeyRoutine(1));
    engine::Set_Index_To(2, engine::IndexName(FolderIndexPath(tablePath_, 2)), FolderKeyRoutine(2));
    engine::SET_ORDER_TO(order == 0 ? 2 : order);
  }
  card_.Select();
  int order = engine::CurrentOrder();
  if (ok) {
    engine::CloseIndexes();
    ok = copyTo(targetTable);
    AttachIndexes(settings_.indexSwitches, false);
    card_.Select();
    if (order != 0) engine::RunQuietly([&] { engine::SET_ORDER_TO(order); });
  }
  // Memo files before their tables, the card table last.
  auto* env = base::os::CurrentEnv();
  for (const Copy& c : copies) {
    for (const auto& [from, to] : {std::pair{engine::MemoFileName(c.temp), engine::MemoFileName(c.table)},
                                   std::pair{c.temp, c.table}}) {
      if (ok) ok = env->Rename(from, base::os::ResolveCase(to)) == base::os::kOk;
      if (env->Exists(from)) env->Delete(from);
    }
  }
  return ok;
}

std::string SaveAsTable(const std::string& chosen) {
  return BasePath(chosen) + base::os::SuffixInCaseOf(chosen, ".dbf");
}

bool CardFileSession::WriteSettingsFile() {
  if (basePath_.empty()) return false;
  settings_.columnsInUse = settings_.columnCount;
  return WriteSettings(CompanionPath(tablePath_, kSettingsSuffix), settings_);
}

void CardFileSession::Close() {
  for (CardFileHandle* h : {&card_, &folder_}) {
    if (h->area == 0) continue;
    engine::Select(h->area);
    engine::Use("", nullptr, 0);
    h->area = 0;
  }
}

// ---- program-wide commands ----

bool CardFileOpener::LimitReached() {
  if (openCount_() < kMaxCardFileWindows) return false;
  platform::Prompts().ask(Text(resources::kMsgTooManyCardFiles), "", "Ok", "");
  return true;
}

void CardFileOpener::New() {
  if (LimitReached()) return;
  auto chosen = ChooseCardFile(/*save=*/true, "Datei neu", host_.StartDirectory(), "");
  if (!chosen || chosen->empty()) return;
  std::string path = base::os::FullPath(*chosen);
  if (!base::os::HasExtension(path)) path += ".dbf";
  if (!Exists(path)) {
    openWindow_(path, true);
    return;
  }
  if (platform::Prompts().ask(Text(resources::kMsgNewFileExists), "Datei laden", "Abbrechen", "") != 1) return;
  if (IsCardFileChecked(path) && !IsAlreadyOpen(path)) openWindow_(path, false);
}

void CardFileOpener::Open() {
  if (LimitReached()) return;
  auto chosen = ChooseCardFile(/*save=*/false, "Datei öffnen", host_.StartDirectory(), "");
  if (!chosen || chosen->empty()) return;
  std::string path = base::os::FullPath(*chosen);
  if (IsDBaseFile(path, true) && IsCardFileChecked(path) && !IsAlreadyOpen(path)) openWindow_(path, false);
}

void CardFileOpener::Save(Host& host, CardFileSession& active) { active.Save(); }

void CardFileOpener::SaveAs(Host& host, CardFileSession& active) {
  auto chosen = ChooseCardFile(/*save=*/true, "Speichern als", host.StartDirectory(), active.Path());
  if (!chosen || chosen->empty()) return;
  std::string target = base::os::FullPath(*chosen);
  std::string targetTable = SaveAsTable(target);
  if (base::os::SameFile(targetTable, active.Path())) {
    // A copy onto the open table itself would destroy it.
    platform::Prompts().inform(kSaveAsSelfText + active.Path(), kCaption, platform::BoxIcon::kInformation);
    return;
  }
  if (Exists(target) || Exists(targetTable)) {
    if (platform::Prompts().ask(Text(resources::kMsgOverwriteFile), "Abbrechen", "", "Überschreiben") != 3) return;
  }
  if (!active.SaveAs(target)) platform::Prompts().inform(Text(resources::kMsgSaveAsFailed) + targetTable, kCaption, platform::BoxIcon::kInformation);
}

bool CardFileOpener::IsDBaseFile(const std::string& path, bool report) {
  bool ok = Exists(path);
  if (ok) {
    engine::QuietRun quiet;
    engine::DbfTable table;
    table.fileName = base::os::ResolveCase(path);
    table.readOnly = true;  // only the header is looked at
    engine::OpenDbf(table);
    ok = engine::DbErrorCode != 210;
    if (table.state != engine::DbfState::Closed) engine::CloseDbf(table);
  }
  if (!ok && report) platform::Prompts().inform(Text(resources::kMsgNotDbaseFile), kCaption, platform::BoxIcon::kInformation);
  return ok;
}

bool CardFileOpener::IsCardFileChecked(const std::string& path) {
  if (!Exists(path)) {
    platform::Prompts().inform(kFileMissingText + path, kCaption, platform::BoxIcon::kInformation);
    return false;
  }
  const std::string real = base::os::ResolveCase(path);
  // The window writes its card file: one we may not write, or one another program holds, is
  // named as such instead of being called a foreign file.
  std::string text = Text(resources::kMsgNotKorvenFile);
  std::unique_ptr<base::os::File> file;
  int rc = base::os::CurrentEnv()->Open(real, base::os::OpenMode::kReadWrite, &file);
  if (file) file->Close();
  if (rc == base::os::kAccessDenied || rc == base::os::kWriteProtected)
    text = base::os::MayWrite(real) ? kFileHeldText : kFileReadOnlyText;
  else if (IsCardFile(real))
    return true;
  platform::Prompts().inform(text, kCaption, platform::BoxIcon::kInformation);
  return false;
}

bool CardFileOpener::IsAlreadyOpen(const std::string& path) {
  std::string full = base::os::ResolveCase(base::os::FullPath(path));
  for (int n = 1; n <= engine::kCallerWorkAreas; ++n) {
    engine::WorkArea* wa = engine::GetWorkArea(n);
    if (wa == nullptr || wa->table.fileName.empty()) continue;
    // The files themselves are compared: a symlinked folder or a link reaches one file by
    // two names, and two windows on one table put its indexes out of order.
    if (base::os::SameFile(wa->table.fileName, full)) {
      platform::Prompts().inform(Text(resources::kMsgAlreadyOpen), kCaption, platform::BoxIcon::kInformation);
      return true;
    }
  }
  return false;
}

}  // namespace cardfile
