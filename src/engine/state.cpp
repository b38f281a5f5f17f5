#include "engine/state.h"

#include "engine/errors.h"
#include "engine/index_file.h"
#include "engine/os.h"

namespace engine {

void ResetEngine() {
  // Each layer adds its own reset here, the upper layers first.
  ResetIndexState();
  os::SetEnv(nullptr);
  ResetErrorState();
}

}  // namespace engine
