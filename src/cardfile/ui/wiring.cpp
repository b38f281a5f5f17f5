/*
 * Builds and wires the card-file side of the main window: one Opening object holds the host, the
 * opener and the record clipboard that the command handlers share. New and Open run through the
 * opener, which calls back into openWindow for the window itself, while the layout path makes its
 * windows without adding them to the frame. Copy, cut, paste and the save commands look up the
 * active card-file window at each call and do nothing when there is none. Keyword searches from
 * other programs go to an open search dialog first, otherwise to the window asked.
 */
#include "cardfile/ui/wiring.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <memory>

#include "cardfile/core/record_clipboard.h"
#include "cardfile/core/reminder.h"
#include "cardfile/ui/card_file_window.h"
#include "cardfile/ui/settings_dialogs.h"
#include "platform/busy.h"
#include "shell/core/dde_service.h"
#include "shell/core/commands.h"
#include "shell/widgets/main_window.h"

namespace cardfile::ui {
namespace {

// The program-wide side of opening: the checks and dialogs before a window is made.
struct Opening {
  // The opener's callback captures this, so an Opening must stay at one address. Members
  // initialise in declaration order, so host has to stay declared before opener, which takes it.
  explicit Opening(shell::MainWindow& m)
      : main(m),
        host(&m.frame(), m.startDirectory()),
        opener(host, [&m] { return m.frame().cardFileCount(); },
               [this](const std::string& path, bool isNew) { return openWindow(path, isNew) != nullptr; }) {}

  // A card-file window of this frame: its reminders go to the reminder program the frame found.
  CardFileWidget* makeWindow() {
    auto* w = new CardFileWidget(&main.frame(), main.startDirectory());
    shell::FrameController* frame = &main.frame();
    // The import path is asked for at each hand-over, not when the window is made, so a later
    // change of it is picked up.
    w->controller().handOverReminder = [frame](const CardRecord& record) {
      HandOverReminder(frame->siblingImportPath(), record);
    };
    return w;
  }

  CardFileWidget* openWindow(const std::string& path, bool isNew) {
    auto* w = makeWindow();
    // Until addDocumentWindow the widget has no parent, so a failed open must delete it here.
    if (!w->open(path, isNew)) {
      delete w;
      return nullptr;
    }
    main.addDocumentWindow(w);
    w->controller().SetWindowWidth(w->listView()->viewport()->width());
    w->controller().FitLastColumn();
    w->activated();
    return w;
  }

  shell::MainWindow& main;
  ShellHost host;
  CardFileOpener opener;
  // The record clipboard of the program, made anew at start in the start directory.
  RecordClipboard clipboard;
};

}  // namespace

CardFileWidget* ActiveCardFileWidget(shell::MainWindow& main) {
  QMdiSubWindow* sub = main.mdiArea()->activeSubWindow();
  // The cast gives nullptr for a sub-window that holds another kind of widget.
  return sub ? dynamic_cast<CardFileWidget*>(sub->widget()) : nullptr;
}

void WireKeywordSearch(shell::DdeService& service) {
  auto intoOpenDialog = [](const std::string& keyword) {
    SearchDialog* open = SearchDialog::openNow();
    if (open) open->takeKeyword(QString::fromStdString(keyword));
    return open != nullptr;
  };
  service.setOpenKeywordDialog(intoOpenDialog);
  service.setKeywordSearch([intoOpenDialog](shell::CardFileWindow& target, const std::string& keyword) {
    QPointer<CardFileWidget> window = dynamic_cast<CardFileWidget*>(&target);
    if (!window) return;
    // With window as context, Qt drops the queued call if the window is destroyed first.
    QMetaObject::invokeMethod(
        window,
        [window, keyword, intoOpenDialog] {
          if (intoOpenDialog(keyword)) return;
          // The idle call has no such context, hence the QPointer test inside it. The dialog is
          // tried again there because one may have opened during the wait.
          platform::RunWhenIdle([window, keyword, intoOpenDialog] {
            if (window && !intoOpenDialog(keyword)) window->searchWithKeyword(QString::fromStdString(keyword));
          });
        },
        Qt::QueuedConnection);
  });
}

void WireCardFileWindows(shell::MainWindow& main) {
  // The handlers capture this pointer, so it lives on the heap until main is destroyed.
  auto* opening = new Opening(main);
  QObject::connect(&main, &QObject::destroyed, [opening] { delete opening; });
  shell::FrameController& frame = main.frame();
  opening->clipboard.create();
  // Copy, cut and paste through the record clipboard; once filled, paste stays on.
  for (bool cut : {false, true}) {
    frame.setCommandHandler(cut ? shell::CM_CUT : shell::CM_COPY, [&main, opening, cut] {
      CardFileWidget* w = ActiveCardFileWidget(main);
      // An empty selection leaves the clipboard and the paste button as they were.
      if (!w || w->controller().List().SelectedCount() == 0) return;
      main.frame().setClipboardFilled(true);
      main.frame().enableTool(shell::kPasteButton, true);
      CopySelection(w->controller(), opening->clipboard, cut);
      w->model()->columnsChanged();
    });
  }
  frame.setCommandHandler(shell::CM_PASTE, [&main, opening] {
    if (CardFileWidget* w = ActiveCardFileWidget(main)) {
      PasteIntoWindow(w->controller(), opening->clipboard);
      w->model()->columnsChanged();
    }
  });
  frame.setCommandHandler(shell::CM_NEW, [opening] { opening->opener.New(); });
  frame.setCommandHandler(shell::CM_OPEN, [opening] { opening->opener.Open(); });
  frame.setCommandHandler(shell::CM_SAVE, [&main, opening] {
    if (CardFileWidget* w = ActiveCardFileWidget(main))
      CardFileOpener::Save(opening->host, w->controller().Session());
  });
  frame.setCommandHandler(shell::CM_SAVE_AS, [&main, opening] {
    if (CardFileWidget* w = ActiveCardFileWidget(main))
      CardFileOpener::SaveAs(opening->host, w->controller().Session());
  });
  // The layout file's card files come back only when they still pass the checks. The window
  // is placed by the main window.
  main.setCardFileOpener([opening](const std::string& path) -> QWidget* {
    // Checked first, so a refused path never costs a widget.
    if (!opening->opener.MayOpen(path)) return nullptr;
    auto* w = opening->makeWindow();
    if (!w->open(path, false)) {
      delete w;
      return nullptr;
    }
    return w;
  });
  QObject::connect(main.mdiArea(), &QMdiArea::subWindowActivated, &main, [](QMdiSubWindow* sub) {
    // Qt also sends nullptr here, when no sub-window is active any longer.
    if (auto* w = sub ? dynamic_cast<CardFileWidget*>(sub->widget()) : nullptr) w->activated();
  });
}

}  // namespace cardfile::ui
