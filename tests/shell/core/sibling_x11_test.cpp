// The sibling programs on a real X server (Xvfb started for the test): a running planner is
// found by its window title and asked to come forward, and nothing is started.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/prompt_service.h"
#include "shell/core/sibling_programs.h"
#include "temp_dir.h"

namespace {

using namespace shell;
using namespace platform;

// An X server of the test's own: Xvfb on the first free display, which it names through a pipe.
class PrivateXServer {
 public:
  PrivateXServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "640x480x24",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char ch;
    while (poll(&p, 1, 10000) > 0 && read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~PrivateXServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// One client connection with the few requests the tests need.
class XClient {
 public:
  explicit XClient(const std::string& display) {
    c_ = xcb_connect(display.c_str(), nullptr);
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
  }
  ~XClient() { xcb_disconnect(c_); }
  bool ok() const { return !xcb_connection_has_error(c_); }
  xcb_window_t root() const { return root_; }

  xcb_atom_t atom(const char* name) {
    auto* r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
    std::free(r);
    return a;
  }
  // A mapped top-level window; its title as WM_NAME (Latin-1) and/or _NET_WM_NAME (UTF-8).
  xcb_window_t window(const char* wmName, const char* netWmName) {
    xcb_window_t w = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, root_, 10, 10, 200, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    if (wmName)
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                          static_cast<uint32_t>(std::strlen(wmName)), wmName);
    if (netWmName)
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                          static_cast<uint32_t>(std::strlen(netWmName)), netWmName);
    xcb_map_window(c_, w);
    sync();
    return w;
  }
  void listen(uint32_t mask) {
    xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
    sync();
  }
  void setClientList(const std::vector<xcb_window_t>& windows) {
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 32,
                        static_cast<uint32_t>(windows.size()), windows.data());
    sync();
  }
  xcb_window_t focus() {
    auto* r = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
    xcb_window_t w = r ? r->focus : XCB_WINDOW_NONE;
    std::free(r);
    return w;
  }
  // The next client message of the given type that reaches this client within two seconds.
  std::optional<xcb_client_message_event_t> clientMessage(xcb_atom_t type) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < end) {
      while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
        std::optional<xcb_client_message_event_t> found;
        if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
          auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
          if (m->type == type) found = *m;
        }
        std::free(e);
        if (found) return found;
      }
      pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
      poll(&p, 1, 50);
    }
    return std::nullopt;
  }
  // A round trip: every request sent before has been carried out by the server.
  void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

 private:
  xcb_connection_t* c_;
  xcb_window_t root_;
};

class SiblingOnX11Test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new PrivateXServer; }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (!server().display().empty()) {
      const char* old = std::getenv("DISPLAY");
      if (old) oldDisplay_ = old;
      setenv("DISPLAY", server().display().c_str(), 1);
    }
    SetPromptService(&prompts_);
    // The planner's directory with a program standing in for it: it leaves a file when started.
    const std::string script = dir_.file("TAGWERKS");
    WriteFileBytes(script, "#!/bin/sh\ntouch started.txt\n");
    chmod(script.c_str(), 0755);
    ini_ = dir_.file("SUNMEADW.INI");
    WriteFileBytes(ini_, "[Programme]\r\nTAGWERKS=" + dir_.path() + "\r\n");
  }
  void TearDown() override {
    SetPromptService(nullptr);
    if (oldDisplay_) setenv("DISPLAY", oldDisplay_->c_str(), 1);
    else unsetenv("DISPLAY");
  }
  SiblingRun runPlanner() { return RunSibling(Sibling::kTagwerks, ini_, SessionDesktop()); }
  bool plannerStarted(int waitMs) {
    for (int i = 0; i < waitMs / 50 && !std::filesystem::exists(dir_.file("started.txt")); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return std::filesystem::exists(dir_.file("started.txt"));
  }

  static const PrivateXServer& server() { return *server_; }
  static PrivateXServer* server_;
  TempDir dir_;
  ScriptedPromptService prompts_;
  std::string ini_;
  std::optional<std::string> oldDisplay_;
};

PrivateXServer* SiblingOnX11Test::server_ = nullptr;

#define NEED_X_SERVER() \
  if (server().display().empty()) GTEST_SKIP() << "Xvfb could not be started"

// Without a window manager nobody acts on the active-window request, so the request is sent and
// the window is also raised and given the keyboard by us.
TEST_F(SiblingOnX11Test, WithoutAWindowManagerThePlannerIsAskedForwardAndGetsTheKeyboard) {
  NEED_X_SERVER();
  XClient planner(server().display()), watcher(server().display());
  ASSERT_TRUE(planner.ok() && watcher.ok());
  planner.window("Tagwerks", nullptr);       // another letter case is another title
  planner.window("TAGWERKS 2", nullptr);
  xcb_window_t target = planner.window("TAGWERKS", nullptr);
  watcher.listen(XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);

  EXPECT_EQ(runPlanner(), SiblingRun::kActivated);
  auto request = watcher.clientMessage(watcher.atom("_NET_ACTIVE_WINDOW"));
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->window, target);
  EXPECT_EQ(request->format, 32);
  EXPECT_EQ(request->data.data32[0], 1u);  // from an application
  EXPECT_EQ(watcher.focus(), target);
  EXPECT_FALSE(plannerStarted(500));
  EXPECT_TRUE(prompts_.asked().empty());
}

// With a window manager the request goes to it, for the window in its client list whose
// _NET_WM_NAME matches; the manager decides, so focus and stacking are left to it.
TEST_F(SiblingOnX11Test, AWindowManagerReceivesTheRequestForTheListedWindow) {
  NEED_X_SERVER();
  XClient planner(server().display()), manager(server().display());
  ASSERT_TRUE(planner.ok() && manager.ok());
  xcb_window_t other = planner.window("TAGWERKS", "Kalender");  // the UTF-8 name counts first
  xcb_window_t target = planner.window(nullptr, "TAGWERKS");
  manager.listen(XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
  manager.setClientList({other, target});
  xcb_window_t focusBefore = manager.focus();

  EXPECT_EQ(runPlanner(), SiblingRun::kActivated);
  auto request = manager.clientMessage(manager.atom("_NET_ACTIVE_WINDOW"));
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->window, target);
  EXPECT_EQ(manager.focus(), focusBefore);
  EXPECT_FALSE(plannerStarted(500));
}

// No window of that title on the display: the program is started from its directory.
TEST_F(SiblingOnX11Test, WithoutItsWindowThePlannerIsStarted) {
  NEED_X_SERVER();
  XClient other(server().display());
  ASSERT_TRUE(other.ok());
  other.window("Etikettwerk", "Etikettwerk");
  EXPECT_EQ(runPlanner(), SiblingRun::kStarted);
  EXPECT_TRUE(plannerStarted(5000));
}

}  // namespace
