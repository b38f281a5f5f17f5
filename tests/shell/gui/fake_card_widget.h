// A card-file window for the main window's tests: a plain widget that records its messages.
#pragma once

#include <QWidget>
#include <vector>

#include "shell/core/card_file_child.h"

// Tests set selected, count and deletedView before a command, because the shell asks for them
// while handling it, and read the received messages afterwards.
class FakeCardWidget : public QWidget, public shell::CardFileWindow {
 public:
  explicit FakeCardWidget(const std::string& path) {
    setWindowTitle(QString::fromStdString(path));
    resize(300, 200);
  }
  intptr_t handleMessage(shell::Message& m) override {
    // The message is stored before it is answered, so the kept copy lacks the title set below.
    received.push_back(m);
    if (m.id == shell::WM_GET_WINDOW_KIND) return shell::kCardFileWindowKind;
    if (m.id == shell::WM_GET_DELETEDVIEW) return deletedView;
    if (m.id == shell::WM_GET_LIST_TITLE) m.text = "Indexsuche";
    return 0;
  }
  int listSelectedCount() override { return selected; }
  int listCount() override { return count; }

  std::vector<uint16_t> ids(uint16_t only) const {
    std::vector<uint16_t> out;
    for (const auto& m : received)
      if (m.id == only) out.push_back(m.id);
    return out;
  }
  // Searches from the newest message back, null if there is none. The pointer can dangle once
  // another message arrives, since the vector may move.
  const shell::Message* last(uint16_t id) const {
    for (auto it = received.rbegin(); it != received.rend(); ++it)
      if (it->id == id) return &*it;
    return nullptr;
  }

  std::vector<shell::Message> received;
  int selected = 0, count = 0;
  bool deletedView = false;
};
