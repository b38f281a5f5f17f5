#include "engine/state.h"

#include "engine/dates.h"
#include "engine/errors.h"
#include "engine/memo_file.h"
#include "engine/os.h"

namespace engine {

void ResetEngine() {
  // Each layer adds its own reset here, the upper layers first.
  ResetDates();
  ResetMemoState();
  os::SetEnv(nullptr);
  ResetErrorState();
}

}  // namespace engine
