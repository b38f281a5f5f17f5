#include "engine/state.h"

#include "engine/dates.h"
#include "engine/errors.h"
#include "engine/index_file.h"
#include "engine/memo_file.h"
#include "base/os.h"
#include "engine/work_area.h"

namespace engine {

void ResetEngine() {
  // Each layer adds its own reset here, the upper layers first.
  ResetWorkAreas();
  ResetIndexState();
  ResetDates();
  ResetMemoState();
  base::os::SetEnv(nullptr);
  ResetErrorState();
}

}  // namespace engine
