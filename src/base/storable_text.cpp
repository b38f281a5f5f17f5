/*
 * Answers by a trial conversion whose converted text is thrown away.
 */
#include "base/storable_text.h"

#include <string>

#include "base/charset.h"

namespace base {

bool FitsCp1252(std::string_view utf8) {
  std::string ignored;
  return Utf8ToCp1252Exactly(utf8, &ignored);
}

}  // namespace base
