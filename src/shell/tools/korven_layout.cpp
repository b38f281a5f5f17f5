// korven-layout: writes a KV.CFG that reopens the given card files, maximised, at the next
// start of Korven in that directory. The demo start uses it; the program itself never reads
// arguments.
//   korven-layout DIRECTORY CARDFILE...
// Each card file is written as given: a name relative to DIRECTORY is opened from there, so a
// copied or moved directory opens its own card file.
#include <cstdio>
#include <string>
#include <vector>

#include "shell/core/kv_cfg.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("Aufruf: korven-layout VERZEICHNIS KARTEI.dbf ...\n", stderr);
    return 2;
  }
  std::vector<shell::WindowRecord> windows;
  for (int i = 2; i < argc; ++i) {
    shell::WindowRecord w;
    w.title = argv[i];
    w.maximized = true;
    windows.push_back(w);
  }
  std::string path = shell::KvCfgPath(argv[1]);
  if (int rc = shell::WriteKvCfg(path, shell::ModemSettings{}, windows)) {
    std::fprintf(stderr, "korven-layout: %s nicht geschrieben (Fehler %d)\n", path.c_str(), rc);
    return 1;
  }
  return 0;
}
