// The telephone dialog with the dialler over QSerialPort, talking to a scripted modem on a
// pseudo-terminal that KORVEN.INI maps to COM1.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdlib>

#include "phone/core/port_names.h"
#include "phone/ui/telephone_dialog.h"
#include "pty_modem.h"
#include "platform/prompt_service.h"
#include "temp_dir.h"

namespace phone::ui {
namespace {

// Each test has its own KORVEN.INI in a temporary directory, with COM1 mapped to the scripted
// modem's terminal. Modem, dialog and test share one thread, so the modem reads and answers just
// while events are processed: a test that expects commands has to wait with qWaitFor or qWait, or
// click something that waits itself.
class TelephoneDialogTest : public ::testing::Test {
 protected:
  TelephoneDialogTest() {
    setenv("KORVEN_WINDIR", dir.path().c_str(), 1);
    // The members are built before this body runs, so the modem's terminal already has its name
    // here.
    mapCom1(modem.device());
    platform::SetPromptService(&prompts);
  }
  // The prompt service was given the address of a member, so it is taken back before prompts is
  // destroyed.
  ~TelephoneDialogTest() override { platform::SetPromptService(nullptr); }

  void mapCom1(const std::string& device) {
    WriteFileBytes(dir.file("KORVEN.INI"), "[Ports]\r\nCOM1=" + device + "\r\n");
  }

  // An opener selects the desktop route, none the modem. The settings must outlive the dialog,
  // which writes its history to them on OK.
  std::unique_ptr<TelephoneDialog> open(const DialCard* card = nullptr, int chosenField = 0, UriOpener desktop = {}) {
    TelephoneDialogOptions o;
    // The flag is taken before the move: a moved-from opener may be empty, and the dialog would
    // then take the modem route.
    o.desktop = static_cast<bool>(desktop);
    o.openUri = std::move(desktop);
    // KORVEN.INI is looked up at each call, so a test can map COM1 elsewhere until the dialog asks
    // for the device.
    o.deviceOf = [](const std::string& port) { return PortDevice(port, KorvenIniPath()); };
    o.timing.answerPauseMs = 50;
    // The test that closes the dialog during a wait measures its time against this limit; change
    // both together.
    o.timing.answerLimitMs = 400;
    o.pollIntervalMs = 20;
    auto d = std::make_unique<TelephoneDialog>(settings, card, chosenField, std::move(o));
    d->show();
    return d;
  }
  static QPushButton* button(QWidget* d, int id) { return d->findChild<QPushButton*>(QString::number(id)); }
  static QComboBox* box(QWidget* d) { return d->findChild<QComboBox*>(QString::number(kNumberBox)); }
  // Whole commands are compared, without their carriage return, so a longer number that starts the
  // same does not count.
  bool commandSent(const std::string& c) const {
    for (const std::string& s : modem.commands())
      if (s == c) return true;
    return false;
  }

  TempDir dir;
  PtyModem modem;
  ModemSettings settings;
  platform::ScriptedPromptService prompts;
};

TEST_F(TelephoneDialogTest, TheFaxButtonOfTheFormDialsTheFaxNumberAtOnce) {
  ASSERT_FALSE(modem.device().empty());
  settings.LocalAreaCode = "030";
  settings.InitString = "AT &F \xE4";
  DialCard card{{"030 111", "(030) 987 65", "", "", ""}, "Erika Müller"};
  auto d = open(&card, 2);
  // The card's fields sit in the edits from 114 on, so field 2 is 115.
  EXPECT_EQ(d->findChild<QLineEdit*>("115")->text(), QStringLiteral("(030) 987 65"));
  // No click is needed: the chosen field starts the dialling. The own area code 030 is dropped, so
  // (030) 987 65 goes out as 98765.
  ASSERT_TRUE(QTest::qWaitFor([&] { return commandSent("AT DP 98765"); }, 5000));
  // Escape, reset, init (ä as 0x84 in the DOS character set), the dial string, each with CR.
  EXPECT_EQ(modem.received(), "+++\rAT Z\rAT &F \x84\rAT DP 98765\r");
  EXPECT_TRUE(d->handsetLifted());
  EXPECT_EQ(d->telephone().chosenField, 2);
  EXPECT_TRUE(prompts.asked().empty());
}

// Dialling through the desktop: the form's field dials at once as a tel: URI handed to the
// desktop's program (a stand-in here), the modem hears nothing, and the modem's line buttons are
// off; without a program the user is told so.
TEST_F(TelephoneDialogTest, DesktopRouteHandsTelUrisToTheDesktop) {
  settings.LocalAreaCode = "030";
  std::vector<std::string> handed;
  bool handlerThere = true;
  DialCard card{{"030 111", "(030) 987 65", "", "089 / 12 34 App. 5", ""}, "Erika Müller"};
  auto d = open(&card, 2, [&](const std::string& uri) {
    handed.push_back(uri);
    return handlerThere;
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return !handed.empty(); }, 5000));
  EXPECT_EQ(handed, (std::vector<std::string>{"tel:+493098765"}));
  EXPECT_EQ(d->statusText(), QStringLiteral("An das Telefonieprogramm übergeben: tel:+493098765"));
  // The fourth number's button: 089 loses its leading 0 behind +49, and "App. 5" becomes ;ext=5.
  QTest::mouseClick(button(d.get(), kFirstNumberButton + 3), Qt::LeftButton);
  EXPECT_EQ(handed.back(), "tel:+49891234;ext=5");
  for (int id : {kTakeLine, kHangUp, kAutoDial}) EXPECT_FALSE(button(d.get(), id)->isEnabled()) << id;
  EXPECT_TRUE(prompts.asked().empty());

  // The opener holds this flag by reference, so the dialog already open now meets a desktop
  // without a program. The URI is still recorded, because the opener stores it before it refuses.
  handlerThere = false;
  prompts.queue(1);
  box(d.get())->setEditText(QStringLiteral("0711 55"));
  QTest::mouseClick(button(d.get(), kDialBox), Qt::LeftButton);
  EXPECT_EQ(handed.back(), "tel:+4971155");
  ASSERT_EQ(prompts.asked().size(), 1u);
  EXPECT_NE(prompts.asked()[0].text.find("kein Programm für Telefonnummern"), std::string::npos);
  EXPECT_EQ(d->statusText(), QStringLiteral("Nicht gewählt: 0711 55"));
  // Five polling intervals, so a stray command to the modem would have arrived before the check.
  QTest::qWait(100);
  EXPECT_EQ(modem.received(), "");
  d->accept();
}

TEST_F(TelephoneDialogTest, BusyShowsBesetztRedialsWithAutWahlAndHangUpEndsIt) {
  // Dial strings are answered with BUSY, except the exact "AT DP W", which gets OK like the other
  // commands.
  modem.script = [](const std::string& c) { return std::string(c.rfind("AT DP", 0) == 0 && c != "AT DP W" ? "\r\nBUSY\r\n" : "\r\nOK\r\n"); };
  auto d = open();
  box(d.get())->setEditText(QStringLiteral("040 / 12 34"));
  QTest::mouseClick(button(d.get(), kAutoDial), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return d->statusText() == QStringLiteral("Besetzt !"); }, 5000));
  // A second dial string after a single click is the automatic redial.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return std::count(modem.commands().begin(), modem.commands().end(), "AT DP 0401234") >= 2;
  }, 5000));
  QTest::mouseClick(button(d.get(), kHangUp), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return commandSent("AT H0"); }, 5000));
  EXPECT_FALSE(d->handsetLifted());
  EXPECT_FALSE(d->telephone().autoRedial);
  EXPECT_FALSE(d->dialler().PortOpen());
  // Counted once the port is closed; the 200 ms that follow are ten polling intervals, room for a
  // redial still pending.
  size_t dials = modem.commands().size();
  QTest::qWait(200);
  EXPECT_EQ(modem.commands().size(), dials);  // no redial after hanging up
  // The hang-up is the escape followed by the hang-up command.
  auto h0 = std::find(modem.commands().begin(), modem.commands().end(), "AT H0");
  // The wait above has seen "AT H0", so h0 points at a real entry.
  EXPECT_EQ(*(h0 - 1), "+++");
}

TEST_F(TelephoneDialogTest, ASilentModemIsReportedAndTheDialogClosesDuringTheWait) {
  modem.script = [](const std::string&) { return std::string(); };
  auto d = open();
  // The click returns after the wait for an answer has run out, so the status can be read at once.
  QTest::mouseClick(button(d.get(), kTakeLine), Qt::LeftButton);
  EXPECT_EQ(d->statusText(), QStringLiteral("Das Modem antwortet nicht."));
  // Again, and close while the command waits for the answer.
  QTimer::singleShot(100, d.get(), [&] {
    EXPECT_TRUE(d->dialler().Waiting());
    d->reject();
  });
  box(d.get())->setEditText(QStringLiteral("0401234"));
  QElapsedTimer t;
  t.start();
  // The timer had to be started before this click, which does not return until the dialling has
  // ended.
  QTest::mouseClick(button(d.get(), kDialBox), Qt::LeftButton);
  // Below the 400 ms answer limit: the close after about 100 ms ended the wait, not the limit.
  EXPECT_LT(t.elapsed(), 350);
  EXPECT_FALSE(d->isVisible());
  EXPECT_FALSE(d->dialler().PortOpen());
  EXPECT_FALSE(commandSent("AT DP 0401234"));
}

TEST_F(TelephoneDialogTest, AModemPulledOutGivesAMessageAndPutsTheHandsetDown) {
  auto d = open();
  QTest::mouseClick(button(d.get(), kTakeLine), Qt::LeftButton);
  ASSERT_TRUE(d->handsetLifted());
  modem.unplug();
  // Nothing is clicked here; the open dialog notices the lost line by itself.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts.asked().empty(); }, 5000));
  EXPECT_EQ(prompts.asked().back().text.rfind("Das Modem ist nicht bereit", 0), 0u);
  EXPECT_FALSE(d->handsetLifted());
  EXPECT_FALSE(d->dialler().PortOpen());
}

TEST_F(TelephoneDialogTest, APortThatCannotBeOpenedShows2029AndDialsNothing) {
  // Remapped before the dialog opens, to a file that does not exist.
  mapCom1(dir.file("kein-modem"));
  auto d = open();
  box(d.get())->setEditText(QStringLiteral("0401234"));
  QTest::mouseClick(button(d.get(), kDialBox), Qt::LeftButton);
  ASSERT_EQ(prompts.asked().size(), 1u);
  EXPECT_EQ(prompts.asked()[0].text.rfind("Die Schnittstelle konnte nicht geöffnet werden!", 0), 0u);
  EXPECT_EQ(prompts.asked()[0].buttons, (std::vector<std::string>{"Ok", "", ""}));
  EXPECT_FALSE(d->handsetLifted());
}

TEST_F(TelephoneDialogTest, OkKeepsTheHistoryAndCancelDoesNot) {
  settings.NumberHistory = {"222"};
  // Cancel comes first because both rounds share the settings: after an OK the history would
  // already hold 111, and the cancelled round could not show {"222"}.
  for (int result : {QDialog::Rejected, QDialog::Accepted}) {
    auto d = open();
    // Dialled twice, 111 enters the list once and in front: two entries together with 222.
    for (int i = 0; i < 2; ++i) {
      box(d.get())->setEditText(QStringLiteral("111"));
      QTest::mouseClick(button(d.get(), kDialBox), Qt::LeftButton);
    }
    ASSERT_EQ(box(d.get())->count(), 2);
    EXPECT_EQ(box(d.get())->itemText(0), QStringLiteral("111"));
    d->done(result);
    EXPECT_EQ(settings.NumberHistory,
              result == QDialog::Accepted ? (std::vector<std::string>{"111", "222"}) : (std::vector<std::string>{"222"}));
  }
}

TEST_F(TelephoneDialogTest, KeypadFillsTheNumberBox) {
  auto d = open();
  // Five clicks leave three characters, so not every key adds one. The hash key below empties the
  // box.
  for (int id : {101, 104, 110, 111, 102}) QTest::mouseClick(button(d.get(), id), Qt::LeftButton);
  EXPECT_EQ(box(d.get())->currentText(), QStringLiteral("031"));
  QTest::mouseClick(button(d.get(), kKeypadHash), Qt::LeftButton);
  EXPECT_EQ(box(d.get())->currentText(), QString());
}

TEST_F(TelephoneDialogTest, EveryControlHasANameForScreenReaders) {
  auto d = open();
  int controls = 0;
  for (QWidget* w : d->findChildren<QWidget*>()) {
    // The edit inside a combo box is part of that box and is not asked for a name of its own.
    if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QComboBox*>(w) &&
        !(qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w->parentWidget())))
      continue;
    ++controls;
    EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
  }
  // Keeps the test from passing on a dialog in which the loop found few controls or none.
  EXPECT_GE(controls, 5 + 5 + 1 + 12 + 4 + 4);
}

}  // namespace
}  // namespace phone::ui
