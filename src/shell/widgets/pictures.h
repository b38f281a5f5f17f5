// The program's pictures, drawn from the SVG files in the resources at the size asked for.
#pragma once

#include <QPixmap>
#include <QString>

namespace shell {

// Registers the program's resources (pictures, help) once.
void EnsureResources();
// A picture by resource path (":/pictures/info.svg"), at size × the screen's pixel ratio.
QPixmap Picture(const QString& path, QSize size);
// The numbered pictures of the prompts: 7000, 7004, 7005.
QPixmap NumberedPicture(int id, QSize size);
// The program icon "KORVEN".
QIcon ProgramIcon();

}  // namespace shell
