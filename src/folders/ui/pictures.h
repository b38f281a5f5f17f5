// The folders' own pictures, drawn with the painter at any scale (so they stay sharp on a
// high-density screen): the standing binder of a spine, the shelf, the open ring binder with
// its rings and edge strips, the tabs and arrows at its edges, and the command buttons' icons.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QRect>
#include <QString>

namespace folders::ui {

// The cover colour of folder 1..4.
QColor FolderColour(int folder);

// A standing binder seen from its spine, 56 × 116: a front face 40 wide with a label field and
// a finger hole, its side 16 wide to the right. frontOnly: the side lies under the next spine.
void DrawSpine(QPainter& p, int folder, const QString& caption, bool pressed, bool focused, bool frontOnly);
// The shelf "REGAL" the spines stand on, filling rect.
void DrawShelf(QPainter& p, const QRect& rect);
// The open ring binder, size w × h: cover, two pages, rings, and the coloured edge strips
// (left red on the memo page, blue on the info page; right blue on the memo page, green on
// the info page).
void DrawOpenBinder(QPainter& p, int w, int h, bool infoPage);

enum class TabPicture { kMemoOben, kMemoUnten, kInfoLinks, kInfoRechts, kHoch, kRunter };
// A tab or arrow at the binder's edge, 20 × 65.
void DrawTab(QPainter& p, TabPicture tab, bool down, bool focused);

// The command buttons' pictures: 302 Bearbeiten … 305 Löschen, 1 OK.
QIcon ButtonIcon(int id);

}  // namespace folders::ui
