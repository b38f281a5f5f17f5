// korvendb: inspect, check, repair and search card files from the command line.
// Card text is Windows-1252 and is written to the terminal as UTF-8; engine messages are
// code page 850 and are converted the same way.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/korvendb/commands.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return korvendb::Run(args);
}
