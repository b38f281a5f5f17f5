// The controls of a window a screen reader can land on but cannot name.
#pragma once

#include <QAccessible>
#include <QWidget>
#include <string>
#include <vector>

// Class and object name of every focusable, enabled control below top without an accessible name.
inline std::vector<std::string> Unnamed(QWidget* top) {
  std::vector<std::string> out;
  for (QWidget* w : top->findChildren<QWidget*>()) {
    if (!w->focusPolicy() || !w->isEnabledTo(top)) continue;
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    if (a && a->text(QAccessible::Name).trimmed().isEmpty())
      out.push_back(w->metaObject()->className() + std::string(" ") + w->objectName().toStdString());
  }
  return out;
}
