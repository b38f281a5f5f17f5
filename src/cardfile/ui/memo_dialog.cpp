#include "cardfile/ui/memo_dialog.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QPainter>
#include <QApplication>
#include <QPlainTextEdit>
#include <QToolTip>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

#include "shell/widgets/cp1252_input.h"

namespace cardfile::ui {
namespace {

const QColor kSheet(255, 255, 0);    // yellow
const QColor kWriting(0, 0, 255);    // blue
constexpr int kRings = 9;
constexpr int kRingHeight = 22;
constexpr int kStack = 8;            // the farthest sheet lies 8 pixels left and down

std::string Stored(const QString& shown) { return MemoSheet::Stored(shown.toStdString()); }

// The sheet: rings in a row at the top, the edit below, and behind the edit the edges of four
// more sheets, 2, 4, 6 and 8 pixels to the left and down.
class SheetBackground : public QWidget {
 public:
  explicit SheetBackground(QWidget* parent) : QWidget(parent) {}
  QWidget* edit = nullptr;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!edit) return;
    const QRect r = edit->geometry();
    for (int offset = kStack; offset >= 2; offset -= 2) {
      p.setPen(offset == 2 ? Qt::black : QColor(128, 128, 128));
      p.setBrush(QColor(255, 255, 200));
      p.drawRect(r.translated(-offset, offset).adjusted(0, 0, -1, -1));
    }
    // Nine rings over the top edge, like a spiral pad.
    const int step = r.width() / (kRings + 1);
    for (int i = 1; i <= kRings; ++i) {
      const int x = r.left() + i * step;
      QRectF ring(x - 5, r.top() - kRingHeight + 6, 10, kRingHeight);
      p.setPen(QPen(QColor(80, 80, 80), 3));
      p.setBrush(Qt::NoBrush);
      p.drawArc(ring, 0, 180 * 16);
      p.setPen(QPen(QColor(200, 200, 200), 1));
      p.drawArc(ring.adjusted(1, 1, -1, -1), 20 * 16, 140 * 16);
      p.setPen(Qt::NoPen);
      p.setBrush(Qt::black);
      p.drawEllipse(QPointF(x, r.top() + 6), 2.5, 2.5);
    }
  }
};

}  // namespace

MemoDialog::MemoDialog(const MemoSheet& sheet, QWidget* parent) : QDialog(parent), sheet_(sheet) {
  setObjectName(QStringLiteral("DLG_MEMO"));
  setWindowTitle(QStringLiteral("Memo"));
  // A sheet of paper, not a window: no title bar.
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  auto* background = new SheetBackground(this);
  edit_ = new QPlainTextEdit(background);
  edit_->setObjectName(QStringLiteral("102"));
  edit_->setAccessibleName(QStringLiteral("Memo"));
  // Screen readers name a scroll bar by what it scrolls.
  edit_->verticalScrollBar()->setAccessibleName(QStringLiteral("Memo senkrecht blättern"));
  edit_->horizontalScrollBar()->setAccessibleName(QStringLiteral("Memo waagerecht blättern"));
  edit_->setTabChangesFocus(true);
  edit_->setFrameShape(QFrame::Box);
  QPalette pal = edit_->palette();
  pal.setColor(QPalette::Base, kSheet);
  pal.setColor(QPalette::Text, kWriting);
  edit_->setPalette(pal);
  // The writing keeps 4 pixels from every edge of the sheet.
  edit_->document()->setDocumentMargin(4);
  edit_->setPlainText(QString::fromStdString(sheet.OriginalUtf8()));
  lastAllowed_ = edit_->toPlainText();
  connect(edit_, &QPlainTextEdit::textChanged, this, &MemoDialog::keepWithinLimit);
  background->edit = edit_;
  auto* sheetLayout = new QVBoxLayout(background);
  sheetLayout->setContentsMargins(kStack + 4, kRingHeight, 4, kStack + 4);
  sheetLayout->addWidget(edit_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(background, 1);
  layout->addWidget(buttons);
  resize(440, 330);
  edit_->setFocus();
}

std::string MemoDialog::text() const { return Stored(edit_->toPlainText()); }

void MemoDialog::keepWithinLimit() {
  QString now = edit_->toPlainText();
  if (now == lastAllowed_) return;
  // What was typed or pasted: the stretch between the unchanged start and the unchanged end.
  int head = 0;
  while (head < now.size() && head < lastAllowed_.size() && now[head] == lastAllowed_[head]) ++head;
  int tail = 0;
  while (tail < now.size() - head && tail < lastAllowed_.size() - head &&
         now[now.size() - 1 - tail] == lastAllowed_[lastAllowed_.size() - 1 - tail])
    ++tail;
  const QString before = now.left(head), after = now.right(tail);
  QString inserted = now.mid(head, now.size() - head - tail);
  QString unstorable;
  inserted = shell::StorablePart(inserted, &unstorable);
  // What the sheet has no room for stays out, from the end of the insertion.
  int cut = 0;
  while (!inserted.isEmpty() && Stored(before + inserted + after).size() > sheet_.Limit()) {
    inserted.chop(1);
    ++cut;
  }
  const QString kept = before + inserted + after;
  if (kept != now) {
    QSignalBlocker block(edit_);
    edit_->setPlainText(kept);
    QTextCursor c = edit_->textCursor();
    c.setPosition(static_cast<int>(before.size() + inserted.size()));
    edit_->setTextCursor(c);
  }
  // A deletion that still leaves the sheet too long (a memo longer than the sheet from
  // elsewhere) is taken as it is.
  lastAllowed_ = kept;
  if (!unstorable.isEmpty()) shell::TellLeftOut(edit_, unstorable);
  if (cut > 0) {
    QApplication::beep();
    const QString note = QStringLiteral("Das Memo ist voll: %1 Zeichen wurden nicht eingefügt.").arg(cut);
    QToolTip::showText(edit_->mapToGlobal(QPoint(0, edit_->height())), note, edit_);
    edit_->setProperty("leftOutNote", note);
    edit_->setAccessibleDescription(note);
  }
}

bool EditCardMemo(CardFile& cards, int32_t record, QWidget* parent) {
  MemoSheet sheet(ReadCardMemo(cards, record));
  MemoDialog dialog(sheet, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  std::string edited = dialog.text();
  if (!sheet.MustWrite(edited)) return false;
  return WriteCardMemo(cards, record, edited);
}

}  // namespace cardfile::ui
