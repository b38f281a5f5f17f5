#include "shell/widgets/cp1252_input.h"

#include <QApplication>
#include <QLineEdit>
#include <QToolTip>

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

void RefuseUnstorable(QLineEdit* edit) { edit->setValidator(new Cp1252Validator(edit)); }

}  // namespace shell
