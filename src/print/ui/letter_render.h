// Letters on paper and as an OpenDocument text: one letter a card, each on pages of its own,
// laid out after DIN 5008 form B (print/core/sheets.h) so the address shows in the window of a
// window envelope.
#pragma once

#include <QString>
#include <functional>
#include <string>

#include "print/core/letter.h"

class QPrinter;

namespace print::ui {

// The letters, one after the other: `count` of them, the i-th made by `letterAt`.
using LetterAt = std::function<Letter(int index)>;

// To a printer set up already (its output); its page becomes A4 without margins. A letter
// whose text runs past its first page goes on on the next. False with a German message when
// the printer cannot be started.
bool PrintLetters(QPrinter& printer, int count, const LetterAt& letterAt, std::string* message);

// One document for all of them, each letter from a new page on, written as ODF (the format of
// LibreOffice Writer). False with a German message when the file cannot be written.
bool WriteLettersOdt(const QString& fileName, int count, const LetterAt& letterAt, std::string* message);

}  // namespace print::ui
