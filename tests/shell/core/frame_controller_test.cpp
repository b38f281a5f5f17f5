/*
 * Drives a FrameController through commands and messages and checks what reaches a recording view,
 * a fake card-file window and the frame's own status line and tool bar. The frame asks a provider
 * for the active window, so a test picks the target by assigning active_ before it acts; null
 * stands for no window. Menu commands reach the window at once, whereas quick-search input is
 * posted and arrives when RunPostedMessages is called. The last tests go through files in a
 * temporary directory.
 */
#include "shell/core/frame_controller.h"

#include <gtest/gtest.h>

#include "fake_card_file_window.h"
#include "shell/core/commands.h"
#include "temp_dir.h"

namespace {

using namespace shell;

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

// view_ is declared before frame_ because the frame receives its address while being constructed,
// and members are built in declaration order and destroyed in reverse. setUp runs in the
// constructor body, when active_ is already null.
class FrameControllerTest : public ::testing::Test {
 protected:
  FrameControllerTest() : frame_(&view_) {
    frame_.setActiveWindowProvider([this]() { return active_; });
    frame_.setUp();
  }
  RecordingView view_;
  FrameController frame_;
  FakeCardFileWindow window_;
  CardFileWindow* active_ = nullptr;
};

TEST_F(FrameControllerTest, CommandsBecomeMessagesToTheActiveWindow) {
  active_ = &window_;
  // Most numbers differ between command and message, but 108 and the 19xx commands go through
  // unchanged. 401 and 402 share message 1949 and are told apart by the parameters: 0, 0 against
  // 1, 1.
  struct Case {
    int command;
    uint16_t message;
    intptr_t wParam, lParam;
  } cases[] = {
      {106, 1961, 0, 0}, {107, 1959, 0, 0}, {108, 108, 0, 0},   {204, 1917, 0, 0}, {205, 1918, 0, 0},
      {206, 1919, 0, 0}, {207, 1952, 0, 0}, {208, 1953, 0, 0},  {209, 1938, 0, 0}, {301, 1912, 0, 0},
      {302, 1947, 0, 0}, {303, 1948, 0, 0}, {304, 1945, 0, 0},  {305, 1946, 0, 0}, {306, 1936, 0, 0},
      {307, 1956, 0, 0}, {401, 1949, 0, 0}, {402, 1949, 1, 1},  {403, 1932, 0, 0}, {404, 1951, 0, 0},
      {405, 1921, 0, 0}, {1905, 1905, 0, 0}, {1907, 1907, 0, 0}, {1954, 1954, 0, 0}, {1955, 1955, 0, 0},
      {1967, 1967, 0, 0},
  };
  for (const Case& c : cases) {
    window_.received.clear();
    frame_.command(c.command);
    auto got = window_.commands();
    ASSERT_EQ(got.size(), 1u) << c.command;
    EXPECT_EQ(got[0].id, c.message) << c.command;
    EXPECT_EQ(got[0].wParam, c.wParam) << c.command;
    EXPECT_EQ(got[0].lParam, c.lParam) << c.command;
  }
}

TEST_F(FrameControllerTest, NothingHappensWithoutAnActiveWindow) {
  for (int command : {106, 204, 301, 401, 402, 1903, 1905, 1907, 1954}) frame_.command(command);
  for (uint16_t message : {WM_LETTER_BUTTON, WM_INDEX_SEARCH, WM_FOCUS_LIST}) send(&frame_, message, 3, 0);
  // Letters and searches are posted, so without this run the check below would pass even if a
  // message had been queued.
  RunPostedMessages();
  EXPECT_TRUE(window_.received.empty());
  EXPECT_EQ(AskForObject<MessageTarget>(&frame_, WM_GET_ACTIVE_CARDFILE), nullptr);
}

TEST_F(FrameControllerTest, QuickSearchLettersAndBackspaceArePosted) {
  active_ = &window_;
  frame_.command(CM_CLEAR_SEARCH_CHAR);
  // Letter button 13 gives 'A' + 12 = 'M'. The clear command above uses the same message with
  // character 0 and lParam 1.
  send(&frame_, WM_LETTER_BUTTON, 13);
  Message search{WM_INDEX_SEARCH, 0, 0, "Mül"};
  send(&frame_, search);
  EXPECT_TRUE(window_.received.empty());  // nothing arrives before the event loop runs
  RunPostedMessages();
  auto got = window_.commands();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].id, WM_LETTER_SEARCH);
  EXPECT_EQ(got[0].wParam, 0);
  EXPECT_EQ(got[0].lParam, 1);
  EXPECT_EQ(got[1].id, WM_LETTER_SEARCH);
  EXPECT_EQ(got[1].wParam, 'M');
  EXPECT_EQ(got[2].id, WM_INDEX_SEARCH);
  EXPECT_EQ(got[2].text, "Mül");
}

TEST_F(FrameControllerTest, PostedMessagesToAClosedWindowAreDropped) {
  // Overrides handleMessage itself, so whatever arrives is counted. The counter lives in the test
  // because it is read after the window has been deleted.
  struct CountingWindow : FakeCardFileWindow {
    explicit CountingWindow(int* hits) : hits(hits) {}
    intptr_t handleMessage(Message&) override { return ++*hits; }
    int* hits;
  };
  int doomedHits = 0, livingHits = 0;
  auto* doomed = new CountingWindow(&doomedHits);
  CountingWindow living(&livingHits);
  active_ = doomed;
  send(&frame_, WM_LETTER_BUTTON, 1);
  // The target is fixed when a message is posted, not when it is delivered: the first belongs to
  // doomed, the second to living. Were it looked up on delivery, living would count 2.
  active_ = &living;
  send(&frame_, WM_LETTER_BUTTON, 2);
  delete doomed;
  RunPostedMessages();
  EXPECT_EQ(doomedHits, 0);
  EXPECT_EQ(livingHits, 1);
}

TEST_F(FrameControllerTest, FrameAnswersItsOwnMessages) {
  active_ = &window_;
  EXPECT_EQ(AskForObject<MessageTarget>(&frame_, WM_GET_ACTIVE_CARDFILE), &window_);

  Message text{WM_SET_SEARCH_TEXT, 0, 0, "Schmidt"};
  send(&frame_, text);
  EXPECT_EQ(view_.searchText, "Schmidt");

  // The selection is right-aligned in 6 characters with " /" appended, the total in 8: 3 becomes
  // five blanks and the digit, 120 five blanks and three digits.
  send(&frame_, WM_SHOW_COUNTS, 3, 120);
  EXPECT_EQ(frame_.status().selectedText(), "     3 /");
  EXPECT_EQ(frame_.status().countText(), "     120");

  Message show{WM_SHOW_LIST_TITLE, 0, 0, {}};
  show.object = static_cast<MessageTarget*>(&window_);
  send(&frame_, show);
  EXPECT_EQ(frame_.status().listTitle, "Alle Datensätze");

  send(&frame_, WM_SHOW_HINT, 0, 10);
  EXPECT_EQ(frame_.status().hint, "Suche definieren und starten");
  send(&frame_, WM_SHOW_HINT, 0, -1);
  EXPECT_EQ(frame_.status().hint, "");

  send(&frame_, WM_SHOW_TOOL, 11, 0x300);  // only the low byte counts
  EXPECT_EQ(frame_.toolBar().button(11).state, kToolEnabled);
  send(&frame_, WM_SHOW_TOOL, 11, kToolDisabled);
  EXPECT_EQ(frame_.toolBar().button(11).state, kToolDisabled);
  send(&frame_, WM_SHOW_TOOL, 20, 0);  // beyond the bar: ignored
}

// A wParam of 1 adds one card file and 0 takes one away. The count runs 1, 2, 1, 0, 0 here, and
// button 2 stays enabled until the last one is gone.
TEST_F(FrameControllerTest, ToolBarFollowsTheCardFileCount) {
  EXPECT_EQ(frame_.toolBar().button(2).state, kToolDisabled);
  send(&frame_, WM_CARDFILE_COUNT, 1);
  EXPECT_EQ(frame_.cardFileCount(), 1);
  EXPECT_EQ(frame_.toolBar().button(2).state, kToolEnabled);
  send(&frame_, WM_CARDFILE_COUNT, 1);
  send(&frame_, WM_CARDFILE_COUNT, 0);
  EXPECT_EQ(frame_.toolBar().button(2).state, kToolEnabled);
  send(&frame_, WM_CARDFILE_COUNT, 0);
  EXPECT_EQ(frame_.cardFileCount(), 0);
  EXPECT_EQ(frame_.toolBar().button(2).state, kToolDisabled);
  send(&frame_, WM_CARDFILE_COUNT, 0);  // never below zero
  EXPECT_EQ(frame_.cardFileCount(), 0);
}

TEST_F(FrameControllerTest, ToolBarClickSendsTheCommand) {
  active_ = &window_;
  // Without a card file button 2 is disabled and the press would have no effect.
  send(&frame_, WM_CARDFILE_COUNT, 1);
  frame_.toolPress(2);
  frame_.toolRelease(2);
  auto got = window_.commands();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].id, WM_NEW_RECORD);
  frame_.toolHover(4);
  EXPECT_EQ(frame_.status().hint, "Dokumente ansehen");
}

// The accelerator checks the window's current state before it sends anything. The recorded
// commands are not cleared between steps, so the sizes add up: 0, 1, still 1 in the deleted view,
// then 2 for the new record, which that view does not block.
TEST_F(FrameControllerTest, AcceleratorsRunOnlyWhenTheirItemIsEnabled) {
  active_ = &window_;
  frame_.accelerator(CM_DELETE);  // nothing selected
  EXPECT_TRUE(window_.commands().empty());
  window_.selected = 1;
  window_.count = 1;
  frame_.accelerator(CM_DELETE);
  ASSERT_EQ(window_.commands().size(), 1u);
  window_.deletedView = true;
  frame_.accelerator(CM_DELETE);
  EXPECT_EQ(window_.commands().size(), 1u);
  frame_.accelerator(CM_NEW_RECORD);
  EXPECT_EQ(window_.commands().size(), 2u);
}

// No window is active here: these commands go to the view or to a registered handler.
TEST_F(FrameControllerTest, OwnCommandsAndHandlers) {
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
  // WM_COMMAND carries the command in wParam and ends in the same handler, hence 2.
  send(&frame_, WM_COMMAND, CM_OPEN);
  EXPECT_EQ(opened, 2);
  frame_.command(CM_MODEM_SETUP);  // no handler: nothing
}

TEST_F(FrameControllerTest, ListStateAsksTheActiveWindow) {
  // The clipboard flag is kept by the frame and so is reported without a window; the other fields
  // come from the active window.
  frame_.setClipboardFilled(true);
  ListState none = frame_.listState();
  EXPECT_FALSE(none.active);
  EXPECT_TRUE(none.clipboardFilled);
  active_ = &window_;
  window_.selected = 2;
  window_.count = 9;
  window_.deletedView = true;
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
  // NIX as a value counts as no program, so button 17, whose hint names the Eilbrief program,
  // stays disabled. The import path is the VIGILAR directory with /IMPORT.TXT appended.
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
  frame_.modem().Port = "COM4";
  std::vector<WindowRecord> windows{{"/a/B.dbf", false, true, 0, 0, 300, 200, "", 0}};
  ASSERT_EQ(frame_.writeLayout(dir_.file("KV.CFG"), windows), 0);
  // A second controller does the reading, so the values must come from the file. Reading a layout
  // works without a view.
  FrameController other(nullptr);
  EXPECT_EQ(other.readLayout(dir_.file("KV.CFG")), windows);
  EXPECT_EQ(other.modem().Port, "COM4");

  // Read as a little-endian type number, "ga" is 24935 instead of 103, so the defaults stay and no
  // window is listed.
  WriteFileBytes(dir_.file("KV.CFG"), "garbage");
  FrameController third(nullptr);
  EXPECT_TRUE(third.readLayout(dir_.file("KV.CFG")).empty());
  EXPECT_EQ(third.modem(), ModemSettings{});
}

}  // namespace
