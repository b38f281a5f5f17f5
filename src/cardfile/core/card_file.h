// Typed access to the cards of one open card file: read, write, append and delete a card by
// its record number, walk an order with a filter and a stop condition, and the folder entries
// of a card. Each card-file window owns one CardFile over its session; other windows, the
// record form, export and printing reach a card through it instead of through the engine's
// work areas and the shared record image.
//
// Every operation selects the tables it works on itself. Errors go through the engine's error
// path as reporting stands (the error prompt in the program); the result says whether the
// operation went through.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cardfile/core/schema.h"
#include "cardfile/core/search.h"

namespace cardfile {

class CardFileSession;

// Which cards a walk hands on.
struct CardFilter {
  enum class Deleted { kHide, kOnly, kAlso };
  Deleted deleted = Deleted::kHide;
  bool markedOnly = false;
  // Bit g - 1 stands for group g: a card in at least one of the groups passes; 0 asks for none.
  uint16_t groups = 0;
  // Folded text (Windows-1252) the order's keys must begin with: the walk starts at the first
  // key not below it and ends at the first key that does not begin with it. Empty: the whole
  // order. A prefix longer than the text part of the order's keys matches nothing.
  std::string keyPrefix;

  bool Passes(const CardRecord& card) const;
};

struct WalkResult {
  int32_t visited = 0;   // cards handed to the visitor
  bool stopped = false;  // the stop condition ended the walk
  // The first engine error met (0: none). Records that could not be read were passed over;
  // the error prompt was asked about the first one only.
  uint16_t error = 0;
};

// The visitor gets the record number and the card as the engine's image holds it (valid only
// during the call). The stop condition is asked before each record.
using CardVisit = std::function<void(int32_t record, const CardRecord& card)>;
using WalkStop = std::function<bool()>;

// Walks the current work area, a card table opened with a CardRecord image, in its current
// order from the first key (or the first key not below the filter's prefix). keySlot names the
// card key the order is built with (1 = K-idl, n + 1 = K-in), for the prefix. With
// Deleted::kOnly on K-idl the walk reads only the deleted cards, which stand first there.
WalkResult WalkCardOrder(int keySlot, const CardFilter& filter, const CardVisit& visit, const WalkStop& stop = {});

// One entry of a card's folders.
struct FolderEntry {
  int32_t record = 0;  // in the folder table
  FolderRecord entry{};
};

// The visitor gets the record number and the entry as the engine's image holds it (valid only
// during the call).
using FolderVisit = std::function<void(int32_t record, const FolderRecord& entry)>;

// Walks the current work area, a folder table opened with a FolderRecord image and standing in
// its folder-and-owner order (.orx), over the entries whose key begins with prefix (the whole
// order when it is empty). Unreadable entries are passed over as in WalkCardOrder.
WalkResult WalkFolderOrder(const std::string& prefix, const FolderVisit& visit, const WalkStop& stop = {});

// The entries of the folder table in the current work area (in .orx order) that the card
// `owner` owns, deleted ones included, folder by folder; nothing when they could not be read.
std::optional<std::vector<FolderEntry>> FolderEntriesOf(int32_t owner);

class CardFile {
 public:
  explicit CardFile(CardFileSession& session) : session_(session) {}
  CardFile(const CardFile&) = delete;
  CardFile& operator=(const CardFile&) = delete;

  bool IsOpen() const;
  // Records in the card table, deleted ones included; 0 while closed.
  int32_t Count() const;
  // The order slot the card table stands in (1 = .idl, n + 1 = .in).
  int CurrentOrder() const;

  std::optional<CardRecord> Read(int32_t record);
  // The birthday as the table stores it (YYYYMMDD, blanks for none), beside the image, whose
  // display date has lost the century; nothing when it could not be read.
  std::optional<std::string> StoredBirthday(int32_t record);
  // Writes the card over the record; every attached index follows.
  bool Write(int32_t record, const CardRecord& card);
  // Stores a new card: the first deleted record in .idl order is reused, else a record is
  // appended. The card is stored as not deleted. The record number, or nothing on failure.
  // reuseDeleted false: always appended, so every deleted card stays undeletable (the sync
  // keeps the cards a server deleted that way).
  std::optional<int32_t> Append(const CardRecord& card, bool reuseDeleted = true);
  bool SetDeleted(int32_t record, bool deleted);

  // The record the card table stands on, 0 at either end or while closed. Where a command
  // starts "on the current card" (the single view), it starts here.
  int32_t CurrentRecord() const;
  // Steps through the current order over the cards that are not deleted: the next one after
  // `from` (direction 1) or the one before it (-1), the first, the last. Nothing at the end.
  std::optional<int32_t> StepVisible(int32_t from, int direction);
  std::optional<int32_t> FirstVisible();
  std::optional<int32_t> LastVisible();
  // The next hit of a search in the current order: from the first card (after = 0) or from the
  // card after record `after` (-1: the last run ended at the end, so nothing is left). stop is
  // asked now and then during a walk over cards that do not match; when it answers true the
  // step ends without a hit and *stopped is set. card, when given, gets the hit as read.
  std::optional<int32_t> FindNext(const SearchState& state, int32_t after, const std::function<bool()>& stop,
                                  bool* stopped, CardRecord* card = nullptr);

  // Walks order slot `slot` (0: the current order) with the filter; the current order is the
  // same afterwards.
  WalkResult Walk(int slot, const CardFilter& filter, const CardVisit& visit, const WalkStop& stop = {});

  // The folder entries the card owns, deleted ones included, folder by folder; nothing when
  // they could not be read. A card file whose folder table could not be opened has none.
  std::optional<std::vector<FolderEntry>> FolderEntries(int32_t owner);
  // Marks every folder entry of the card deleted or not; false when a write failed.
  bool SetFolderEntriesDeleted(int32_t owner, bool deleted);
  // Hands every folder entry of `from` that is not deleted to `to`; false when a write failed
  // (the entries written before it belong to `to`, the rest still to `from`).
  bool MoveFolderEntries(int32_t from, int32_t to);

  // The memo text in block `block` of the card memo file ("" for block 0), without the line
  // end the writer stores after its last line; nothing when it could not be read.
  std::optional<std::string> ReadMemo(int32_t block);
  // Stores text as a new memo and gives its block (0 for an empty text); other cards' memos
  // are not touched. Nothing on failure.
  std::optional<int32_t> StoreMemo(const std::string& text);
  // Copies the birthday of card `from` onto card `to` as the table stores it: the card image
  // shows a two-digit year, and writing that back would put the date into another century.
  bool CopyStoredBirthday(int32_t from, int32_t to);

  // Commits both tables with their indexes; every user operation that writes cards calls it
  // before it reports done.
  void Commit();

 private:
  CardRecord& Image() const;
  FolderRecord& FolderImage() const;
  // Makes record `record` of the card table current; reports 212 when it does not exist.
  bool GoCard(int32_t record);
  // Replaces the current record with the image (append: appends it); true when the card
  // reached the table.
  bool WriteCurrent(bool append = false);

  CardFileSession& session_;
};

}  // namespace cardfile
