// The installer's artwork, drawn in code: the cyclist (two frames), the "START" and "ZIEL"
// banners, the road and the disk of the disk-change dialog.
#pragma once

#include <QPixmap>

class QPainter;

namespace install {

constexpr int kCyclistWidth = 60;
constexpr int kCyclistHeight = 45;
constexpr int kBannerWidth = 100;
constexpr int kBannerHeight = 50;

void DrawCyclist(QPainter& p, int x, int y, int frame);
// The banner hangs between two poles reaching poleLength below its top.
void DrawBanner(QPainter& p, int x, int y, const QString& text, int poleLength = kBannerHeight + 6);
void DrawRoad(QPainter& p, int left, int top, int right, int bottom);
QPixmap DiskPicture();

}  // namespace install
