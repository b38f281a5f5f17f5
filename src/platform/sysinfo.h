// Questions about the machine the program runs on.
#pragma once

#include <cstdint>

namespace platform {

// Bytes of memory available to programs now (MemAvailable of the kernel, else free pages).
uint64_t FreeMemoryBytes();
// Raises the soft limit of open files to at least n (up to the hard limit); the limit in force.
long RaiseFileLimit(long n);

}  // namespace platform
