// Whole-file reads and safe whole-file writes for the small settings files (profile files,
// stream files). Results are DOS codes as the engine's file layer uses them (0 = success).
#pragma once

#include <string>

namespace platform {

// Reads the whole file; the file is found without regard to letter case.
int ReadFileBytes(const std::string& path, std::string* bytes);
// Writes the bytes to a temporary file beside the target, flushes it to disk and renames it
// over the target, so that a failure leaves the old file as it was.
int WriteFileBytesSafely(const std::string& path, const std::string& bytes);

}  // namespace platform
