// Reading and writing one field of a table's raw record buffer, for tests below the work areas.
#pragma once

#include <algorithm>
#include <string>

#include "engine/dbf_table.h"

inline void SetField(engine::DbfTable& t, int i, const std::string& text) {
  const engine::FieldDesc& f = t.fields[static_cast<size_t>(i)];
  std::string v = text;
  v.resize(f.length, ' ');
  std::copy(v.begin(), v.end(), t.record.begin() + f.offset);
}

inline std::string GetField(const engine::DbfTable& t, int i) {
  const engine::FieldDesc& f = t.fields[static_cast<size_t>(i)];
  return std::string(t.record.begin() + f.offset, t.record.begin() + f.offset + f.length);
}
