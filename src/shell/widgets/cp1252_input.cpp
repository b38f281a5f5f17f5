#include "shell/widgets/cp1252_input.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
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
    // Only an edit of stored text: the date edits' digits have their own validator.
    if (watched != edit_ || edit_->isReadOnly() || !dynamic_cast<const Cp1252Validator*>(edit_->validator()))
      return false;
    switch (event->type()) {
      case QEvent::KeyPress:
        return static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste) && pasteIfTooLong(QClipboard::Clipboard);
      case QEvent::MouseButtonRelease:
        return static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton &&
               QGuiApplication::clipboard()->supportsSelection() && pasteIfTooLong(QClipboard::Selection);
      case QEvent::ContextMenu: {
        // The edit's own menu, its paste item (which carries the edit's own translated text)
        // taken through the guard too.
        std::unique_ptr<QMenu> menu(edit_->createStandardContextMenu());
        for (QAction* a : menu->actions()) {
          if (!a->text().startsWith(QLineEdit::tr("&Paste"))) continue;
          QObject::disconnect(a, &QAction::triggered, edit_, nullptr);
          connect(a, &QAction::triggered, this, [this] {
            if (!pasteIfTooLong(QClipboard::Clipboard)) edit_->paste();
          });
        }
        menu->exec(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
      }
      default: return false;
    }
  }

 private:
  qsizetype roomLeft() const {
    return std::max<qsizetype>(edit_->maxLength() - (edit_->text().size() - edit_->selectedText().size()), 0);
  }
  // False when the edit takes the paste whole: it and its validator paste as always. Otherwise
  // the edit would cut the clipboard's text before its validator leaves out what the card file
  // cannot hold, so the guard pastes: the storable part as far as it fits, and says what not.
  bool pasteIfTooLong(QClipboard::Mode mode) {
    QString pasted = QGuiApplication::clipboard()->text(mode).remove(QLatin1Char('\r')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const qsizetype room = roomLeft();
    if (pasted.size() <= room) return false;
    QString leftOut;
    QString storable = StorablePart(pasted, &leftOut);
    const qsizetype cut = std::max<qsizetype>(storable.size() - room, 0);
    storable.truncate(std::min(storable.size(), room));
    edit_->insert(storable);
    if (cut > 0)
      TellCutOff(edit_, cut, leftOut);
    else if (!leftOut.isEmpty())
      TellLeftOut(edit_, leftOut);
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
