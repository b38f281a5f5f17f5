#include "shell/widgets/cp1252_input.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QToolTip>
#include <algorithm>
#include <memory>

#include "base/storable_text.h"

namespace shell {

QString StorablePart(const QString& text, QString* leftOut) {
  QString kept;
  kept.reserve(text.size());
  for (int i = 0; i < text.size();) {
    // One character, a surrogate pair included.
    const int n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QString ch = text.mid(i, n);
    if (base::FitsCp1252(ch.toStdString())) {
      kept += ch;
    } else if (leftOut) {
      if (!leftOut->isEmpty()) *leftOut += QLatin1Char(' ');
      *leftOut += ch;
    }
    i += n;
  }
  return kept;
}

void TellLeftOut(QWidget* widget, const QString& what) {
  QApplication::beep();
  const QString note = QStringLiteral("Nicht übernommen, die Kartei kann diese Zeichen nicht speichern: ") + what;
  if (widget && widget->isVisible()) QToolTip::showText(widget->mapToGlobal(QPoint(0, widget->height())), note, widget);
  if (widget) {
    widget->setProperty("leftOutNote", note);
    // A tooltip does not reach a screen reader; the description does, with a change event.
    widget->setAccessibleDescription(note);
  }
}

Cp1252Validator::Cp1252Validator(QLineEdit* edit) : QValidator(edit), edit_(edit) {}

QValidator::State Cp1252Validator::validate(QString& input, int& position) const {
  QString leftOut;
  const QString kept = StorablePart(input, &leftOut);
  if (leftOut.isEmpty()) return Acceptable;
  // The caret keeps its place among the characters that stay.
  QString before;
  position = static_cast<int>(StorablePart(input.left(position), &before).size());
  input = kept;
  TellLeftOut(edit_, leftOut);
  return Acceptable;
}

namespace {

// A paste longer than the room left in a line edit would be cut short by the edit itself, without
// a word: the guard inserts what fits and says how much was left out. It takes the paste keys,
// the context menu's "Einfügen" and the middle button's paste of the selection.
class PasteGuard : public QObject {
 public:
  explicit PasteGuard(QLineEdit* edit) : QObject(edit), edit_(edit) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != edit_ || edit_->isReadOnly()) return false;
    switch (event->type()) {
      case QEvent::KeyPress:
        return static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste) && pasteIfTooLong(QClipboard::Clipboard);
      case QEvent::MouseButtonRelease:
        return static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton &&
               QGuiApplication::clipboard()->supportsSelection() && pasteIfTooLong(QClipboard::Selection);
      case QEvent::ContextMenu: {
        // The edit's own menu pastes as far as the room goes; afterwards the user is told what
        // did not fit. Its paste item carries the edit's own translated text.
        const qsizetype room = roomLeft();
        std::unique_ptr<QMenu> menu(edit_->createStandardContextMenu());
        QPointer<QAction> chosen = menu->exec(static_cast<QContextMenuEvent*>(event)->globalPos());
        if (chosen && chosen->text().startsWith(QLineEdit::tr("&Paste"))) {
          QString leftOut;
          const qsizetype storable = storableText(QClipboard::Clipboard, &leftOut).size();
          if (storable > room) TellCutOff(edit_, storable - room, leftOut);
        }
        return true;
      }
      default: return false;
    }
  }

 private:
  qsizetype roomLeft() const {
    return std::max<qsizetype>(edit_->maxLength() - (edit_->text().size() - edit_->selectedText().size()), 0);
  }
  // What of the clipboard a paste would keep: one line, without what the card file cannot hold.
  static QString storableText(QClipboard::Mode mode, QString* leftOut) {
    QString pasted = QGuiApplication::clipboard()->text(mode);
    return StorablePart(pasted.remove(QLatin1Char('\r')).replace(QLatin1Char('\n'), QLatin1Char(' ')), leftOut);
  }
  // False when the paste fits: the edit and its validator take it as always.
  bool pasteIfTooLong(QClipboard::Mode mode) {
    QString leftOut;
    QString storable = storableText(mode, &leftOut);
    const qsizetype room = roomLeft();
    if (storable.size() <= room) return false;
    const qsizetype cut = storable.size() - room;
    storable.truncate(room);
    edit_->insert(storable);
    TellCutOff(edit_, cut, leftOut);
    return true;
  }

  QLineEdit* edit_;
};

}  // namespace

void TellCutOff(QWidget* widget, qsizetype characters, const QString& unstorable) {
  QApplication::beep();
  QString note = QStringLiteral("Das Feld ist voll: %1 Zeichen wurden nicht eingefügt.").arg(characters);
  if (!unstorable.isEmpty())
    note += QStringLiteral(" Nicht übernommen, die Kartei kann diese Zeichen nicht speichern: ") + unstorable;
  if (widget && widget->isVisible()) QToolTip::showText(widget->mapToGlobal(QPoint(0, widget->height())), note, widget);
  if (widget) {
    widget->setProperty("leftOutNote", note);
    widget->setAccessibleDescription(note);
  }
}

void RefuseUnstorable(QLineEdit* edit) {
  edit->setValidator(new Cp1252Validator(edit));
  edit->installEventFilter(new PasteGuard(edit));
}

}  // namespace shell
