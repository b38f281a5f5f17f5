// DLG_MEMO: the card's memo on a yellow sheet with blue writing, nine rings above it and the
// edges of stacked sheets behind it. The text is Windows-1252 with "\r\n" line ends.
#pragma once

#include <QDialog>
#include <QString>
#include <string>

#include "cardfile/core/card_memo.h"

class QPlainTextEdit;

namespace cardfile::ui {

class MemoDialog : public QDialog {
  Q_OBJECT
 public:
  MemoDialog(const MemoSheet& sheet, QWidget* parent = nullptr);

  // The sheet's text as it would be stored.
  std::string text() const;
  QPlainTextEdit* editor() const { return edit_; }

 private:
  void keepWithinLimit();

  const MemoSheet& sheet_;
  QPlainTextEdit* edit_ = nullptr;
  QString lastAllowed_;
};

// Opens the sheet on the memo of card `record` and writes it back on OK when it was changed;
// true when it wrote.
bool EditCardMemo(CardFile& cards, int32_t record, QWidget* parent);

}  // namespace cardfile::ui
