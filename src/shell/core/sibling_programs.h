// The sibling programs the card-file window starts or brings forward: each is registered in
// SUNMEADW.INI, section "Programme", by the directory it lives in.
//
//   SIBLING      KEY          WINDOW TITLE   PROGRAM     MESSAGE WHEN MISSING, CAPTION
//   planner      TAGWERKS     "TAGWERKS"     TAGWERKS    2016, "KORVEN"
//   labels       Etikettwerk  "Etikettwerk"  EW          2052, "Korven"
//   letters      Eilbrief     "Eilbrief"     E-Brief     2025, "KORVEN"
#pragma once

#include <string>

namespace shell {

enum class Sibling { kTagwerks, kEtikettwerk, kEilbrief };

struct SiblingProgram {
  Sibling sibling;
  const char* key;
  const char* windowTitle;
  const char* program;
  int missingText;
  const char* caption;
};

const SiblingProgram& SiblingOf(Sibling sibling);

// What the desktop does for a sibling: a running one is found by its window title and asked to
// come forward; otherwise its program is started.
class SiblingDesktop {
 public:
  virtual ~SiblingDesktop() = default;
  // True when a top-level window with exactly this title exists; it is then asked to come
  // forward.
  virtual bool activateWindowTitled(const std::string& title) = 0;
  // Starts the program without arguments, not waiting for it; a failure is not reported.
  virtual void start(const std::string& program, const std::string& directory) = 0;
};

enum class SiblingRun { kMissing, kActivated, kStarted };

// RunSibling: the key read from iniPath (default "NIX"); missing → its message in a box with
// the information icon; else a running window brought forward, or the program started from
// its directory.
SiblingRun RunSibling(Sibling sibling, const std::string& iniPath, SiblingDesktop& desktop);

// The desktop of this session: X11 windows found through their properties, programs started
// detached.
SiblingDesktop& SessionDesktop();

}  // namespace shell
