// The documents filed under the cards: operations on a card file's folder table (.ORD with its
// memo file .ORT, orders .ode in slot 1 and .orx in slot 2; fields and keys in
// cardfile/core/schema.h and keys.h). One record files one document:
//
//   FIELD     MEANING
//   Besitzer  record number of the owning card; 0 once the document was taken out
//   Ordner    folder 1..4 as " 1" .. " 4"
//   Name      full path of the document file, Windows-1252, at most 80 characters
//   Memo      the note about the document (0 = none)
//
// Every operation makes the folder table's work area current first and leaves it in .orx order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cardfile/core/opening.h"

namespace folders {

constexpr int kNameWidth = 80;
constexpr uint16_t kMemoReadBytes = 512;
constexpr uint8_t kMemoWrapWidth = 80;  // as the card file writes its memos

// One entry of a document list. Texts Windows-1252.
struct DocumentItem {
  std::string displayName;  // file name and extension
  std::string directory;    // the directory part, with its trailing "/"
  int32_t memo = 0;         // memo block, 0 = none
  int32_t record = 0;       // record number in the folder table

  std::string Path() const { return directory + displayName; }
  // The same texts in UTF-8, for the document list.
  std::string DisplayNameUtf8() const;
  std::string DirectoryUtf8() const;
  std::string PathUtf8() const;
};

DocumentItem ItemFromPath(const std::string& path, int32_t memo, int32_t record);

class FolderTable {
 public:
  explicit FolderTable(cardfile::CardFileHandle& handle) : handle_(handle) {}

  bool IsOpen() const { return handle_.area != 0; }

  // The documents of one owner's folder in .orx order; with allOwners the folder's documents
  // of every card. Deleted entries only when includeDeleted.
  std::vector<DocumentItem> ListDocuments(int folder, int32_t owner, bool allOwners, bool includeDeleted);
  // Files a document, reusing a taken-out entry (deleted, owner 0) when one can be locked, else
  // appending; an entry of a deleted card is never taken. The path is cut to 80
  // characters. Returns the record number, 0 when the table could not take it.
  int32_t AddDocument(int folder, int32_t owner, const std::string& path);
  // Marks the entry deleted, drops its memo and its owner (so that undeleting the card does
  // not bring a document back that was taken out). The file is not touched.
  void RemoveDocument(int32_t record);
  // The entry's note, at most 512 bytes ("\r\n" line ends); a failed read gives "".
  std::string ReadMemo(const DocumentItem& item);
  // Writes the note as a new memo and stores its block in the record and the item; an empty
  // note stores 0. False when the memo could not be written (the old note stays).
  bool WriteMemo(DocumentItem& item, const std::string& text);

 private:
  cardfile::CardFileHandle& handle_;
};

}  // namespace folders
