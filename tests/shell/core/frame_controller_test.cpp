/*
 * Drives a FrameController with a recording view and a fake card file window, and checks where
 * each input ends up. Commands, quick search and list queries go to the window that the provider
 * names at that moment, while exit, help, about and the tile command go to the view. Quick search
 * is queued, so its tests call RunDeferredCalls before they look at the result. Tool bar and
 * status changes are read back from the controller's own models, and the last tests take sibling
 * paths and the window layout through real files in a temporary directory.
 */
#include "shell/core/frame_controller.h"

#include <gtest/gtest.h>

#include "fake_card_file_window.h"
#include "shell/core/commands.h"
#include "temp_dir.h"

namespace {

using namespace shell;

// Keeps the last search text, counts the plain notifications and lists help contexts and window
// commands in order of arrival, so a test can check both how often and in which order the view was
// called.
class RecordingView : public FrameView {
 public:
  void setSearchText(const std::string& text) override { searchText = text; }
  void toolButtonChanged(int index) override { ++toolRedraws; }
  void statusChanged() override { ++statusRedraws; }
  void closeFrame() override { ++closeRequests; }
  void showHelp(int context) override { helpContexts.push_back(context); }
  void showAbout() override { ++abouts; }
  void printerSetup() override { ++printerSetups; }
  void windowCommand(int command) override { windowCommands.push_back(command); }

  std::string searchText;
  int toolRedraws = 0, statusRedraws = 0, closeRequests = 0, abouts = 0, printerSetups = 0;
  std::vector<int> helpContexts, windowCommands;
};

class FrameControllerTest : public ::testing::Test {
 protected:
  FrameControllerTest() : frame_(&view_) {
    // The lambda reads active_ at each call, so a test switches or removes the active window just
    // by assigning the pointer.
    frame_.setActiveWindowProvider([this]() { return active_; });
    frame_.setUp();
  }
  // The view is declared before the frame that holds its address: it is constructed first and
  // destroyed last.
  RecordingView view_;
  FrameController frame_;
  FakeCardFileWindow window_;
  CardFileWindow* active_ = nullptr;
};

TEST_F(FrameControllerTest, CommandsBecomeCallsOnTheActiveWindow) {
  active_ = &window_;
  struct Case {
    int command;
    const char* call;
  } cases[] = {
      {107, "packMemos"},       {204, "deleteSelected"},       {205, "selectAll"},
      {206, "selectNone"},      {207, "markSelected"},         {208, "unmarkSelected"},
      {209, "undeleteSelected"}, {301, "chooseFont"},          {302, "editGroupNames"},
      {303, "editFieldLabels"}, {304, "chooseIndexes"},        {305, "chooseColumnCount"},
      {307, "chooseSecondRank"}, {401, "search"},              {402, "continueSearch"},
      {403, "showAll"},         {404, "singleView"},           {405, "showDeleted"},
      {1905, "newRecord"},      {1954, "runSibling TAGWERKS"}, {1955, "runSibling Eilbrief"},
      {1967, "runSibling Etikettwerk"},
  };
  for (const Case& c : cases) {
    // Emptied for each case, so the comparison also fails when one command causes a second call.
    window_.received.clear();
    frame_.command(c.command);
    EXPECT_EQ(window_.received, std::vector<std::string>{c.call}) << c.command;
  }
  // Import, print and the folders belong to their parts of the program: without their
  // handlers the window is not asked.
  window_.received.clear();
  for (int command : {106, 108, 306, 1907}) frame_.command(command);
  EXPECT_TRUE(window_.received.empty());
}

TEST_F(FrameControllerTest, NothingHappensWithoutAnActiveWindow) {
  // window_ exists but active_ stays null, so a call that reached it by another way would show up
  // in received.
  for (int command : {106, 204, 301, 401, 402, 1903, 1905, 1907, 1954}) frame_.command(command);
  frame_.letterSearch('C');
  frame_.indexSearch("C");
  frame_.focusList();
  RunDeferredCalls();
  EXPECT_TRUE(window_.received.empty());
  EXPECT_EQ(frame_.activeCardFile(), nullptr);
}

TEST_F(FrameControllerTest, QuickSearchLettersAndBackspaceAreDeferred) {
  active_ = &window_;
  frame_.command(CM_CLEAR_SEARCH_CHAR);
  frame_.letterSearch('M');
  frame_.letterSearch('@');  // not a letter of the bar: nothing
  // Three different kinds of deferred call are queued here; the final comparison shows that they
  // arrive in the order they were made.
  frame_.indexSearch("Mül");
  EXPECT_TRUE(window_.received.empty());  // nothing arrives before the event loop runs
  RunDeferredCalls();
  EXPECT_EQ(window_.received, (std::vector<std::string>{"removeSearchLetter", "letterSearch M", "indexSearch Mül"}));
}

TEST_F(FrameControllerTest, DeferredCallsToAClosedWindowAreDropped) {
  // Allocated by hand because it has to die while a call to it is still queued.
  auto* doomed = new FakeCardFileWindow;
  FakeCardFileWindow living;
  active_ = doomed;
  frame_.letterSearch('A');
  // A deferred call belongs to the window that was active when the letter was typed. 'A' was meant
  // for doomed and is dropped with it; it must not move on to the window active later, so living
  // sees only 'B'.
  active_ = &living;
  frame_.letterSearch('B');
  delete doomed;
  RunDeferredCalls();
  EXPECT_EQ(living.received, std::vector<std::string>{"letterSearch B"});
}

TEST_F(FrameControllerTest, FrameShowsWhatTheWindowsTellIt) {
  active_ = &window_;
  EXPECT_EQ(frame_.activeCardFile(), &window_);

  frame_.setSearchText("Schmidt");
  EXPECT_EQ(view_.searchText, "Schmidt");

  frame_.showCounts(3, 120);
  // The number is right-aligned in six places and followed by " /"; the total on the next line has
  // eight places.
  EXPECT_EQ(frame_.status().selectedText(), "     3 /");
  EXPECT_EQ(frame_.status().countText(), "     120");

  frame_.showListTitle(window_.listTitle());
  EXPECT_EQ(frame_.status().listTitle, "Alle Datensätze");

  frame_.toolHover(10);
  EXPECT_EQ(frame_.status().hint, "Suche definieren und starten");
  // Index -1 stands for no button under the mouse and clears the hint.
  frame_.toolHover(-1);
  EXPECT_EQ(frame_.status().hint, "");

  frame_.enableTool(11, true);
  EXPECT_EQ(frame_.toolBar().button(11).state, kToolEnabled);
  frame_.enableTool(11, false);
  EXPECT_EQ(frame_.toolBar().button(11).state, kToolDisabled);
  // Nothing is asserted for these two calls: the test only needs them to return for an index past
  // the last button and for a negative one.
  frame_.enableTool(20, true);  // beyond the bar: ignored
  frame_.enableTool(-1, true);
}

TEST_F(FrameControllerTest, ToolBarFollowsTheCardFileCount) {
  // A bare ToolBarModel starts with this button enabled; setUp has run in the fixture and, with no
  // card file open, it is disabled.
  EXPECT_EQ(frame_.toolBar().button(2).state, kToolDisabled);
  frame_.cardFileOpened();
  EXPECT_EQ(frame_.cardFileCount(), 1);
  EXPECT_EQ(frame_.toolBar().button(2).state, kToolEnabled);
  frame_.cardFileOpened();
  // The count goes from 2 to 1 and the button stays enabled. Only reaching zero disables it.
  frame_.cardFileClosed();
  EXPECT_EQ(frame_.toolBar().button(2).state, kToolEnabled);
  frame_.cardFileClosed();
  EXPECT_EQ(frame_.cardFileCount(), 0);
  EXPECT_EQ(frame_.toolBar().button(2).state, kToolDisabled);
  frame_.cardFileClosed();  // never below zero
  EXPECT_EQ(frame_.cardFileCount(), 0);
  // Starting again from 0, twelve openings stop at kMaxCardFiles, so the count has an upper limit
  // as well as a lower one.
  for (int i = 0; i < 12; ++i) frame_.cardFileOpened();
  EXPECT_EQ(frame_.cardFileCount(), kMaxCardFiles);
}

TEST_F(FrameControllerTest, ToolBarClickSendsTheCommand) {
  active_ = &window_;
  // Needed before the click: with a count of zero button 2 is disabled, the press is refused and
  // no command is sent.
  frame_.cardFileOpened();
  frame_.toolPress(2);
  frame_.toolRelease(2);
  EXPECT_EQ(window_.received, std::vector<std::string>{"newRecord"});
  frame_.toolHover(4);
  EXPECT_EQ(frame_.status().hint, "Dokumente ansehen");
}

TEST_F(FrameControllerTest, AcceleratorsRunOnlyWhenTheirItemIsEnabled) {
  active_ = &window_;
  // Unlike command(), accelerator() first checks the enabling that the menu would show for the
  // present list state.
  frame_.accelerator(CM_DELETE);  // nothing selected
  EXPECT_TRUE(window_.received.empty());
  window_.selected = 1;
  window_.count = 1;
  frame_.accelerator(CM_DELETE);
  ASSERT_EQ(window_.received, std::vector<std::string>{"deleteSelected"});
  // In the view of deleted records Delete is grayed although a record is still selected, so the
  // number of calls stays at 1.
  window_.deleted = true;
  frame_.accelerator(CM_DELETE);
  EXPECT_EQ(window_.received.size(), 1u);
  // A new record does not depend on selection or view, so it still gets through while deleted is
  // set.
  frame_.accelerator(CM_NEW_RECORD);
  EXPECT_EQ(window_.received, (std::vector<std::string>{"deleteSelected", "newRecord"}));
}

TEST_F(FrameControllerTest, OwnCommandsAndHandlers) {
  // active_ is null throughout this test: these commands need no card file window.
  frame_.command(CM_EXIT);
  frame_.command(CM_HELP_INDEX);
  frame_.command(CM_HELP_FUNCTIONS);
  frame_.command(CM_HELP_COMMANDS);
  frame_.command(CM_HELP_KEYS);
  frame_.command(CM_ABOUT);
  frame_.command(CM_TILE);
  EXPECT_EQ(view_.closeRequests, 1);
  EXPECT_EQ(view_.helpContexts, (std::vector<int>{100, 121, 127, 101}));
  EXPECT_EQ(view_.abouts, 1);
  EXPECT_EQ(view_.windowCommands, (std::vector<int>{CM_TILE}));

  int opened = 0;
  frame_.setCommandHandler(CM_OPEN, [&] { ++opened; });
  frame_.command(CM_OPEN);
  // Menu and shortcut both end in the same handler, hence two openings. The handler refers to a
  // local variable, so it must not be run after this test body.
  frame_.accelerator(CM_OPEN);
  EXPECT_EQ(opened, 2);
  frame_.command(CM_MODEM_SETUP);  // no handler: nothing
}

TEST_F(FrameControllerTest, ListStateAsksTheActiveWindow) {
  // The clipboard flag is kept by the frame itself and is reported even when no window is active;
  // the other values come from the window.
  frame_.setClipboardFilled(true);
  ListState none = frame_.listState();
  EXPECT_FALSE(none.active);
  EXPECT_TRUE(none.clipboardFilled);
  active_ = &window_;
  window_.selected = 2;
  window_.count = 9;
  window_.deleted = true;
  ListState s = frame_.listState();
  EXPECT_TRUE(s.active);
  EXPECT_EQ(s.selected, 2);
  EXPECT_EQ(s.count, 9);
  EXPECT_TRUE(s.deletedView);
}

class FrameFilesTest : public FrameControllerTest {
 protected:
  TempDir dir_;
};

TEST_F(FrameFilesTest, SiblingButtonsFollowTheSharedSettings) {
  // Covers three situations: TAGWERKS has a path, Eilbrief has the value NIX, which counts as not
  // installed, and the key for button 15 is absent. Only button 16 becomes enabled. The import
  // path is the VIGILAR directory with IMPORT.TXT added.
  WriteFileBytes(dir_.file("SUNMEADW.INI"),
                 "[Programme]\r\nTAGWERKS=/opt/tw\r\nEilbrief=NIX\r\nVIGILAR=/opt/vigilar\r\n");
  frame_.readSiblings(dir_.file("SUNMEADW.INI"));
  EXPECT_EQ(frame_.toolBar().button(15).state, kToolDisabled);
  EXPECT_EQ(frame_.toolBar().button(16).state, kToolEnabled);
  EXPECT_EQ(frame_.toolBar().button(17).state, kToolDisabled);
  EXPECT_EQ(frame_.siblingImportPath(), "/opt/vigilar/IMPORT.TXT");
}

TEST_F(FrameFilesTest, MissingSharedSettingsLeaveTheButtonsDisabled) {
  frame_.readSiblings(dir_.file("SUNMEADW.INI"));
  for (int i : {15, 16, 17}) EXPECT_EQ(frame_.toolBar().button(i).state, kToolDisabled);
  EXPECT_EQ(frame_.siblingImportPath(), "");
}

TEST_F(FrameFilesTest, LayoutIsWrittenAndReadBack) {
  // Modem settings and window records travel in the same file, so one write and one read must
  // bring back both. A result of 0 from writeLayout means success.
  frame_.modem().Port = "COM4";
  std::vector<WindowRecord> windows{{"/a/B.dbf", false, true, 0, 0, 300, 200, "", 0}};
  ASSERT_EQ(frame_.writeLayout(dir_.file("KV.CFG"), windows), 0);
  // Reading a layout needs neither a view nor a call to setUp.
  FrameController other(nullptr);
  EXPECT_EQ(other.readLayout(dir_.file("KV.CFG")), windows);
  EXPECT_EQ(other.modem().Port, "COM4");

  // Unreadable content gives no windows and leaves the modem settings at their defaults, and it
  // does not throw.
  WriteFileBytes(dir_.file("KV.CFG"), "garbage");
  FrameController third(nullptr);
  EXPECT_TRUE(third.readLayout(dir_.file("KV.CFG")).empty());
  EXPECT_EQ(third.modem(), ModemSettings{});
}

}  // namespace
