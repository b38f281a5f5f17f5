// An installation in temporary directories: a disk set (set/DISK1, set/DISK2 …), a target, the
// Windows and system directories and the XDG directories all below one temporary directory,
// with the environment pointed at them for the test's duration.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "install/core/installer.h"
#include "temp_dir.h"

class ScopedEnv {
 public:
  void set(const char* name, const std::string& value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    for (auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

class InstallFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* d : {"set/DISK1", "set/DISK2", "windows", "system", "data", "config"})
      std::filesystem::create_directories(dir_.file(d));
    env_.set("KORVEN_WINDIR", dir_.file("windows"));
    env_.set("KORVEN_SYSDIR", dir_.file("system"));
    env_.set("XDG_DATA_HOME", dir_.file("data"));
    env_.set("XDG_CONFIG_HOME", dir_.file("config"));
  }

  std::string disk(int n) const { return dir_.file("set/DISK" + std::to_string(n)); }
  std::string target() const { return dir_.file("Ziel"); }

  // Writes a file of the given size with varying bytes; executable when asked.
  void makeFile(const std::string& path, size_t size, bool executable = false) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + size) % 251);
    WriteFileBytes(path, bytes);
    if (executable) chmod(path.c_str(), 0755);
  }
  void makeMarkers(int disks) {
    for (int n = 1; n <= disks; ++n) WriteFileBytes(disk(n) + "/DISK" + std::to_string(n), "");
  }
  void writeIni(const std::string& text) { WriteFileBytes(disk(1) + "/INSTALL.INI", text); }

  // Two disks: a.txt (3000 bytes) and /DRIVER/liste.fdr on disk 1, korven (executable,
  // 9000 bytes) on disk 2; a program item, a settings entry.
  void makeTwoDiskSet() {
    makeMarkers(2);
    makeFile(disk(1) + "/a.txt", 3000);
    makeFile(disk(1) + "/liste.fdr", 130);
    makeFile(disk(2) + "/korven", 9000, true);
    writeIni(
        "[INFO]\r\nBITMAP=bild.bmp\r\nNAME=KORVEN Installation\r\nGRUPPE=Korven\r\nDISK=2\r\n"
        "UVERZEICHNISSE=1\r\n[HAUPTVERZEICHNIS]\r\n0=" + target() + "\r\n"
        "[VERZEICHNISSE]\r\n1=\\DRIVER\r\n"
        "[DISK1]\r\na.txt=0\r\nliste.fdr=1\r\n[DISK2]\r\nkorven=0\r\n"
        "[EINBINDEN]\r\nkorven=0\r\n[INIEINTRAEGE]\r\nKORVEN=0\r\n");
  }

  TempDir dir_;
  ScopedEnv env_;
};

// Answers the installer's questions from a script and records what it was asked.
class ScriptedUi : public install::InstallerUi {
 public:
  struct Box {
    std::string text, caption;
    install::BoxIcon icon;
  };
  std::vector<Box> boxes;
  std::vector<std::pair<int, std::string>> diskRequests;  // disk, proposed directory
  std::deque<std::optional<std::string>> diskAnswers;     // empty: answer with the proposal
  std::vector<install::Phase> phases;
  std::vector<std::string> statuses;
  std::vector<std::string> runs;
  install::Installer* installer = nullptr;
  long stopAfterProcessCalls = -1;  // request a stop on that call of processMessages
  long processCalls = 0;
  int waits = 0;

  void messageBox(std::string_view text, std::string_view caption, install::BoxIcon icon) override {
    boxes.push_back({std::string(text), std::string(caption), icon});
  }
  std::optional<std::string> askForDisk(int disk, const std::string& proposed) override {
    diskRequests.emplace_back(disk, proposed);
    if (diskAnswers.empty()) return proposed;
    auto answer = diskAnswers.front();
    diskAnswers.pop_front();
    return answer;
  }
  void processMessages() override {
    if (++processCalls == stopAfterProcessCalls && installer) installer->requestStop();
  }
  void setPhase(install::Phase phase) override { phases.push_back(phase); }
  void showStatus(std::string_view text) override { statuses.emplace_back(text); }
  void waitForProgress() override { ++waits; }
  bool runProgram(const std::string& path) override {
    runs.push_back(path);
    return install::RunProgramAndWait(path, [] {}, [] {});
  }
  std::vector<int> disksAsked() const {
    std::vector<int> d;
    for (auto& r : diskRequests) d.push_back(r.first);
    return d;
  }
};
