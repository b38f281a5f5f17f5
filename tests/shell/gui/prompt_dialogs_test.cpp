/*
 * Drives the real prompt widgets with simulated mouse and key events and compares their texts,
 * sizes and results. Child controls are looked up by object name, which is a number written as
 * text, and that number ties a button to the result it gives. Most dialogs are shown without
 * exec(), so an event takes effect before the next line checks it. The message window is reached
 * through the service by its id. The file chooser blocks its caller, so that test queues its steps
 * on timers before opening it.
 */
#include "shell/widgets/prompt_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "temp_dir.h"

namespace {

using namespace shell;
using namespace platform;

// An empty caption means no button at that position, and press is both the button clicked and the
// result expected. With {"Ok", "", "Abbrechen", 3}, children "1" and "3" exist, "2" is null, and
// clicking the third gives 3, not 2: the gap still counts.
TEST(ThreeButtonPrompt, ThePatternsShowTheirButtonsAndAnswerByPosition) {
  struct Case {
    const char* b1;
    const char* b2;
    const char* b3;
    int press;
  } cases[] = {
      {"", "Ok", "", 2},
      {"Ok", "", "Abbrechen", 1},
      {"Ok", "", "Abbrechen", 3},
      {"Abbrechen", "", "Überschreiben", 3},
  };
  for (const Case& c : cases) {
    ThreeButtonDialog d(nullptr, "Text\rzweite Zeile", c.b1, c.b2, c.b3);
    d.show();
    const char* captions[3] = {c.b1, c.b2, c.b3};
    for (int id = 1; id <= 3; ++id) {
      QPushButton* b = d.findChild<QPushButton*>(QString::number(id));
      if (*captions[id - 1]) {
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->isVisible());
        EXPECT_EQ(b->text(), QString::fromUtf8(captions[id - 1]));
      } else {
        // An unused button is not there for a screen reader to find.
        EXPECT_EQ(b, nullptr) << c.b1 << c.b2 << c.b3 << id;
      }
    }
    // The carriage return in the text has to reach the label as a line feed.
    EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("100"))->text(), QStringLiteral("Text\nzweite Zeile"));
    QTest::mouseClick(d.button(c.press), Qt::LeftButton);
    EXPECT_EQ(d.result(), c.press);
    EXPECT_FALSE(d.isVisible());
  }
}

// 2 is the answer for leaving the dialog without a choice, whether or not a second button exists.
// Escape and closing the window must agree on it.
TEST(ThreeButtonPrompt, EscapeGivesTwoEvenWithEveryButtonHidden) {
  ThreeButtonDialog all(nullptr, "Text", "", "", "");
  all.show();
  QTest::keyClick(&all, Qt::Key_Escape);
  EXPECT_EQ(all.result(), 2);

  ThreeButtonDialog keep(nullptr, "Text", "Abbrechen", "", "Überschreiben");
  keep.show();
  QTest::keyClick(&keep, Qt::Key_Escape);
  EXPECT_EQ(keep.result(), 2);
  keep.show();
  keep.close();
  EXPECT_EQ(keep.result(), 2);
}

// The caption has 25 characters, and the button keeps the first 20 with no mark for the cut.
TEST(ThreeButtonPrompt, CaptionsAreHeldUpToTwentyCharacters) {
  ThreeButtonDialog d(nullptr, "", "Ein sehr langer Knopftext", "", "");
  EXPECT_EQ(d.button(1)->text(), QStringLiteral("Ein sehr langer Knop"));
}

TEST(MessageWindow, ShortTextGivesTheThreeHundredPixelWindow) {
  // A text narrower than 100 pixels gets the fixed 300; from 100 on the width is the text plus
  // 100. The width therefore drops at the limit: 99 gives 300, 100 gives 200, and 450 gives 550.
  EXPECT_EQ(MessageWindow::widthFor(0), 300);
  EXPECT_EQ(MessageWindow::widthFor(99), 300);
  EXPECT_EQ(MessageWindow::widthFor(100), 200);
  EXPECT_EQ(MessageWindow::widthFor(450), 550);

  MessageWindow shortOne(nullptr, "OK");
  EXPECT_EQ(shortOne.width(), 300);
  EXPECT_EQ(shortOne.height(), 111);
  std::string longText(120, 'W');
  // The leading carriage return must not add to the width, so the expected value measures the
  // letters alone.
  MessageWindow longOne(nullptr, "\r" + longText);
  EXPECT_EQ(longOne.width(), longOne.fontMetrics().horizontalAdvance(QString::fromStdString(longText)) + 100);
}

TEST(MessageWindow, OpenedShownAtOnceAndClosedByTheService) {
  QtPromptService prompts;
  MessageWindowId id = prompts.openMessageWindow("\r Die Daten werden importiert...");
  // QPointer turns null when its object is deleted. The check after closing thus shows that the
  // window is destroyed at once, not merely hidden, since no event loop runs in between.
  QPointer<MessageWindow> w = prompts.messageWindow(id);
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
  prompts.closeMessageWindow(id);
  EXPECT_FALSE(w);
  prompts.closeMessageWindow(id);  // closing twice does nothing
}

// Both limits are seen here: the label keeps 19 characters of its text, and a length of 9 lets the
// edit take 8.
TEST(TextInput, LabelEditAndLength) {
  TextInputDialog d(nullptr, "Name der Formatvorlage:", "ALT", 9);
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Texteingabe"));
  EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("100"))->text(), QStringLiteral("Name der Formatvorl"));
  QLineEdit* edit = d.findChild<QLineEdit*>(QStringLiteral("101"));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->text(), QStringLiteral("ALT"));
  EXPECT_EQ(edit->maxLength(), 8);
}

TEST(DeleteConfirmation, PictureFollowsTheMouseOverTheButtons) {
  DeleteConfirmDialog d(nullptr);
  d.show();
  // Mouse moves need a window that is really on screen, so the test waits for it before sending
  // any.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Daten löschen"));
  EXPECT_EQ(d.picture(), 7000);
  QPushButton* ok = d.findChild<QPushButton*>(QStringLiteral("1"));
  QPushButton* cancel = d.findChild<QPushButton*>(QStringLiteral("2"));
  QTest::mouseMove(ok);
  EXPECT_EQ(d.picture(), 7004);
  QTest::mouseMove(cancel);
  EXPECT_EQ(d.picture(), 7005);
  // A point in the dialog's corner lies outside both buttons, which brings the first picture back.
  QTest::mouseMove(&d, QPoint(2, 2));
  EXPECT_EQ(d.picture(), 7000);
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_EQ(d.result(), QDialog::Accepted);
}

// A lone carriage return becomes one line feed, and a pair of carriage return and line feed also
// becomes one, not two.
TEST(DisplayText, CarriageReturnsBecomeLineBreaks) {
  EXPECT_EQ(DisplayText("\rEs wurde\r\nkein"), QStringLiteral("\nEs wurde\nkein"));
}

}  // namespace

namespace {

// Choosing an existing file in a save dialog ("Datei neu", "Speichern als") returns it without a
// question of the dialog's own: the program asks its own ("Datei laden?", "Überschreiben?").
TEST(FileChooser, AnExistingFileComesBackWithoutAQuestionOfTheDialogsOwn) {
  TempDir dir;
  // The file has to exist beforehand, or there would be nothing to ask about.
  WriteFileBytes(dir.file("alt.dbf"), "x");
  QtPromptService service;
  FileChoice choice;
  choice.save = true;
  choice.title = "Speichern als";
  choice.directory = dir.path();
  choice.filters = {"Karteien (*.dbf)"};
  bool dialogAsked = false;
  // chooseFile() returns only when its dialog closes, so the steps are queued first and run inside
  // the dialog's own event loop. The locals captured by reference stay alive because this function
  // is still waiting there.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    EXPECT_EQ(dialog->windowTitle(), QString("Speichern als"));
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QString("Speichern"));
    dialog->selectFile(QString::fromStdString(dir.file("alt.dbf")));
    // A question of the dialog's own would be a modal box over it: note it and say no.
    QTimer::singleShot(100, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        dialogAsked = true;
        box->done(QMessageBox::No);
      }
      // If the dialog is still open by now, rejecting it lets chooseFile() return, so the test
      // fails instead of hanging.
      QTimer::singleShot(100, [] {
        if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) d->reject();
      });
    });
    // accept() is protected in QFileDialog, hence the call by name. It comes after the timers are
    // set because a question box would block inside it.
    QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
  });
  std::optional<std::string> chosen = service.chooseFile(choice);
  EXPECT_FALSE(dialogAsked);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(*chosen, dir.file("alt.dbf"));
}

}  // namespace
