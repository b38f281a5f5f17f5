// The dialler's conversation against a fake port and a fake clock: each wait advances the
// clock and runs the dialog's poll, as the timer would.
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "phone/core/dialler.h"
#include "phone/core/telephone.h"
#include "platform/prompt_service.h"
#include "resources/strings.h"

namespace phone {
namespace {

// Answers inside write(): the modem function is called with the command, and its text waits in
// pending for the next read. Tests steer it through the public fields, also in mid-conversation,
// since the dialler works on this same object.
struct FakePort : SerialPort {
  bool opens = true;
  int failWriteNumber = 0;  // 1: the first write fails, …
  bool readFails = false;
  std::string device;
  std::vector<std::string> writes;
  std::string pending;  // bytes the modem has sent
  std::function<std::string(const std::string& command)> modem = [](const std::string&) { return "\r\nOK\r\n"; };
  bool isOpen = false;

  bool open(const std::string& d, int) override {
    device = d;
    return isOpen = opens;
  }
  bool setLine(int baud, int dataBits, int stopBits) override { return baud == 2400 && dataBits == 8 && stopBits == 2; }
  int write(std::string_view bytes) override {
    // A refused write is not logged, so the count stands still and each later write fails too
    // while the field keeps its value; 0 matches no write.
    if (static_cast<int>(writes.size()) + 1 == failWriteNumber) return -1;
    writes.emplace_back(bytes);
    pending += modem(std::string(bytes));
    return static_cast<int>(bytes.size());
  }
  int read(size_t max, std::string* bytes) override {
    if (readFails) return -1;
    *bytes = pending.substr(0, max);
    pending.erase(0, bytes->size());
    return static_cast<int>(bytes->size());
  }
  void close() override { isOpen = false; }
};

struct FakeHost : DiallerHost {
  uint32_t now = 0;
  std::vector<std::string> events;
  std::function<void()> tick;  // the dialog's timer
  void offHook() override { events.push_back("offhook"); }
  void status(const std::string& t) override { events.push_back("status:" + t); }
  void busy() override { events.push_back("busy"); }
  void lineLost() override { events.push_back("lost"); }
  // The one place where time passes. The tick may call Poll while the dialler is itself inside a
  // wait, so nested polls are exercised as well.
  void waitWithMessages(uint32_t ms) override {
    now += ms;
    if (tick) tick();
  }
  uint32_t tickCount() override { return now; }
};

// The scripted prompts, each question also logged among the host's events, so that a test sees
// where in the conversation a message came.
struct LoggedPrompts : platform::ScriptedPromptService {
  std::vector<std::string>* events = nullptr;
  int ask(std::string_view text, std::string_view b1, std::string_view b2, std::string_view b3) override {
    events->push_back("ask:" + std::string(text) + "|" + std::string(b1) + "|" + std::string(b2) + "|" + std::string(b3));
    return ScriptedPromptService::ask(text, b1, b2, b3);
  }
};

// The event of a numbered message with a single "Ok".
std::string Message(int number) { return "ask:" + std::string(resources::StringText(number)) + "|Ok||"; }

// Member order matters: dialler comes last, built after the settings, port and host it works on
// and destroyed before them. Tests change those three after construction and the dialler sees it.
// They also lean on the default settings: port COM1, dial command "AT DP " and init text "AT S0=0
// Q0 V1^M".
class DiallerTest : public ::testing::Test {
 protected:
  DiallerTest() : dialler(settings, port, host, [](const std::string& p) { return p == "COM1" ? "/dev/x" : ""; }) {
    host.tick = [this] { dialler.Poll(); };
    prompts.events = &host.events;
  }
  ModemSettings settings;
  FakePort port;
  FakeHost host;
  LoggedPrompts prompts;
  platform::PromptServiceScope promptScope{prompts};
  Dialler dialler;
};

TEST_F(DiallerTest, OpenSendsEscapeResetAndInitEachWaitingForAnAnswer) {
  settings.InitString = "AT S0=0 Q0 V1^M \xE4";  // ä in Windows-1252 goes out as 0x84
  ASSERT_TRUE(dialler.Open());
  EXPECT_EQ(port.device, "/dev/x");
  // The carriage return is added to each command, while ^M in the init text goes out as the two
  // characters it is written with.
  EXPECT_EQ(port.writes, (std::vector<std::string>{"+++\r", "AT Z\r", "AT S0=0 Q0 V1^M \x84\r"}));
  EXPECT_TRUE(dialler.PortOpen());
  EXPECT_FALSE(dialler.AnswerReceived());
  // The speed is stored low byte first: 96 in [1] and 9 in [2] give 96 + 9 * 256 = 2400.
  EXPECT_EQ(settings.PortState[1] | settings.PortState[2] << 8, 2400);
  EXPECT_EQ(settings.PortState[3], 8);
  EXPECT_EQ(settings.PortState[5], 2);
  EXPECT_TRUE(dialler.Open());  // already open: nothing more is sent
  EXPECT_EQ(port.writes.size(), 3u);
}

TEST_F(DiallerTest, DialTakesTheLineThenSendsTheDialString) {
  settings.LocalAreaCode = "030";
  dialler.Dial("(030) 12 34-5");
  ASSERT_EQ(port.writes.size(), 4u);
  EXPECT_EQ(port.writes[3], "AT DP 12345\r");
  EXPECT_EQ(std::count(host.events.begin(), host.events.end(), "offhook"), 1);
  EXPECT_TRUE(dialler.AwaitingAnswer());
}

TEST_F(DiallerTest, ADialStringShorterThanTwoCharactersOpensNothing) {
  // The limit counts the whole dial string, so the command is emptied: with "AT DP " in front the
  // single digit would make seven characters.
  settings.DialCommand = "";
  dialler.Dial(" - / ");
  dialler.Dial("7");
  EXPECT_TRUE(port.writes.empty());
  EXPECT_FALSE(dialler.PortOpen());
}

TEST_F(DiallerTest, APortThatCannotBeOpenedShows2029) {
  port.opens = false;
  dialler.Dial("1234");
  EXPECT_EQ(host.events, (std::vector<std::string>{Message(2029)}));
  // The fake port would open now, so this refusal comes from the empty device name.
  settings.Port = "COM7";  // no device for the name
  port.opens = true;
  dialler.TakeLine();
  EXPECT_EQ(host.events.back(), Message(2029));
  EXPECT_FALSE(dialler.PortOpen());
}

TEST_F(DiallerTest, AFirstWriteThatFailsShows2028AndClosesThePort) {
  port.failWriteNumber = 1;
  EXPECT_FALSE(dialler.Open());
  EXPECT_FALSE(dialler.PortOpen());
  EXPECT_FALSE(port.isOpen);
  EXPECT_EQ(host.events.back(), Message(2028));
}

TEST_F(DiallerTest, BusyAfterALineEndShowsBesetztAndComesAfterThePause) {
  port.modem = [](const std::string& c) { return c.rfind("AT DP 1", 0) == 0 ? "\r\n1\r\nBUSY\r\n" : "\r\nOK\r\n"; };
  dialler.Dial("1234");
  host.events.clear();
  uint32_t before = host.now;
  // The pause after the answer runs the tick, so Poll is entered again from within Poll; the exact
  // event list shows that the nested calls add nothing.
  dialler.Poll();
  EXPECT_EQ(host.events, (std::vector<std::string>{"status:Besetzt !", "busy"}));
  EXPECT_GE(host.now - before, 1000u);  // no polling for a second after an answer
  EXPECT_TRUE(dialler.Busy());
  EXPECT_FALSE(dialler.AwaitingAnswer());
}

TEST_F(DiallerTest, OtherAnswersOnlyShowInTheStatusLine) {
  port.modem = [](const std::string& c) { return c.rfind("AT DP", 0) == 0 ? "\r\nNO CARRIER\r\n" : "OK\r\n"; };
  dialler.Dial("1234");
  host.events.clear();
  dialler.Poll();
  EXPECT_EQ(host.events, (std::vector<std::string>{"status:NO CARRIER"}));
  EXPECT_FALSE(dialler.Busy());
  EXPECT_TRUE(dialler.AnswerReceived());
}

TEST_F(DiallerTest, ASilentModemGivesUpTheWaitWithAStatusText) {
  port.modem = [](const std::string&) { return ""; };
  EXPECT_TRUE(dialler.Open());  // reset and init each wait 3 s, say so, and go out
  EXPECT_EQ(port.writes, (std::vector<std::string>{"+++\r", "AT Z\r", "AT S0=0 Q0 V1^M\r"}));
  // Two timeouts for three writes: the wait stands before reset and before init, each for the
  // answer to the command before it. None follows the init text, so Open returns with that answer
  // still outstanding.
  EXPECT_EQ(host.events, (std::vector<std::string>(2, "status:Das Modem antwortet nicht.")));
  EXPECT_GE(host.now, 6000u);
  EXPECT_LT(host.now, 6100u);
}

TEST_F(DiallerTest, HangUpSendsEscapeAndHangUpClearsTheStatusAndCloses) {
  dialler.TakeLine();
  EXPECT_EQ(port.writes.back(), "AT DP W\r");
  dialler.HangUp();
  ASSERT_EQ(port.writes.size(), 6u);
  EXPECT_EQ(port.writes[4], "+++\r");
  EXPECT_EQ(port.writes[5], "AT H0\r");
  EXPECT_EQ(host.events.back(), "status:");
  EXPECT_FALSE(dialler.PortOpen());
  EXPECT_FALSE(port.isOpen);
}

TEST_F(DiallerTest, HangingUpWhileADialWaitsEndsThatDialQuietly) {
  // The prefix covers both "AT DP W" and a dial string, so the line command leaves the dialler
  // waiting when the second dial starts.
  port.modem = [](const std::string& c) { return c.rfind("AT D", 0) == 0 ? "" : "\r\nOK\r\n"; };
  dialler.TakeLine();  // "AT DP W" stays unanswered
  while (!port.pending.empty()) dialler.Poll();
  port.modem = [](const std::string&) { return ""; };
  bool hungUp = false;
  host.tick = [&] {
    dialler.Poll();
    if (dialler.AwaitingAnswer() && !hungUp) {
      // Set before the call: HangUp may wait too, and its ticks would otherwise hang up again from
      // within.
      hungUp = true;
      dialler.HangUp();  // the user presses "Auflegen" while the redial waits
    }
  };
  dialler.Dial("1234");
  EXPECT_TRUE(hungUp);
  EXPECT_FALSE(dialler.PortOpen());
  EXPECT_EQ(host.events.back(), "status:");  // no later "no answer" over the empty status line
  // The interrupted Dial comes back to a closed port and must not send its own string after the
  // hang-up.
  EXPECT_EQ(port.writes.back(), "AT H0\r");
}

TEST_F(DiallerTest, APortThatFailsWhileOpenIsClosedWithAMessage) {
  dialler.TakeLine();
  port.readFails = true;
  dialler.Poll();
  EXPECT_FALSE(dialler.PortOpen());
  EXPECT_EQ(host.events.back(), Message(2028));
  EXPECT_NE(std::find(host.events.begin(), host.events.end(), "lost"), host.events.end());
  dialler.HangUp();  // nothing left to send
  EXPECT_EQ(port.writes.back(), "AT DP W\r");
}

TEST_F(DiallerTest, AbandonEndsAWaitAtOnceAndSendsNothingMore) {
  port.modem = [](const std::string&) { return ""; };
  int polls = 0;
  host.tick = [&] {
    // The third tick falls inside the first wait, the one for the answer to the escape, so the
    // reset is not sent.
    if (++polls == 3) dialler.Abandon();
  };
  dialler.Open();
  EXPECT_EQ(port.writes, (std::vector<std::string>{"+++\r"}));
  EXPECT_LT(host.now, 100u);
  EXPECT_TRUE(host.events.empty());
  dialler.Dial("1234");
  EXPECT_EQ(port.writes.size(), 1u);
}

TEST(AnswerText, LeadingCharactersGoUpToTheFirstCapital) {
  EXPECT_EQ(AnswerText("\r\nOK\r\n"), "OK");
  EXPECT_EQ(AnswerText("ATDP123\r\r\nCONNECT 2400\r\n"), "ATDP123\r\r\nCONNECT 2400");
  EXPECT_EQ(AnswerText("123 busy"), "");
  // The 100 characters are counted after the leading blanks are gone; cutting first would leave
  // 95.
  EXPECT_EQ(AnswerText(std::string(5, ' ') + std::string(150, 'X')).size(), 100u);
}

// FakeHost only logs a busy line, so nothing redials by itself; a test that wants the redial calls
// BusyAnswer.
class TelephoneTest : public DiallerTest {
 protected:
  TelephoneTest() : phone(settings, dialler) {}
  Telephone phone;
};

TEST_F(TelephoneTest, KeypadBuildsTheNumberStarRemovesHashClears) {
  phone.Keypad(kKeypadStar);  // empty: nothing happens
  EXPECT_EQ(phone.numberBuffer, "");
  // A digit key's id is the digit plus 101: 101 gives 0, 103 gives 2, 110 gives 9 and 102 gives 1.
  for (int id : {101, 103, 110, 102}) phone.Keypad(id);
  EXPECT_EQ(phone.numberBuffer, "0291");
  phone.Keypad(kKeypadStar);
  EXPECT_EQ(phone.numberBuffer, "029");
  phone.Keypad(kKeypadHash);
  EXPECT_EQ(phone.numberBuffer, "");
}

TEST_F(TelephoneTest, TheSameNumberDialledTwiceStandsOnceAtTheTopAndOkKeepsItSorted) {
  settings.NumberHistory = {"111", "999"};
  phone.Start(nullptr, 0);
  phone.DialBox("555");
  phone.DialBox("555");
  EXPECT_EQ(phone.list, (std::vector<std::string>{"555", "111", "999"}));
  // Only the top entry is compared: the 111 further down does not stop a new one above it. Accept
  // then sorts the list and drops the double.
  phone.DialBox("111");
  EXPECT_EQ(phone.list, (std::vector<std::string>{"111", "555", "111", "999"}));
  phone.Accept();
  EXPECT_EQ(settings.NumberHistory, (std::vector<std::string>{"111", "555", "999"}));
}

TEST_F(TelephoneTest, OkKeepsTheFirstTenEntriesOfTheList) {
  phone.Start(nullptr, 0);
  // Fills the list with "20" down to "9". Accept cuts before it sorts: the first ten are 20 to 11,
  // and sorting first would have brought "10" to the front.
  for (int i = 0; i < 12; ++i) phone.list.push_back(std::to_string(20 - i));
  phone.Accept();
  ASSERT_EQ(settings.NumberHistory.size(), 10u);
  EXPECT_EQ(settings.NumberHistory.front(), "11");  // "9" and "10" were positions 10 and 11
  EXPECT_EQ(settings.NumberHistory.back(), "20");
}

// With the desktop route every dial button hands its number on and the modem's port stays shut.
TEST_F(TelephoneTest, DesktopRouteDialsWithoutTheModem) {
  std::vector<std::string> desktop;
  phone.dialOnDesktop = [&](const std::string& number) { desktop.push_back(number); };
  DialCard card;
  card.numbers = {"030 111", "", "0171 333", "", ""};
  phone.Start(&card, 0);
  phone.DialField(1);
  phone.DialField(2);  // empty: nothing
  phone.DialBox("0711 444");
  phone.chosenField = 3;
  phone.AutoDial("");
  EXPECT_EQ(desktop, (std::vector<std::string>{"030 111", "0711 444", "0171 333"}));
  EXPECT_FALSE(phone.autoRedial);  // nothing watches the line, so nothing redials
  // Only the number from the box enters the list; 0171 333, dialled later from a field, does not
  // push it down.
  EXPECT_EQ(phone.list.front(), "0711 444");
  EXPECT_TRUE(port.writes.empty());
  EXPECT_FALSE(dialler.PortOpen());
}

TEST_F(TelephoneTest, AutoDialRedialsTheChosenFieldOnBusyUntilHangUp) {
  DialCard card;
  card.numbers = {"030 111", "030 222", "", "", ""};
  phone.Start(&card, 0);
  phone.DialField(2);
  EXPECT_EQ(phone.chosenField, 2);
  size_t sent = port.writes.size();
  phone.BusyAnswer("");  // without Aut.Wahl: no redial
  EXPECT_EQ(port.writes.size(), sent);
  phone.AutoDial("999");
  EXPECT_EQ(port.writes.back(), "AT DP 030222\r");
  phone.BusyAnswer("999");
  EXPECT_EQ(port.writes.back(), "AT DP 030222\r");
  // The last write reads the same after both calls, so the count has to show that BusyAnswer
  // dialled again.
  EXPECT_GT(port.writes.size(), sent + 1);
  phone.HangUp();
  EXPECT_FALSE(phone.autoRedial);
  sent = port.writes.size();
  phone.BusyAnswer("999");
  EXPECT_EQ(port.writes.size(), sent);
}

}  // namespace
}  // namespace phone
