// A card-file window for tests: records the messages it gets and answers the queries the
// main window asks.
#pragma once

#include <QCoreApplication>
#include <string>
#include <vector>

#include "shell/core/card_file_child.h"

class FakeCardFileWindow : public shell::CardFileWindow {
 public:
  intptr_t handleMessage(shell::Message& m) override {
    received.push_back(m);
    switch (m.id) {
      case shell::WM_GET_WINDOW_KIND:
        return shell::kCardFileWindowKind;
      case shell::WM_GET_LIST_TITLE:
        m.text = listTitle;
        return 0;
      case shell::WM_GET_DELETEDVIEW:
        return deletedView ? 1 : 0;
      default:
        return 0;
    }
  }
  int listSelectedCount() override { return selected; }
  int listCount() override { return count; }

  // The messages other than the frame's own queries.
  std::vector<shell::Message> commands() const {
    std::vector<shell::Message> out;
    for (const auto& m : received)
      if (m.id != shell::WM_GET_DELETEDVIEW && m.id != shell::WM_GET_LIST_TITLE && m.id != shell::WM_GET_WINDOW_KIND)
        out.push_back(m);
    return out;
  }

  std::vector<shell::Message> received;
  int selected = 0;
  int count = 0;
  bool deletedView = false;
  std::string listTitle = "Alle Datensätze";
};

inline void RunPostedMessages() { QCoreApplication::processEvents(); }
