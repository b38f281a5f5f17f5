/*
 * Carries out one installation from the parsed INSTALL.INI, driven by start(), with InstallerUi
 * for questions, messages and progress. start() creates the target tree and then goes through the
 * disks twice, first adding up file sizes and then copying. Both passes share diskDirectories_ and
 * currentDisk_, so a disk found while measuring is proposed again while copying. Stop sets a flag
 * that the copy loop polls. Run items, settings entries, menu entries and deletions follow only
 * when no copy has failed.
 */
#include "install/core/installer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QString>
#include <cctype>
#include <cerrno>

#include "base/os.h"
#include "platform/profile.h"
#include "platform/windirs.h"

namespace install {

const char kBwccMissingText[] = "Die Datei BWCC.DLL ist nicht vorhanden!\rDas Programm wird abgebrochen!";
const char kFinishedText[] =
    "\rDie Installation ist abgeschlossen.\r\rBitte lesen SIe die README-Datei für nähere Informationen.";

std::string IncompleteText(int failed) {
  return "\rDie Installation ist nicht abgeschlossen.\r\r" +
         (failed == 1 ? std::string("Eine Datei konnte") : std::to_string(failed) + " Dateien konnten") +
         " nicht kopiert werden. Die kopierten Dateien bleiben im Zielverzeichnis; Einträge in SUNMEADW.INI "
         "und im Anwendungsmenü wurden nicht angelegt.\rBitte beheben Sie den Fehler (zum Beispiel Platz auf "
         "dem Datenträger schaffen) und starten Sie die Installation erneut.";
}

namespace {

// Bounds how much is written between two looks at the Stop flag: a 5000-byte file normally goes
// through as 2047, 2047 and 906 bytes.
constexpr size_t kCopyBlock = 2047;

bool RegularFile(const std::string& path, struct stat* st = nullptr) {
  struct stat s;
  if (stat(path.c_str(), &s) != 0 || !S_ISREG(s.st_mode)) return false;
  if (st) *st = s;
  return true;
}

// Takes off one separator at most. A lone "/" becomes empty, which start() then turns down as a
// source.
std::string WithoutTrailingSlash(std::string s) {
  if (!s.empty() && (s.back() == '/' || s.back() == '\\')) s.pop_back();
  return s;
}

// write() may accept fewer bytes than offered, so the rest is offered again until nothing is left.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t w = write(fd, data, size);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    size -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

std::string DiskRequestText(int disk) {
  return "Bitte legen Sie die\nDiskette " + std::to_string(disk) + "\nins Laufwerk und drücken Sie OK";
}

bool DiskMarkerPresent(const std::string& dir, int disk) {
  return RegularFile(base::os::ResolveCase(dir + "/DISK" + std::to_string(disk)));
}

bool ControlLibraryPresent(const std::string& systemDir, const std::string& sourceDir) {
  return RegularFile(base::os::ResolveCase(systemDir + "/bwcc.dll")) ||
         RegularFile(base::os::ResolveCase(sourceDir + "/bwcc.dll"));
}

bool RunProgramAndWait(const std::string& path, const std::function<void()>& started,
                       const std::function<void()>& pump) {
  QProcess process;
  process.setProgram(QString::fromStdString(path));
  process.setWorkingDirectory(QString::fromStdString(base::os::DirName(path)));
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  process.start();
  if (!process.waitForStarted(10000)) return false;
  started();
  while (!process.waitForFinished(50)) {
    // waitForFinished() returns false both when the 50 ms run out and when the process has already
    // ended. The state tells the two apart, so the loop does not go on pumping for a program that
    // is gone.
    if (process.state() == QProcess::NotRunning) break;
    pump();
  }
  return true;
}

Installer::Installer(InstallIni ini, InstallerUi& ui, DesktopMenu* menu)
    : ini_(std::move(ini)), ui_(ui), menu_(menu) {}

// Numbers count from 1 but the vector from 0, so 2 reads subdirectories[1], and the range test
// must come before the element is touched. 0, a number out of range and a missing subdirectory all
// give the target itself.
std::string Installer::directoryOf(int number) const {
  if (number == kSystemDirectoryNumber) return platform::SystemDirectory();
  if (number >= 1 && number <= static_cast<int>(ini_.subdirectories.size()) && ini_.subdirectories[number - 1])
    return target_ + *ini_.subdirectories[number - 1];
  return target_;
}

Installer::Outcome Installer::start(const std::string& sourceText, const std::string& targetText) {
  source_ = WithoutTrailingSlash(sourceText);
  target_ = WithoutTrailingSlash(targetText);
  if (source_.size() <= 1) return Outcome::kFocusSource;
  if (platform::profile::SameName(source_, target_)) {
    ui_.messageBox("\rStart- und Zielverzeichnis sind gleich!\rEine Installation ist nicht möglich!", "ACHTUNG",
                   BoxIcon::kStop);
    return Outcome::kRefused;
  }
  diskDirectories_[1] = source_;

  ui_.setPhase(Phase::kPreparing);
  if (!createDirectories()) {
    ui_.setPhase(Phase::kInput);
    return Outcome::kRefused;
  }
  totalBytes_ = 0;
  for (int disk = 1; disk <= ini_.diskCount; ++disk) {
    // Only a change of disk asks the user. With three disks the loop ends on disk 3, so copyAll()
    // asks for disk 1 again before its first file from there.
    if (disk != currentDisk_ && !bringDisk(disk)) {
      ui_.setPhase(Phase::kInput);
      return Outcome::kBackToInput;
    }
    for (const InstallItem& item : ini_.copyItems) {
      if (item.disk != disk) continue;
      std::string path = base::os::ResolveCase(diskDirectories_[disk] + "/" + item.name);
      struct stat st;
      // Each size is rounded down to a multiple of 128: 1000 bytes count as 896, fewer than 128 as
      // 0. A missing file is only reported here; copyAll() still tries it and counts the failure.
      if (RegularFile(path, &st))
        totalBytes_ += static_cast<uint64_t>(st.st_size) & ~uint64_t{127};
      else
        ui_.messageBox("Die Datei " + path + " wurde nicht gefunden!", "DATEIFEHLER", BoxIcon::kExclamation);
    }
  }

  // start() can be called again after a return to input, so each run resets the flag and the
  // counters.
  stopRequested_ = false;
  bytesCopied_ = 0;
  percent_ = 1;
  ui_.setPhase(Phase::kCopying);
  failedCopies_ = 0;
  if (!copyAll()) return Outcome::kCopyingStopped;
  if (failedCopies_ > 0) {
    // The copied files stay, but nothing may point at a program that is not there: no run
    // item, no SUNMEADW.INI entry (an earlier installation's stays as it was), no menu entry.
    ui_.messageBox(IncompleteText(failedCopies_), "Hinweis", BoxIcon::kExclamation);
    ui_.setPhase(Phase::kDone);
    return Outcome::kIncomplete;
  }

  ui_.setPhase(Phase::kFinishing);
  // The order matters: programs run once all copies are in place, and deletions come last, so that
  // run items can still use files listed for deletion.
  runItems();
  ui_.waitForProgress();
  writeSettingsEntries();
  ui_.messageBox(kFinishedText, "Hinweis", BoxIcon::kInformation);
  bool acknowledged = registerMenuItems();
  deleteFiles();
  ui_.setPhase(Phase::kDone);
  return acknowledged ? Outcome::kDoneEndInstaller : Outcome::kDone;
}

bool Installer::createDirectories() {
  auto failed = [&](const std::string& what) {
    ui_.messageBox("Das Verzeichnis \r" + what + "\rkonnte nicht angelegt werden\roder Starverzeichnis nicht gefunden!",
                   "FEHLER:", BoxIcon::kStop);
    return false;
  };
  if (!platform::MakeDirectories(target_)) return failed(target_);
  for (const auto& sub : ini_.subdirectories) {
    // A subdirectory begins with "/" and is therefore appended directly. The first one that is
    // missing or cannot be created ends the work; directories made before it stay.
    if (!sub) return failed("Unterverzeichnis");
    if (!platform::MakeDirectories(target_ + *sub)) return failed(target_ + *sub);
  }
  return true;
}

std::string Installer::proposedDiskDirectory(int disk) const {
  auto known = diskDirectories_.find(disk);
  if (known != diskDirectories_.end()) return known->second;
  // An installation set copied from disks lies in sibling directories DISK1, DISK2 …: the
  // source's own name with its number replaced.
  std::string base = base::os::BaseName(source_);
  size_t digits = base.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(base[digits - 1]))) --digits;
  // digits now marks where the trailing number starts: 4 for DISK1, so disk 2 is looked for as
  // DISK2 beside the source. Without trailing digits, or without the marker file in the sibling,
  // the source itself is proposed.
  if (digits < base.size()) {
    std::string sibling = base::os::DirName(source_) + "/" + base.substr(0, digits) + std::to_string(disk);
    if (DiskMarkerPresent(sibling, disk)) return sibling;
  }
  return source_;
}

bool Installer::bringDisk(int disk) {
  std::optional<std::string> dir = ui_.askForDisk(disk, proposedDiskDirectory(disk));
  if (!dir) return false;
  diskDirectories_[disk] = WithoutTrailingSlash(*dir);
  currentDisk_ = disk;
  return true;
}

void Installer::setPercent() {
  // The divisor would be 0 for a total below 100, so that case goes straight to 100 percent. With
  // 896 measured bytes the divisor is 8, and 400 copied bytes give 50. As sizes were rounded down,
  // the quotient can pass 100 (1000 bytes give 125), hence the upper limit.
  uint64_t p = totalBytes_ < 100 ? 100 : bytesCopied_ / (totalBytes_ / 100);
  percent_ = static_cast<int>(p < 1 ? 1 : p > 100 ? 100 : p);
}

bool Installer::copyAll() {
  for (const InstallItem& item : ini_.copyItems) {
    ui_.waitForProgress();
    if (stopRequested_) return false;
    std::string targetDir = directoryOf(item.directory);
    std::string target = targetDir + "/" + item.name;
    ui_.showStatus("Kopiere : " + target);
    if (item.disk != currentDisk_ && !bringDisk(item.disk)) return false;
    if (item.directory == kSystemDirectoryNumber) platform::MakeDirectories(targetDir);
    std::string source = base::os::ResolveCase(diskDirectories_[item.disk] + "/" + item.name);
    const CopyResult copied = copyFile(source, target);
    if (copied == CopyResult::kStopped) return false;
    if (copied == CopyResult::kFailed) ++failedCopies_;
  }
  return true;
}

// The copy goes to "<target>.$$$" and replaces the target only when complete, so a stop or an
// error never leaves a half-written file under the target's name (nor destroys an older one).
Installer::CopyResult Installer::copyFile(const std::string& source, const std::string& target) {
  int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (in < 0 || fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (in >= 0) close(in);
    ui_.messageBox("Die Datei\r" + source + "\rkonnte nicht geöffnet werden!", "FEHLER", BoxIcon::kStop);
    return CopyResult::kFailed;
  }
  const std::string part = target + ".$$$";
  // The copy keeps the source's permissions (a program stays executable); umask applies.
  int out = open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 0777);
  if (out < 0) {
    close(in);
    ui_.messageBox("Die Datei\r" + target + "\rkonnte nicht erzeugt werden!", "FEHLER", BoxIcon::kStop);
    return CopyResult::kFailed;
  }
  bool failed = false;
  char buffer[kCopyBlock];
  while (true) {
    ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ui_.messageBox("Die Datei\r" + source + "\rkonnte nicht gelesen werden", "FEHLER", BoxIcon::kStop);
      failed = true;
      break;
    }
    // At end of file n is 0: progress is refreshed and events run once more, even for an empty
    // file, before the loop ends.
    bytesCopied_ += static_cast<uint64_t>(n);
    setPercent();
    ui_.processMessages();
    if (n == 0) break;
    if (!WriteAll(out, buffer, static_cast<size_t>(n))) {
      ui_.messageBox("Die Datei\r" + target + "\rkonnte nicht erzeugt werden!", "FEHLER", BoxIcon::kStop);
      failed = true;
      break;
    }
    ui_.processMessages();
    if (stopRequested_) break;
  }
  close(in);
  // The data is forced to disk before the rename, so that a write error shows up while an older
  // target is still untouched.
  if (!failed && !stopRequested_ && fsync(out) != 0) {
    ui_.messageBox("Die Datei\r" + target + "\rkonnte nicht erzeugt werden!", "FEHLER", BoxIcon::kStop);
    failed = true;
  }
  close(out);
  // A Stop counts even when it arrives after the last block. It also takes precedence over a
  // failure, so that copyAll() ends instead of going on.
  if (failed || stopRequested_) {
    unlink(part.c_str());
    if (stopRequested_) {
      ui_.showStatus("Abgebrochen: " + target + " wurde nicht kopiert.");
      return CopyResult::kStopped;
    }
    return CopyResult::kFailed;
  }
  if (rename(part.c_str(), target.c_str()) != 0) {
    unlink(part.c_str());
    ui_.messageBox("Die Datei\r" + target + "\rkonnte nicht erzeugt werden!", "FEHLER", BoxIcon::kStop);
    return CopyResult::kFailed;
  }
  return CopyResult::kCopied;
}

void Installer::runItems() {
  for (const InstallItem& item : ini_.finishingItems)
    if (item.kind == ItemKind::kRun) ui_.runProgram(directoryOf(item.directory) + "/" + item.name);
}

void Installer::writeSettingsEntries() {
  std::string file;
  for (const InstallItem& item : ini_.finishingItems) {
    if (item.kind != ItemKind::kSettingsEntry) continue;
    if (file.empty()) {
      platform::MakeDirectories(platform::WindowsDirectory());
      file = platform::WindowsDirectoryFile("SUNMEADW.INI");
    }
    // The key is the item's name and the value its directory, not the program's path. All entries
    // go to the same file, so the first failure ends the loop instead of repeating the message.
    if (!platform::profile::WriteString(file, "PROGRAMME", item.name, directoryOf(item.directory))) {
      ui_.messageBox("Die Datei\r" + file + "\rkonnte nicht erzeugt werden!", "FEHLER", BoxIcon::kStop);
      return;
    }
  }
}

bool Installer::registerMenuItems() {
  bool acknowledged = false;
  for (const InstallItem& item : ini_.finishingItems) {
    if (item.kind != ItemKind::kProgramItem && item.kind != ItemKind::kAutostart) continue;
    std::string group = item.kind == ItemKind::kAutostart ? std::string(kAutostartGroup) : ini_.group;
    std::string command = ProgramItemCommand(group, target_, item.name);
    // AddItem stands last in the command, so any shortening drops it. The group commands that
    // still fit are executed all the same.
    std::string block = FitCommandBlock(command);
    std::string error;
    if (block != command)
      ui_.messageBox("Der Programmeintrag \"" + item.name +
                         "\" ist für den Program Manager zu lang und wird nicht angelegt.",
                     "Fehler", BoxIcon::kExclamation);
    if (!menu_ || block.empty()) continue;
    if (menu_->execute(block, &error))
      acknowledged = true;
    else
      ui_.messageBox("Der Programmeintrag \"" + item.name + "\" konnte nicht angelegt werden:\r" + error, "Fehler",
                     BoxIcon::kExclamation);
  }
  return acknowledged;
}

void Installer::deleteFiles() {
  for (const InstallItem& item : ini_.finishingItems) {
    if (item.kind != ItemKind::kDelete) continue;
    std::string path = base::os::ResolveCase(directoryOf(item.directory) + "/" + item.name);
    // A file that cannot be opened is passed over silently, one that is already gone included. The
    // type test keeps directories and devices from being unlinked.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    if (regular) unlink(path.c_str());
  }
}

}  // namespace install
