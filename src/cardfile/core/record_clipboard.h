// The record clipboard's two tables in the current directory: the card clipboard ZA1.AZF
// (memo ZA1.AZT, the card table's fields) and the folder clipboard ZB1.AZF (memo ZB1.AZT, the
// folder table's fields, index ZB1.orx as its only order). The program creates them empty at
// start, any old files of the same names deleted first, keeps them open for the whole run and
// closes them at the end; the files stay on disk. A copy or cut makes them anew.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cardfile {

class CardFileController;
class CardFileSession;
struct CardRecord;

class RecordClipboard {
 public:
  RecordClipboard() = default;
  ~RecordClipboard() { close(); }
  RecordClipboard(const RecordClipboard&) = delete;
  RecordClipboard& operator=(const RecordClipboard&) = delete;

  // Deletes the old files, creates both tables empty and opens them (exclusively, each in a
  // free work area). Errors go through the engine's error path; false when one was reported.
  // The current work area is kept.
  bool create(int instance = 1);
  // Empty again, as a copy starts (the instance of the last create).
  bool recreate() { return create(instance_); }
  // Closes both tables; the current work area is kept.
  void close();

  bool isOpen() const { return cardArea_ != 0 && folderArea_ != 0; }
  int cardArea() const { return cardArea_; }
  int folderArea() const { return folderArea_; }
  const std::string& cardTable() const { return cardTable_; }
  const std::string& folderTable() const { return folderTable_; }

 private:
  int instance_ = 1;
  int cardArea_ = 0;
  int folderArea_ = 0;
  std::string cardTable_, folderTable_;
};

// Progress of a clipboard run: record i of n.
using ClipboardProgress = std::function<void(int i, int n)>;

// Copy: the clipboard is made anew and receives the given cards of a card file, each with its
// memo and with a copy of every folder entry it owns (owned now by the card's clipboard record,
// memos copied). The cards' stored birthdays travel with their centuries. False when the engine
// reported an error (the cards copied until then stay in the clipboard).
bool CopyToClipboard(RecordClipboard& clipboard, CardFileSession& from, const std::vector<int32_t>& records,
                     const ClipboardProgress& progress);
// Paste: every card of the clipboard appended to the card file, memos copied, its folder
// entries appended to the card file's folder table, owned by the new card. reminderWanted is
// told of each new card with "Erinnern" ticked (the reminder hand-over). Returns the records
// of the new cards.
std::vector<int32_t> PasteFromClipboard(RecordClipboard& clipboard, CardFileSession& to,
                                        const ClipboardProgress& progress,
                                        const std::function<void(const CardRecord&)>& reminderWanted = {});

// The window commands: copy (202) or cut (201) of the selected rows, with the counts i / n in
// the status line; a cut deletes the cards afterwards and refreshes the list.
bool CopySelection(CardFileController& window, RecordClipboard& clipboard, bool cut);
// Paste (203) into the window's card file, reminders handed over; the list is refreshed.
void PasteIntoWindow(CardFileController& window, RecordClipboard& clipboard);

}  // namespace cardfile
