#pragma once

#include <string>
#include <vector>

namespace korvendb {
// korvendb sync KARTEI [URL] [--user U] [--password-file F] [--accept-certificate SHA256]
int SyncCommand(const std::vector<std::string>& args);
extern const char kSyncUsage[];
}  // namespace korvendb
