// The main window (window class "Korvenmdiwindow", title "KORVEN"): menu, quick-search field,
// tool bar, letter bar, the MDI client with the card-file windows and the status line. The
// logic lives in FrameController; this class builds the widgets and reports to it.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "shell/core/frame_controller.h"

class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPrinter;
class QPrintDialog;

namespace shell {

class HelpWindow;
class LetterBar;
class StatusLineWidget;
class ToolBarWidget;

// Printer set-up is Qt's print dialog; its accept button is named for setting up, not printing.
void NamePrinterSetupButton(QPrintDialog& dialog);

class MainWindow : public QMainWindow, public FrameView {
  Q_OBJECT
 public:
  explicit MainWindow(const std::string& startDirectory, QWidget* parent = nullptr);
  ~MainWindow() override;

  FrameController& frame() { return frame_; }
  QMdiArea* mdiArea() const { return mdi_; }
  QLineEdit* searchField() const { return search_; }
  ToolBarWidget* toolBarWidget() const { return toolBar_; }
  LetterBar* letterBar() const { return letters_; }
  StatusLineWidget* statusLine() const { return status_; }
  HelpWindow* helpWindow() const;
  QAction* action(int command) const;
  QMenu* popup(int position) const;
  const std::string& startDirectory() const { return startDirectory_; }
  // The program's printer, with the set-up chosen under Datei › Setup.
  QPrinter& printer();
  std::string layoutPath() const;

  // Opens a card file for a window record of the layout file: the card-file window, or
  // nullptr when the file does not pass the card-file checks (they show their own messages).
  using CardFileOpener = std::function<QWidget*(const std::string& path)>;
  void setCardFileOpener(CardFileOpener opener) { opener_ = std::move(opener); }
  // Adds a document window to the MDI client and shows it.
  QMdiSubWindow* addDocumentWindow(QWidget* window);

  // After the window exists: disable what needs a card file, read the layout file and reopen
  // its card files, read the sibling entries.
  void setUp();
  // The records of the layout file for the document windows open now, top-most first.
  std::vector<WindowRecord> layoutRecords() const;
  // Applies the menu state to the popup at position (as when it opens).
  void updatePopup(int position);

  // A second start asked for this window: restore it when minimised, bring it to the top.
  void bringForward();
  // The file-error prompt's Cancel: end at once, without the closing questions.
  void endAtOnce();
  bool endedAtOnce() const { return endedAtOnce_; }

  // FrameView
  void setSearchText(const std::string& text) override;
  void toolButtonChanged(int index) override;
  void statusChanged() override;
  void closeFrame() override;
  void showHelp(int context) override;
  void showAbout() override;
  void printerSetup() override;
  void windowCommand(int command) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildMenu();
  void buildAccelerators();
  void arrangeIcons();
  void cascade();
  int cascadeStep(QWidget* sub) const;
  void fillWindowMenu();
  CardFileWindow* activeCardFile() const;
  void showFreeMemory(bool pressed);

  std::string startDirectory_;
  FrameController frame_;
  CardFileOpener opener_;
  QWidget* client_ = nullptr;
  QLineEdit* search_ = nullptr;
  ToolBarWidget* toolBar_ = nullptr;
  LetterBar* letters_ = nullptr;
  QMdiArea* mdi_ = nullptr;
  StatusLineWidget* status_ = nullptr;
  QPointer<HelpWindow> help_;
  std::unique_ptr<QPrinter> printer_;
  std::map<int, QAction*> actions_;
  std::vector<QMenu*> popups_;
  QMenu* windowMenu_ = nullptr;
  int memoryWindow_ = 0;
  bool endedAtOnce_ = false;
};

}  // namespace shell
