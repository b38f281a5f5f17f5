/*
 * Returns the DRIVER directory under the start directory, filling it from the first one found near
 * the program if it does not exist yet.
 */
#include "platform/driver_directory.h"

#include <filesystem>

#include "base/os.h"

namespace platform {

std::string PrepareDriverDirectory(const std::string& startDirectory, const std::string& programDir) {
  namespace fs = std::filesystem;
  const std::string driver = base::os::ResolveCase(startDirectory + "/DRIVER");
  std::error_code ec;
  if (fs::is_directory(driver, ec)) return driver;
  for (const char* rel : {"DRIVER", "../DRIVER", "../../DRIVER", "../share/korven/DRIVER"}) {
    fs::path shipped = fs::path(programDir) / rel;
    if (!fs::is_directory(shipped, ec)) continue;
    fs::create_directories(driver, ec);
    for (const auto& entry : fs::directory_iterator(shipped, ec))
      if (entry.is_regular_file()) fs::copy_file(entry.path(), fs::path(driver) / entry.path().filename(), ec);
    break;
  }
  // Returned even when nothing was found or copied, so the path need not name an existing
  // directory.
  return driver;
}

}  // namespace platform
