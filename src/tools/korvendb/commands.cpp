#include "tools/korvendb/commands.h"

#include <cstdio>

namespace korvendb {

namespace {
void Usage() {
  std::fputs(
      "Aufruf: korvendb BEFEHL DATEI ...\n"
      "Befehle: create, info, dump\n",
      stderr);
}
}  // namespace

int Run(const std::vector<std::string>& args) {
  if (args.empty()) {
    Usage();
    return 2;
  }
  Usage();
  return 2;
}

}  // namespace korvendb
