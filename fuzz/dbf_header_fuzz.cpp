// Feeds arbitrary bytes to the table reader as a file: opening, reading records, rewriting,
// appending and closing must never crash, and a table that opened must open again after the
// engine's own writes.
#include <cstdint>
#include <cstdlib>

#include "engine/dbf_table.h"
#include "engine/errors.h"
#include "mem_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::MemEnv env;
  env.Clear();
  env.Put("f.dbf", std::string(reinterpret_cast<const char*>(data), size));
  base::os::SetEnv(&env);
  engine::AbortOff();
  engine::DbErrorCode = 0;

  engine::DbfTable t;
  t.fileName = "f.dbf";
  engine::OpenDbf(t);
  if (engine::DbErrorCode != 0) {
    if (t.file || t.state != engine::DbfState::Closed) __builtin_trap();
    return 0;
  }
  if (t.record.size() != t.recordLength) __builtin_trap();
  for (const auto& f : t.fields)
    if (f.offset + f.length > t.recordLength) __builtin_trap();
  for (int32_t n : {1, 2, t.recordCount, t.recordCount + 1, 0, -5}) {
    engine::DbErrorCode = 0;
    engine::GetDbfRecord(t, n);
  }
  engine::DbErrorCode = 0;
  if (t.recordCount > 0) engine::PutDbfRecord(t, 1);
  engine::AppendDbfRecord(t);
  engine::FlushDbf(t);
  engine::AppendDbfRecord(t);
  engine::CloseDbf(t);

  engine::DbErrorCode = 0;
  engine::DbfTable again;
  again.fileName = "f.dbf";
  engine::OpenDbf(again);
  if (engine::DbErrorCode != 0) __builtin_trap();
  engine::CloseDbf(again);
  return 0;
}
