/*
 * Converts the modem settings and window layout to KV.CFG bytes and back, and fits stored
 * rectangles to the present area. ParseKvCfg and BuildKvCfg mirror each other, so ReadWindowRecord
 * and WriteWindowRecord must keep the same field order and widths. ReadKvCfg and WriteKvCfg only
 * add the file access. PlaceOnArea and WindowPlacer work on single records and touch no file.
 */
#include "shell/core/kv_cfg.h"

#include <algorithm>

#include "platform/file_bytes.h"
#include "platform/stream.h"

namespace shell {
namespace {

bool ReadWindowRecord(platform::StreamReader& in, WindowRecord* record) {
  // The type word is already consumed by the caller, so the 153 bytes counted here are the fields
  // alone: 101 + 1 + 1 + 4 × 2 + 41 + 1.
  if (in.Remaining() < kWindowRecordSize) return false;
  WindowRecord r;
  uint8_t minimized = 0, maximized = 0;
  in.FixedText(kWindowTitleWidth, &r.title);
  in.U8(&minimized);
  in.U8(&maximized);
  in.I16(&r.left);
  in.I16(&r.top);
  in.I16(&r.width);
  in.I16(&r.height);
  in.ShortText(40, &r.extra);
  in.U8(&r.kind);
  if (in.Failed()) return false;
  // Only the byte 1 counts as set; any other value reads as false.
  r.minimized = minimized == 1;
  r.maximized = maximized == 1;
  *record = std::move(r);
  return true;
}

void WriteWindowRecord(platform::StreamWriter& out, const WindowRecord& r) {
  out.Type(kWindowRecordType);
  out.FixedText(r.title, kWindowTitleWidth);
  out.U8(r.minimized ? 1 : 0);
  out.U8(r.maximized ? 1 : 0);
  out.I16(r.left);
  out.I16(r.top);
  out.I16(r.width);
  out.I16(r.height);
  out.ShortText(r.extra, 40);
  out.U8(r.kind);
}

}  // namespace

KvCfgContents ParseKvCfg(std::string_view bytes) {
  KvCfgContents contents;
  platform::StreamReader in(bytes);
  uint16_t type = 0;
  if (!in.Type(&type) || type != kModemSettingsType) return contents;
  if (!ReadModemSettings(in, &contents.modem)) return contents;
  contents.modemRead = true;
  while (!in.AtEnd()) {
    if (!in.Type(&type) || type != kWindowRecordType) break;
    WindowRecord record;
    if (!ReadWindowRecord(in, &record)) break;
    contents.windows.push_back(std::move(record));
  }
  return contents;
}

std::string BuildKvCfg(const ModemSettings& modem, const std::vector<WindowRecord>& windows) {
  platform::StreamWriter out;
  WriteModemSettings(out, modem);
  for (const WindowRecord& w : windows) {
    // The width of 101 includes the terminating zero, so a title of 100 characters still passes. A
    // zero inside the title would end it early when read back.
    if (w.title.size() >= kWindowTitleWidth || w.title.find('\0') != std::string::npos) continue;
    WriteWindowRecord(out, w);
  }
  return out.data();
}

WindowRect PlaceOnArea(const WindowRecord& record, int areaWidth, int areaHeight) {
  WindowRect r{record.left, record.top, record.width, record.height};
  // Without an area there is nothing to fit to, and the clamps below would get an upper bound
  // under 0.
  if (areaWidth <= 0 || areaHeight <= 0) return r;
  // On an 800 × 600 area a stored 50 × 40 becomes 400 × 300; on an area 200 wide, half would be
  // 100, so the minimum of 120 wins.
  if (r.width < kMinWindowWidth) r.width = std::max(kMinWindowWidth, areaWidth / 2);
  if (r.height < kMinWindowHeight) r.height = std::max(kMinWindowHeight, areaHeight / 2);
  r.width = std::min(r.width, areaWidth);
  r.height = std::min(r.height, areaHeight);
  // The size must be cut to the area first, since std::clamp needs an upper bound of at least 0.
  // With width 400 on an area of 800, a left edge of 700 moves to 400.
  r.left = std::clamp(r.left, 0, areaWidth - r.width);
  r.top = std::clamp(r.top, 0, areaHeight - r.height);
  return r;
}

std::string KvCfgPath(const std::string& startDirectory) {
  std::string dir = startDirectory;
  if (!dir.empty() && dir.back() == '/') dir.pop_back();
  return dir + "/" + kKvCfgName;
}

KvCfgContents ReadKvCfg(const std::string& path) {
  std::string bytes;
  if (platform::ReadFileBytes(path, &bytes) != 0) return KvCfgContents{};
  return ParseKvCfg(bytes);
}

int WriteKvCfg(const std::string& path, const ModemSettings& modem, const std::vector<WindowRecord>& windows) {
  return platform::WriteFileBytesSafely(path, BuildKvCfg(modem, windows));
}

WindowPlacer::Mode WindowPlacer::place(const WindowRecord& record) {
  // Tested first, so a minimised record stays minimised even after a maximised one, and does not
  // itself set maximizeRest_.
  if (record.minimized) return Mode::kMinimized;
  if (record.maximized || maximizeRest_) {
    maximizeRest_ = true;
    return Mode::kMaximized;
  }
  return Mode::kNormal;
}

}  // namespace shell
