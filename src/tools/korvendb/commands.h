#pragma once

#include <string>
#include <vector>

namespace korvendb {
// Runs one command; returns the exit code.
int Run(const std::vector<std::string>& args);
}
