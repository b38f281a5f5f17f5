/*
 * Turns the pairing state into tab-separated text and back, and moves that text to and from disk.
 * WriteSyncState goes through SyncStateText, which escapes the values; ReadSyncState goes through
 * ParseSyncState, which splits a line before undoing the escapes. Both directions share the field
 * order and the step words, so a change on one side needs the same change on the other.
 */
#include "carddav/core/sync_state.h"

#include <cstdlib>

#include "cardfile/core/schema.h"
#include "engine/errors.h"
#include "base/os.h"
#include "platform/file_bytes.h"

namespace carddav {

namespace {

constexpr const char* kMagic = "KORVEN-SYNC 1";

// With tabs and line ends escaped, a raw one in the file is always a separator. The backslash is
// doubled so that a value's own backslash followed by t does not come back as a tab.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

// Takes a backslash together with the character after it, so a doubled backslash before a t gives
// a backslash and a t, not a tab. An unknown pair gives its second character; a single backslash
// at the end stays.
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      char c = s[++i];
      out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Starts with one part, so f[0] exists even for an empty line, and n tabs give n + 1 parts.
// Unescaping comes after the split; before it, a tab inside a value would cut the value in two.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> parts(1);
  for (char c : line) {
    if (c == '\t') parts.emplace_back();
    else parts.back() += c;
  }
  for (std::string& p : parts) p = Unescape(p);
  return parts;
}

const char* StepWord(Step step) {
  switch (step) {
    case Step::kUploading: return "neu";
    case Step::kUploadingMarked: return "neu-markiert";
    case Step::kFetching: return "holen";
    case Step::kFetchingMarked: return "holen-markiert";
    case Step::kAgreed: break;
  }
  return "";
}

}  // namespace

std::string SyncStatePath(const std::string& cardTablePath) {
  return cardfile::CompanionPath(cardTablePath, kSyncStateSuffix);
}

std::string SyncStateText(const SyncState& state) {
  std::string out = std::string(kMagic) + "\n";
  out += "url\t" + Escape(state.url) + "\n";
  out += "user\t" + Escape(state.user) + "\n";
  out += "token\t" + Escape(state.token) + "\n";
  out += "cert\t" + Escape(state.certificate) + "\n";
  for (const SyncEntry& e : state.entries)
    out += "card\t" + Escape(e.href) + "\t" + Escape(e.uid) + "\t" + std::to_string(e.record) + "\t" + Escape(e.etag) +
           "\t" + Escape(e.fingerprint) + "\t" + Escape(e.identity) + "\t" + StepWord(e.step) + "\n";
  return out;
}

// Resets the state and fills it line by line, so after false it may hold part of the file.
bool ParseSyncState(const std::string& text, SyncState* state) {
  *state = SyncState{};
  size_t pos = 0;
  bool first = true;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? text.size() : nl + 1;
    if (first) {
      if (line != kMagic) return false;
      first = false;
      continue;
    }
    if (line.empty()) continue;
    std::vector<std::string> f = SplitTabs(line);
    const std::string& key = f[0];
    auto value = [&](size_t i) { return i < f.size() ? f[i] : std::string(); };
    if (key == "url") state->url = value(1);
    else if (key == "user") state->user = value(1);
    else if (key == "token") state->token = value(1);
    else if (key == "cert") state->certificate = value(1);
    else if (key == "card") {
      // The key and seven values. An agreed card has an empty step, but its line still ends in a
      // tab, so it also splits into 8 parts.
      if (f.size() < 8) return false;
      SyncEntry e;
      e.href = f[1];
      e.uid = f[2];
      char* end = nullptr;
      long record = std::strtol(f[3].c_str(), &end, 10);
      // Refuses text after the digits, such as 12x, and checks the range before the cast to 32
      // bits. Record 0 passes, since a card still being fetched has no record yet.
      if (f[3].empty() || *end || record < 0 || record > engine::kMaxRecords) return false;
      e.record = static_cast<int32_t>(record);
      e.etag = f[4];
      e.fingerprint = f[5];
      e.identity = f[6];
      if (f[7] == "neu") e.step = Step::kUploading;
      else if (f[7] == "neu-markiert") e.step = Step::kUploadingMarked;
      else if (f[7] == "holen") e.step = Step::kFetching;
      else if (f[7] == "holen-markiert") e.step = Step::kFetchingMarked;
      else if (f[7].empty()) e.step = Step::kAgreed;
      else return false;
      if (e.href.empty()) return false;
      state->entries.push_back(std::move(e));
    }
    // Lines of a later version with other keys are passed over.
  }
  // Still true when there was no line at all: an empty file is refused, whereas ReadSyncState
  // takes a missing one as an empty state.
  return !first;
}

bool ReadSyncState(const std::string& path, SyncState* state, std::string* message) {
  std::string text;
  int rc = platform::ReadFileBytes(path, &text);
  if (rc == base::os::kFileNotFound || rc == base::os::kPathNotFound) {  // nothing paired yet
    *state = SyncState{};
    return true;
  }
  if (rc != 0) {
    *message = "Die Abgleichsdatei " + path + " kann nicht gelesen werden (" + engine::DbErrorCodeTextUtf8(rc) + ")";
    return false;
  }
  if (!ParseSyncState(text, state)) {
    *message = "Die Abgleichsdatei " + path + " ist beschädigt oder keine Abgleichsdatei von Korven";
    return false;
  }
  return true;
}

bool WriteSyncState(const std::string& path, const SyncState& state, std::string* message) {
  int rc = platform::WriteFileBytesSafely(path, SyncStateText(state));
  if (rc == 0) return true;
  *message = "Die Abgleichsdatei " + path + " kann nicht geschrieben werden (" + engine::DbErrorCodeTextUtf8(rc) + ")";
  return false;
}

}  // namespace carddav
