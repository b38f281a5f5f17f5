// Runs a shell command line and returns what it printed on standard output.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

// exitCode is -1 when the command could not be run or did not end normally.
inline std::string CommandOutput(const std::string& command, int* exitCode) {
  std::string out;
  *exitCode = -1;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  int status = pclose(p);
  if (WIFEXITED(status)) *exitCode = WEXITSTATUS(status);
  return out;
}
