// KV.CFG in the start directory: the modem settings and the layout of the document windows
// that were open when the main window closed. A stream file (see platform/stream.h): one
// record of type 103 (modem_settings.h), then zero or more records of type 104, one per
// document window, top-most first.
//
// Record type 104 (offsets after the type word; 153 bytes):
//
//   OFFSET  SIZE  MEANING
//      0    101   window title = full path of the card table, zero-terminated
//    101      1   1 if the window was minimised
//    102      1   1 if the window was maximised
//    103      2   left edge, signed, pixels from the MDI client's top-left corner
//    105      2   top edge
//    107      2   width
//    109      2   height
//    111     41   length byte and up to 40 characters; always empty here
//    152      1   window kind as the window answers it; 0 = card-file window
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "phone/core/modem_settings.h"
#include "shell/core/window_arrangement.h"

namespace shell {

// The modem record is the telephone's; the layout file only carries it.
using phone::kModemSettingsType;
using phone::ModemSettings;
using phone::ReadModemSettings;
using phone::WriteModemSettings;

constexpr uint16_t kWindowRecordType = 104;
constexpr size_t kWindowRecordSize = 153;
constexpr size_t kWindowTitleWidth = 101;
constexpr char kKvCfgName[] = "KV.CFG";

struct WindowRecord {
  std::string title;
  bool minimized = false;
  bool maximized = false;
  int16_t left = 0, top = 0, width = 0, height = 0;
  std::string extra;  // up to 40 characters
  uint8_t kind = 0;

  bool operator==(const WindowRecord&) const = default;
};

struct KvCfgContents {
  bool modemRead = false;  // false: the file was missing or its first record unreadable
  ModemSettings modem;     // the defaults unless modemRead
  std::vector<WindowRecord> windows;
};

// Reading never fails as a whole: a first record that cannot be read leaves the defaults and
// no windows; window records are read until the bytes end or a record is short or of another
// type (the records before it are kept).
KvCfgContents ParseKvCfg(std::string_view bytes);
// A window whose title does not fit the 100 characters of its record is left out, since a
// cut path would name another file.
std::string BuildKvCfg(const ModemSettings& modem, const std::vector<WindowRecord>& windows);

std::string KvCfgPath(const std::string& startDirectory);
KvCfgContents ReadKvCfg(const std::string& path);
// 0 on success, else the DOS code of the failure (the old file then stays as it was).
int WriteKvCfg(const std::string& path, const ModemSettings& modem, const std::vector<WindowRecord>& windows);

// A stored rectangle placed on an area of the given size (the MDI client): a width or height
// below the smallest usable one takes a default (half the area), and a rectangle that lies
// wholly or partly off the area is moved onto it (shrunk only where it is larger than the
// area). A stored layout from another screen, or a damaged one, so never hides a window.
constexpr int kMinWindowWidth = 120;
constexpr int kMinWindowHeight = 80;
WindowRect PlaceOnArea(const WindowRecord& record, int areaWidth, int areaHeight);

// How each reopened window is placed: minimised (icons are arranged afterwards), maximised
// (and so is every window placed after a maximised one), or at the stored rectangle.
class WindowPlacer {
 public:
  enum class Mode { kNormal, kMinimized, kMaximized };
  // Call for each window that was actually opened, in file order.
  Mode place(const WindowRecord& record);

 private:
  bool maximizeRest_ = false;
};

}  // namespace shell
