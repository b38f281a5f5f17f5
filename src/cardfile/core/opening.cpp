#include "cardfile/core/opening.h"

#include "cardfile/core/keys.h"
#include "cardfile/core/schema.h"
#include "engine/dbf_table.h"
#include "engine/errors.h"
#include "engine/index_file.h"
#include "engine/memo_file.h"
#include "engine/os.h"
#include "engine/work_area.h"

namespace cardfile {
namespace {

const char kCaption[] = "KORVEN";

bool Exists(const std::string& path) { return engine::os::CurrentEnv()->Exists(path); }

// Runs f with error reporting off and tells whether the engine reported an error.
template <typename F>
bool Quietly(F&& f) {
  engine::AbortOffScope quiet;
  engine::DbErrorCode = 0;
  f();
  return engine::DbErrorCode == 0;
}

void SplitPath(const std::string& full, CardFileHandle& h) {
  h.directory = engine::os::DirName(full);
  std::string base = engine::os::BaseName(full);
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

void CardFileSession::BuildIndexWithNotice(const std::string& file, const std::function<std::string()>& key) {
  host_.OpenMessageWindow(Text(2006) + file);
  engine::Index_On(file, key);
  host_.CloseMessageWindow();
}

bool CardFileSession::Open(const std::string& path, bool newFlag) {
  WaitCursor wait(host_);
  newFlag_ = newFlag;
  std::string full = engine::os::ResolveCase(engine::os::FullPath(path));
  SplitPath(full, card_);
  basePath_ = card_.directory + "/" + card_.name;
  folder_.directory = card_.directory;
  folder_.name = card_.name;
  folder_.extension = kFolderTableSuffix;

  OpenFolderTable();
  if (!OpenCardTable()) {
    Close();
    return false;
  }
  if (!ReadSettings(basePath_, host_.ScreenWidth(), settings_)) newFlag_ = true;
  AttachIndexes(settings_.indexSwitches, false);
  if (!SelectOrder(settings_.currentIndex + 1) && settings_.currentIndex != 1) {
    // The order kept is the deleted-state index, which holds no names: column 1 and the
    // quick search would have no index of their own. Index 1 is always kept; work on it.
    card_.Select();
    if (Quietly([] { engine::SET_ORDER_TO(2); }) && engine::CurrentOrder() == 2) settings_.currentIndex = 1;
  }
  return true;
}

void CardFileSession::OpenFolderTable() {
  const std::string table = basePath_ + kFolderTableSuffix;
  const std::string memo = basePath_ + kFolderMemoSuffix;
  void* image = &FolderImage;
  const uint16_t size = sizeof(FolderRecord);
  folder_.image = image;
  folder_.imageSize = size;
  // A failure here costs only the folders; the card file still opens.
  engine::AbortOffScope quiet;
  engine::DbErrorCode = 0;
  engine::Select(0);
  if (engine::DbErrorCode != 0) {
    host_.Beep();
    return;
  }
  int area = engine::CurrentArea();
  bool ok = true;
  if (!Exists(memo)) {
    engine::CreateMemoFile(memo);
    ok = engine::DbErrorCode == 0;
  }
  if (ok && !Exists(table)) {
    ok = CreateFolderTable(table);
    if (ok) engine::Use(table + " EXCLUSIVE", image, size);
  }
  if (ok) {
    engine::Use(table, image, size);
    ok = engine::DbErrorCode == 0 && engine::CurrentWorkArea() != nullptr;
  }
  if (ok) {
    const std::string ode = FolderIndexFile(basePath_, 1), orx = FolderIndexFile(basePath_, 2);
    if (!Exists(orx) || !Exists(ode)) {
      engine::Use("", nullptr, 0);
      engine::Use(table + " exclusive", image, size);
      for (int slot : {1, 2}) {
        const std::string file = FolderIndexFile(basePath_, slot);
        if (!Exists(file)) BuildIndexWithNotice(file, FolderKeyRoutine(slot));
      }
      engine::Use("", nullptr, 0);
      engine::Use(table, image, size);
    }
    auto attachBoth = [&] {
      engine::DbErrorCode = 0;
      engine::Set_Index_To(1, ode, FolderKeyRoutine(1));
      if (engine::DbErrorCode == 0) engine::Set_Index_To(2, orx, FolderKeyRoutine(2));
      return engine::DbErrorCode == 0;
    };
    if (!attachBoth() && engine::DbErrorCode != engine::os::kAccessDenied) {
      // Left unfinished by a crash, or out of step with the table: both are built anew.
      engine::Use("", nullptr, 0);
      engine::Use(table + " exclusive", image, size);
      for (int slot : {1, 2}) BuildIndexWithNotice(FolderIndexFile(basePath_, slot), FolderKeyRoutine(slot));
      engine::Use("", nullptr, 0);
      engine::Use(table, image, size);
      attachBoth();
    }
    engine::SET_ORDER_TO(2);
    engine::Set_Alias_To(std::to_string(area));
    ok = engine::DbErrorCode == 0 && engine::CurrentWorkArea() != nullptr;
  }
  if (engine::CurrentWorkArea() != nullptr) folder_.area = area;
  if (!ok) host_.Beep();
}

bool CardFileSession::OpenCardTable() {
  const std::string table = card_.Path();
  const std::string memo = basePath_ + kCardMemoSuffix;
  void* image = &CardImage;
  const uint16_t size = sizeof(CardRecord);
  card_.image = image;
  card_.imageSize = size;
  engine::DbErrorCode = 0;
  engine::Select(0);
  if (engine::DbErrorCode != 0) return false;
  int area = engine::CurrentArea();
  if (!Exists(memo)) engine::CreateMemoFile(memo);
  if (!Exists(table)) {
    if (!CreateCardTable(table)) return false;
    engine::Use(table + " EXCLUSIVE", image, size);
  }
  engine::Use(table, image, size);
  if (engine::CurrentWorkArea() == nullptr) return false;
  card_.area = area;

  const std::string idl = CardIndexFile(basePath_, 1);
  bool attached = Exists(idl) && Quietly([&] { engine::Set_Index_To(1, idl, CardKeyRoutine(1)); });
  if (!attached) {
    engine::Use("", nullptr, 0);
    engine::Use(table + " exclusive", image, size);
    BuildIndexWithNotice(idl, CardKeyRoutine(1));
    engine::Use("", nullptr, 0);
    engine::Use(table, image, size);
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
  card_.Select();
  engine::CloseIndexes();
  for (int n = 1; n <= 13; ++n) {
    const std::string file = CardIndexFile(basePath_, n + 1);
    if (switches[n - 1] && !Exists(file)) {
      card_.Select();
      BuildIndexWithNotice(file, CardKeyRoutine(n + 1));
    }
  }

  engine::AbortOffScope quiet;
  card_.Select();
  engine::CloseIndexes();
  auto attach = [&](int slot) {
    engine::DbErrorCode = 0;
    engine::Set_Index_To(slot, CardIndexFile(basePath_, slot), CardKeyRoutine(slot));
    return engine::DbErrorCode == 0 && !engine::IndexFileName(slot).empty();
  };
  std::vector<int> failed;
  if (!attach(1)) failed.push_back(1);
  for (int n = 1; n <= 13; ++n)
    if (switches[n - 1] && !attach(n + 1)) failed.push_back(n + 1);

  if (!failed.empty()) {
    // An index that cannot be attached is damaged: build it anew, then attach everything again
    // (building closes the area's indexes).
    for (int slot : failed) {
      card_.Select();
      engine::DbErrorCode = 0;
      BuildIndexWithNotice(CardIndexFile(basePath_, slot), CardKeyRoutine(slot));
    }
    card_.Select();
    engine::CloseIndexes();
    attach(1);
    for (int n = 1; n <= 13; ++n)
      if (switches[n - 1]) attach(n + 1);
  }
  if (!failed.empty() || rebuild) {
    host_.OpenMessageWindow(Text(2010));
    card_.Select();
    for (int slot = 1; slot <= 14; ++slot)
      if (!engine::IndexFileName(slot).empty()) engine::REINDEX(slot);
    host_.CloseMessageWindow();
  }
  engine::DbErrorCode = 0;
}

bool CardFileSession::SelectOrder(int slot) {
  if (!IsOpen()) return false;
  card_.Select();
  int old = engine::CurrentOrder();
  bool ok = Quietly([&] { engine::SET_ORDER_TO(slot); }) && engine::CurrentOrder() == slot;
  if (!ok) {
    Quietly([&] { engine::SET_ORDER_TO(old); });
    host_.MessageBox(Text(2009), kCaption, Icon::Information);
  }
  return ok;
}

bool CardFileSession::ReopenExclusively() {
  if (!IsOpen()) return false;
  // Try the file in a free area first: when another process holds it, our own table must stay
  // open, since closing it would leave the window without its table.
  bool othersHaveIt = false;
  {
    engine::AbortOffScope quiet;
    engine::DbErrorCode = 0;
    engine::Select(0);
    if (engine::DbErrorCode == 0) {
      engine::Use(card_.Path(), card_.image, card_.imageSize);
      othersHaveIt = engine::DbErrorCode == engine::os::kAccessDenied;
      engine::Use("", nullptr, 0);
    }
  }
  if (othersHaveIt) return false;
  card_.Select();
  bool ok = Quietly([&] { engine::Use(card_.Path(), card_.image, card_.imageSize); });
  if (!ok && engine::DbErrorCode == engine::os::kAccessDenied) return false;
  return ok;
}

void CardFileSession::ReopenShared() {
  if (!IsOpen()) return;
  card_.Select();
  engine::Use(card_.Path(), card_.image, card_.imageSize);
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
  for (CardFileHandle* h : {&card_, &folder_}) {
    if (h->area == 0) continue;
    h->Select();
    engine::CommitArea();
  }
  engine::Select(saved);
}

bool CardFileSession::SaveAs(const std::string& target) {
  WaitCursor wait(host_);
  std::string targetBase = ::cardfile::BasePath(target);
  bool folderCopied = false;
  if (folder_.area != 0) {
    folder_.Select();
    int order = engine::CurrentOrder();
    engine::CloseIndexes();
    engine::DbErrorCode = 0;
    engine::CopyTo(targetBase + ".ord");
    folderCopied = engine::DbErrorCode == 0;
    folder_.Select();
    engine::Set_Index_To(1, FolderIndexFile(basePath_, 1), FolderKeyRoutine(1));
    engine::Set_Index_To(2, FolderIndexFile(basePath_, 2), FolderKeyRoutine(2));
    engine::SET_ORDER_TO(order == 0 ? 2 : order);
  }
  if (!IsOpen()) return false;
  card_.Select();
  int order = engine::CurrentOrder();
  engine::CloseIndexes();
  engine::DbErrorCode = 0;
  engine::CopyTo(targetBase + ".dbf");
  bool ok = engine::DbErrorCode == 0;
  if (!ok && folderCopied) {
    // The card table's partial copy is gone (CopyTo removes it); its folder table goes too.
    engine::os::CurrentEnv()->Delete(targetBase + ".ord");
    engine::os::CurrentEnv()->Delete(engine::MemoFileName(targetBase + ".ord"));
  }
  AttachIndexes(settings_.indexSwitches, false);
  card_.Select();
  if (order != 0) Quietly([&] { engine::SET_ORDER_TO(order); });
  return ok;
}

bool CardFileSession::WriteSettingsFile() {
  if (basePath_.empty()) return false;
  settings_.columnsInUse = settings_.columnCount;
  return WriteSettings(basePath_, settings_);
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
  host_.Ask(Text(2024), "", "Ok", "");
  return true;
}

void CardFileOpener::New() {
  if (LimitReached()) return;
  auto chosen = host_.ChooseFile(FileDialogKind::New, "Datei neu", "*.dbf", host_.StartDirectory(), "");
  if (!chosen || chosen->empty()) return;
  std::string path = engine::os::FullPath(*chosen);
  if (!engine::os::HasExtension(path)) path += ".dbf";
  if (!Exists(path)) {
    openWindow_(path, true);
    return;
  }
  if (host_.Ask(Text(2020), "Datei laden", "Abbrechen", "") != 1) return;
  if (IsCardFileChecked(path) && !IsAlreadyOpen(path)) openWindow_(path, false);
}

void CardFileOpener::Open() {
  if (LimitReached()) return;
  auto chosen = host_.ChooseFile(FileDialogKind::Open, "Datei öffnen", "*.dbf", host_.StartDirectory(), "");
  if (!chosen || chosen->empty()) return;
  std::string path = engine::os::FullPath(*chosen);
  if (IsDBaseFile(path, true) && IsCardFileChecked(path) && !IsAlreadyOpen(path)) openWindow_(path, false);
}

void CardFileOpener::Save(Host& host, CardFileSession& active) { active.Save(); }

void CardFileOpener::SaveAs(Host& host, CardFileSession& active) {
  auto chosen = host.ChooseFile(FileDialogKind::SaveAs, "Speichern als", "*.dbf", host.StartDirectory(),
                                active.Path());
  if (!chosen || chosen->empty()) return;
  std::string target = engine::os::FullPath(*chosen);
  std::string targetTable = ::cardfile::BasePath(target) + ".dbf";
  if (engine::os::SameFileName(engine::os::ResolveCase(targetTable), engine::os::ResolveCase(active.Path())))
    return;  // a copy onto the open table itself would destroy it
  if (Exists(target) || Exists(targetTable)) {
    if (host.Ask(Text(2021), "Abbrechen", "", "Überschreiben") != 3) return;
  }
  active.SaveAs(target);
}

bool CardFileOpener::IsDBaseFile(const std::string& path, bool report) {
  bool ok = Exists(path);
  if (ok) {
    engine::AbortOffScope quiet;
    engine::DbErrorCode = 0;
    engine::DbfTable table;
    table.fileName = engine::os::ResolveCase(path);
    engine::OpenDbf(table);
    ok = engine::DbErrorCode != 210;
    if (table.state != engine::DbfState::Closed) engine::CloseDbf(table);
  }
  if (!ok && report) host_.MessageBox(Text(2017), kCaption, Icon::Information);
  return ok;
}

bool CardFileOpener::IsCardFileChecked(const std::string& path) {
  bool ok = IsCardFile(engine::os::ResolveCase(path));
  if (!ok) host_.MessageBox(Text(2018), kCaption, Icon::Information);
  return ok;
}

bool CardFileOpener::IsAlreadyOpen(const std::string& path) {
  std::string full = engine::os::ResolveCase(engine::os::FullPath(path));
  for (int n = 1; n <= engine::kCallerWorkAreas; ++n) {
    engine::WorkArea* wa = engine::GetWorkArea(n);
    if (wa == nullptr || wa->table.fileName.empty()) continue;
    if (engine::os::SameFileName(wa->table.fileName, full)) {
      host_.MessageBox(Text(2019), kCaption, Icon::Information);
      return true;
    }
  }
  return false;
}

}  // namespace cardfile
