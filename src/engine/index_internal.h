// Internals shared by the index file layer (index_file.cpp) and the index build
// (index_build.cpp). Not for other layers.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/index_file.h"
#include "base/os.h"

namespace engine::index_detail {

constexpr uint16_t kVersionMark = 0x5431;  // bytes '1', 'T'
constexpr int kHeaderSize = 21;
constexpr int kNodeFixed = 21;   // node bytes before the key
constexpr int kMaxKeyLength = 100;
constexpr int kCacheNodes = 256;
extern const char* const kSortTempName;  // "843~~567.$$$"
// The record count an index file carries on disk while its nodes are being written (a build,
// or changes of an open index not yet committed): no table has this many records, so a file
// left so by a crash or a failed write fails the count check at the next opening and is rebuilt.
constexpr int32_t kUnfinishedCount = -1;
constexpr int kHeaderCountOffset = 13;

// Thrown after an error was reported inside the index layer; caught at the public boundary,
// so an error abandons the whole public operation and never leaves the layer as an exception.
struct IndexAbort {};

[[noreturn]] void Fail(int code, const std::string& utf8Text);

// The recovery point of every public index operation: false when the operation was abandoned.
template <class F>
bool Guarded(F&& f) {
  try {
    f();
    return true;
  } catch (const IndexAbort&) {
    return false;
  } catch (const std::bad_alloc&) {
    try {
      Fail(217, "Zu wenig Speicher");
    } catch (const IndexAbort&) {
    }
    return false;
  }
}

// Calls the key function of an index. A key function is the caller's code: whatever it throws
// (other than running out of memory) ends the operation with the damage code 222 naming the
// index, instead of unwinding through half-written nodes.
std::string CallKeyFunction(const KeyFunction& key, const std::string& indexName);

// A name with option words, taken apart.
// The command form into the typed name; both come out with a full path and extension.
IndexName ParseIndexName(const std::string& nameWithOptions);
IndexName FullIndexName(IndexName index);
bool AreaReadOnly(int area);

// The stored form of a key text: Soundex code, complemented bytes or the text itself.
std::string StoredKey(const std::string& text, bool soundex, bool descending);

// Key bytes shown in messages: card data is Windows-1252, messages are written in UTF-8.
std::string KeyForMessage(const std::string& key);

const IndexTableHooks& Hooks();
int ActiveArea();
bool AreaHasTable(int area);
std::string AreaTableName(int area);

// Closes every index of an area, one failing file not stopping the others.
void CloseAllIndexesOf(int area);

// The public operations without their recovery point (they throw IndexAbort).
void SetIndexToImpl(int area, int order, const IndexName& name, KeyFunction key);
void SetOrderToImpl(int area, int order);
// Makes an order primary without placing it on the current record (for a rebuild).
void MakePrimaryOrder(int area, int order);
int PrimaryOrder(int area);
// Name, options and key function of an open slot; false when the slot is empty.
bool DescribeSlot(int area, int order, IndexName* name, KeyFunction* key);

inline void PutLe32(uint8_t* p, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  p[0] = static_cast<uint8_t>(u); p[1] = static_cast<uint8_t>(u >> 8); p[2] = static_cast<uint8_t>(u >> 16); p[3] = static_cast<uint8_t>(u >> 24);
}
inline int32_t GetLe32(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                              uint32_t(p[3]) << 24);
}

}  // namespace engine::index_detail
