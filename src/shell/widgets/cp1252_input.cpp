#include "shell/widgets/cp1252_input.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolTip>
#include <algorithm>

#include "base/charset.h"

namespace shell {

QString StorablePart(const QString& text, QString* leftOut) {
  QString kept;
  kept.reserve(text.size());
  for (int i = 0; i < text.size();) {
    // One character, a surrogate pair included.
    const int n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QString ch = text.mid(i, n);
    const std::string utf8 = ch.toStdString();
    if (base::Cp1252ToUtf8(base::Utf8ToCp1252(utf8)) == utf8) {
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
  if (widget) widget->setProperty("leftOutNote", note);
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
// a word: the guard inserts what fits and says how much was left out.
class PasteGuard : public QObject {
 public:
  explicit PasteGuard(QLineEdit* edit) : QObject(edit), edit_(edit) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != edit_ || edit_->isReadOnly()) return false;
    QString pasted;
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) {
      pasted = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    } else {
      return false;
    }
    QString leftOut;
    QString storable = StorablePart(pasted.remove(QLatin1Char('\r')).replace(QLatin1Char('\n'), QLatin1Char(' ')), &leftOut);
    const qsizetype room = edit_->maxLength() - (edit_->text().size() - edit_->selectedText().size());
    if (storable.size() <= room) return false;  // the edit and its validator take it whole
    const qsizetype cut = storable.size() - std::max<qsizetype>(room, 0);
    storable.truncate(std::max<qsizetype>(room, 0));
    edit_->insert(storable);
    TellCutOff(edit_, cut, leftOut);
    return true;
  }

 private:
  QLineEdit* edit_;
};

}  // namespace

void TellCutOff(QWidget* widget, qsizetype characters, const QString& unstorable) {
  QApplication::beep();
  QString note = QStringLiteral("Das Feld ist voll: %1 Zeichen wurden nicht eingefügt.").arg(characters);
  if (!unstorable.isEmpty())
    note += QStringLiteral(" Nicht übernommen, die Kartei kann diese Zeichen nicht speichern: ") + unstorable;
  if (widget && widget->isVisible()) QToolTip::showText(widget->mapToGlobal(QPoint(0, widget->height())), note, widget);
  if (widget) widget->setProperty("leftOutNote", note);
}

void RefuseUnstorable(QLineEdit* edit) {
  edit->setValidator(new Cp1252Validator(edit));
  edit->installEventFilter(new PasteGuard(edit));
}

}  // namespace shell
