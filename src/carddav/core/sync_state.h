// The companion file that pairs a card file with one CardDAV address book: adressen.dbf gets
// adressen.sync (ADRESSEN.DBF: ADRESSEN.SYNC). UTF-8 text, one entry a line, values separated
// by TAB, with TAB, line end and backslash escaped as \t, \n and \\:
//
//   KORVEN-SYNC 1
//   url       <address book URL>
//   user      <user name>                       (never a password)
//   token     <the server's sync token of the last complete sync, or empty>
//   cert      <SHA-256 of a self-signed certificate the user accepted, hex, or empty>
//   card      <href> <uid> <record> <etag> <fingerprint> <identity> <step>
//
// One card line pairs a server resource (href) with the record that holds it here. The
// fingerprint covers every value of the card as it was when both sides last agreed; the
// identity holds one short hash per field that names a person (firm, street, names, customer
// number, telephones, birthday), so a record that a new card took over after a delete is not
// taken for the old contact. <step> records intent before a sync acts:
//   ""       both sides agreed at the last sync
//   "neu"    the card is being uploaded under <href>; until the server lists it, it is not there
//   "neu-markiert"  the same for this card file's version of a card changed on both sides,
//            which is marked here before it goes
//   "holen"  the server's card is being fetched into a new record (record 0); the fingerprint
//            is that of the card as it will be stored, so a cut-off run finds it again
//   "holen-markiert"  the same for the server's version of a card changed on both sides,
//            stored marked
// The file is replaced whole (temporary file, flush, rename), never written in place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace carddav {

inline constexpr const char* kSyncStateSuffix = ".sync";

enum class Step { kAgreed, kUploading, kUploadingMarked, kFetching, kFetchingMarked };
inline bool IsUploading(Step s) { return s == Step::kUploading || s == Step::kUploadingMarked; }
inline bool IsFetching(Step s) { return s == Step::kFetching || s == Step::kFetchingMarked; }

struct SyncEntry {
  std::string href;
  std::string uid;
  int32_t record = 0;
  std::string etag;
  std::string fingerprint;
  std::string identity;
  Step step = Step::kAgreed;
};

struct SyncState {
  std::string url;
  std::string user;
  std::string token;
  std::string certificate;
  std::vector<SyncEntry> entries;
};

// The companion file of a card table (in the letter case of its extension).
std::string SyncStatePath(const std::string& cardTablePath);

// A missing file is an empty state (true); false with a German message when it cannot be read
// or is not a sync file.
bool ReadSyncState(const std::string& path, SyncState* state, std::string* message);
// Replaces the file; false with a German message when it could not be written (full disk).
bool WriteSyncState(const std::string& path, const SyncState& state, std::string* message);

std::string SyncStateText(const SyncState& state);
bool ParseSyncState(const std::string& text, SyncState* state);

}  // namespace carddav
