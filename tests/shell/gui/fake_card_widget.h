// A card-file window for the main window's tests: a plain widget that records its calls.
#pragma once

#include <QWidget>

#include "fake_card_file_window.h"

class FakeCardWidget : public QWidget, public FakeCardFileWindow {
 public:
  explicit FakeCardWidget(const std::string& path) {
    setWindowTitle(QString::fromStdString(path));
    resize(300, 200);
    title = "Indexsuche";
  }
};
