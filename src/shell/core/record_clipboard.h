// The record clipboard's two tables in the current directory: the card clipboard ZA1.AZF
// (memo ZA1.AZT, the card table's fields) and the folder clipboard ZB1.AZF (memo ZB1.AZT, the
// folder table's fields, index ZB1.orx as its only order). The main window creates them empty
// at start, any old files of the same names deleted first, keeps them open for the whole run
// and closes them at the end; the files stay on disk.
#pragma once

#include <string>

namespace shell {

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
  // Closes both tables; the current work area is kept.
  void close();

  bool isOpen() const { return cardArea_ != 0 && folderArea_ != 0; }
  int cardArea() const { return cardArea_; }
  int folderArea() const { return folderArea_; }
  const std::string& cardTable() const { return cardTable_; }
  const std::string& folderTable() const { return folderTable_; }

 private:
  int cardArea_ = 0;
  int folderArea_ = 0;
  std::string cardTable_, folderTable_;
};

}  // namespace shell
