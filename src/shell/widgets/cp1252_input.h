// Texts the card file stores are Windows-1252. Every edit of such a text refuses, as it is
// typed or pasted, the characters the file cannot hold: what fits goes in, the rest is left
// out with a beep and a short note beside the edit naming what was left out, instead of
// turning into "?" in the file.
#pragma once

#include <QString>
#include <QValidator>

class QLineEdit;
class QPlainTextEdit;

namespace shell {

// text without the characters Windows-1252 has no place for; those go to *leftOut.
QString StorablePart(const QString& text, QString* leftOut);

// Beeps and shows the note on what was left out beside the widget.
void TellLeftOut(QWidget* widget, const QString& what);
// Beeps and names how many characters of a paste found no room (and which could not be stored).
void TellCutOff(QWidget* widget, qsizetype characters, const QString& unstorable = {});

// The validator of a line edit holding a stored text.
class Cp1252Validator : public QValidator {
 public:
  explicit Cp1252Validator(QLineEdit* edit);
  State validate(QString& input, int& position) const override;

 private:
  QLineEdit* edit_;
};

// Gives a line edit the validator, and a paste too long for the room left goes in as far as it
// fits and says how much was left out.
void RefuseUnstorable(QLineEdit* edit);

}  // namespace shell
