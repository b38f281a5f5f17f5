// Settings and card texts are Windows-1252 bytes; the widgets show them as QString.
#pragma once

#include <QString>
#include <string>

#include "base/charset.h"

namespace phone::ui {

inline QString Text(const std::string& cp1252) { return QString::fromStdString(base::Cp1252ToUtf8(cp1252)); }
inline std::string Bytes(const QString& text) { return base::Utf8ToCp1252(text.toStdString()); }

}  // namespace phone::ui
