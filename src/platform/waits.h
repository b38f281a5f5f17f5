// Short waits: plain, with the window messages processed meanwhile, and until a tick.
#pragma once

#include <cstdint>

namespace platform {

// Milliseconds of a steady clock, 32 bits wide (wraps after 49 days).
uint32_t TickCount();
// Returns after ms milliseconds without processing messages.
void Wait(uint32_t ms);
// Returns after ms milliseconds; pending window messages are processed meanwhile.
void WaitWithMessages(uint32_t ms);
// Returns when the tick count has reached start + ms (at once when it already has).
void WaitUntil(uint32_t startTick, uint32_t ms);

}  // namespace platform
