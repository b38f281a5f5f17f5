// Two-way sync of a card file with one CardDAV address book.
//
// A run lists what changed on the server since the last complete run (sync-collection with
// the stored token where the server offers it, else every member's ETag by PROPFIND), reads the
// cards here and compares each with the fingerprint of the last agreement:
//
//   here \ server   unchanged          changed               deleted
//   unchanged       -                  fetched here          deleted here (undeletable)
//   changed         merged, uploaded   both kept, marked     uploaded as a new card
//   deleted         deleted there      fetched back here     -
//
// A server card whose ETag changed but whose values are those agreed counts as unchanged, and
// one whose values equal the card here is simply agreed: a run cut off anywhere (network gone,
// kill, full disk) is finished by the next one without a duplicate or a lost card. Intent goes
// into the companion file (sync_state.h) before a step acts; uploads carry If-None-Match or
// If-Match, so nothing on the server is overwritten unseen.
//
// The sync token of the run is stored only when every step went through.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "carddav/core/card_values.h"
#include "carddav/core/sync_state.h"
#include "carddav/core/transport.h"

namespace cardfile {
class CardFile;
}

namespace carddav {

// The cards of the card file as a sync reads and writes them.
class LocalCards {
 public:
  virtual ~LocalCards() = default;
  // Records in the card table, deleted ones included.
  virtual int32_t Count() = 0;
  // false when the record could not be read.
  virtual bool Read(int32_t record, bool* deleted, CardValues* values) = 0;
  // Stores the values over the record, which is live afterwards.
  virtual bool Write(int32_t record, const CardValues& values) = 0;
  // A new record (never one of the deleted cards, which stay undeletable).
  virtual std::optional<int32_t> Append(const CardValues& values) = 0;
  // Marks the card deleted, with its folder entries.
  virtual bool Delete(int32_t record) = 0;
  virtual void Commit() = 0;
  // The engine's reason for the last failure (UTF-8).
  virtual std::string LastError() = 0;
};

// LocalCards over an open card file.
class CardFileCards : public LocalCards {
 public:
  explicit CardFileCards(cardfile::CardFile& file) : file_(file) {}
  int32_t Count() override;
  bool Read(int32_t record, bool* deleted, CardValues* values) override;
  bool Write(int32_t record, const CardValues& values) override;
  std::optional<int32_t> Append(const CardValues& values) override;
  bool Delete(int32_t record) override;
  void Commit() override;
  std::string LastError() override;

 private:
  std::optional<int32_t> MemoBlock(const std::string& memo, int32_t record);
  cardfile::CardFile& file_;
};

struct SyncOptions {
  std::string url;   // the address book collection
  std::string user;  // kept in the companion file
  std::string certificate;  // a self-signed certificate's SHA-256 the user accepted, kept too
  exchange::CardLabels labels = exchange::CardLabels::Defaults();
  // What the run does now, and how far (done of total); false stops the run.
  std::function<bool(const std::string& text, long done, long total)> progress;
  // Cards per multiget; state writes every so many steps.
  size_t batch = 100;
};

struct SyncReport {
  bool ok = false;
  bool cancelled = false;
  bool authFailed = false;
  std::string message;  // why it failed (German, with the server's reason)
  int uploaded = 0, fetched = 0, deleted = 0, conflicts = 0;
  std::vector<std::string> notes;  // values the card file could not hold, per card
  // Requests by method, for the bench and the tests.
  long requests = 0, puts = 0, gets = 0, deletes = 0, reports = 0, propfinds = 0;
  long cardsReceived = 0;  // vCards the server sent
  // Records this run wrote (fetched, restored, marked, appended) and deleted here, for the list.
  std::vector<int32_t> written, deletedHere;
};

// "3 hochgeladen, 1 geholt, 0 gelöscht, 0 Konflikte".
std::string SummaryText(const SyncReport& report);

SyncReport RunSync(LocalCards& cards, Transport& transport, const std::string& statePath, const SyncOptions& options);

// A fresh UID for a card that goes to the server.
std::string NewUid();

}  // namespace carddav
