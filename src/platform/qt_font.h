// The one mapping between the stored logical-font record and a QFont.
//
// A record's sizes are in the units of the device it was made for (screen pixels for the card
// list, printer dots or a format's device units for printing). `dpi` names that device's
// resolution; the QFont carries a point size, so on a device of that resolution it draws the
// record's character height in pixels, and on a painter whose coordinates are the record's
// units it draws the same height once `dpi` is the painter device's logical resolution.
#pragma once

#include <QFont>
#include <QString>

#include "platform/logfont.h"

namespace platform {

// The face the record's "System" (and an empty face) stands for: the desktop's own font.
constexpr const char* kSystemFace = "System";

// The character height (em) in device units: a negative height is one, a positive height is
// a cell height whose internal leading the face's own proportions take off; 0 for the default.
int CharacterHeight(const LogFont& font);

// Height, weight, italic, underline, strike-out, face, pitch and family are carried over.
// The width is a hint of the face's own average width and is not forced on the face (Qt's
// stretch would squeeze the letters), and escapement has no QFont counterpart.
QFont ToQFont(const LogFont& font, int dpi);

// A record for the font on a device of `dpi`: the character height as a negative height, the
// face's average character width at that height, weight and style, Windows-1252 face name
// (at most 31 bytes), ANSI character set, pitch and family from the font's fixed pitch and
// style hint.
LogFont FromQFont(const QFont& font, int dpi);

// The face's internal leading for a character height of `em` device units (cell − em).
int InternalLeading(const QString& family, int em);

}  // namespace platform
