// Shared helpers for the work-area tests: tables made with CreateDbf, images reached
// through FieldAddress.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "engine/dates.h"
#include "engine/dbf_table.h"
#include "engine/errors.h"
#include "engine/work_area.h"
#include "engine_test.h"

class WorkAreaTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::AbortOff();  // errors are checked through DbErrorCode
    engine::SetDateFormatCode(8);  // dd.mm.yy
    engine::SetCenturyBase(1900);
  }

  static engine::FieldDesc F(const std::string& name, char type, int len = 0, int dec = 0) {
    engine::FieldDesc f;
    f.name = name;
    f.type = type;
    f.length = static_cast<uint8_t>(len);
    f.decimals = static_cast<uint8_t>(dec);
    return f;
  }

  static void Create(const std::string& name, std::vector<engine::FieldDesc> fields) {
    engine::DbfTable t;
    engine::CreateDbf(t, name, static_cast<int>(fields.size()), fields);
    ASSERT_EQ(engine::DbErrorCode, 0) << engine::DbErrorText;
  }

  // A table NAME with one C(10) field "NAME" holding the given texts; a leading '*' in a
  // text marks the record deleted.
  static void Names(const std::string& table, const std::vector<std::string>& names) {
    Create(table, {F("NAME", 'C', 10)});
    engine::Use(table, nullptr, 0);
    ASSERT_EQ(engine::DbErrorCode, 0) << engine::DbErrorText;
    for (const auto& n : names) {
      bool deleted = !n.empty() && n[0] == '*';
      engine::ClearRecord();
      SetC(1, deleted ? n.substr(1) : n);
      *engine::FieldAddress(0) = deleted ? 1 : 0;
      engine::Append();
      ASSERT_EQ(engine::DbErrorCode, 0) << engine::DbErrorText;
    }
  }

  static void SetC(int n, const std::string& text) {
    uint8_t* p = engine::FieldAddress(n);
    p[0] = static_cast<uint8_t>(text.size());
    std::memcpy(p + 1, text.data(), text.size());
  }
  // The text of a C or D field with trailing blanks removed.
  static std::string GetC(int n) {
    const uint8_t* p = engine::FieldAddress(n);
    std::string s(reinterpret_cast<const char*>(p + 1), p[0]);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
  static void SetI(int n, int32_t v) { std::memcpy(engine::FieldAddress(n), &v, 4); }
  static int32_t GetI(int n) {
    int32_t v;
    std::memcpy(&v, engine::FieldAddress(n), 4);
    return v;
  }
};
