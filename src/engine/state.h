// The engine's process-wide state (error state, work areas, index settings) lives in the
// layers that own it; ResetEngine puts all of it back to the start state, as tests need.
#pragma once

namespace engine {
void ResetEngine();
}
