#include "cardfile/ui/shell_host.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QTimer>

namespace {

using cardfile::ui::ShellHost;

// Keys typed while a fill runs stop it, and they still reach their widget afterwards: typing
// "mue" quickly into the quick-search field during a long fill must not lose letters.
TEST(ShellHostTest, KeysTypedDuringLongWorkStopItAndArriveAfterwards) {
  ShellHost host(nullptr, ".");
  QLineEdit edit;
  edit.show();
  int shortcuts = 0;
  QShortcut shortcut(QKeySequence(Qt::Key_F5), &edit);
  shortcut.setContext(Qt::ApplicationShortcut);
  QObject::connect(&shortcut, &QShortcut::activated, [&] { ++shortcuts; });

  host.SetWaitCursor(true);
  host.SetWaitCursor(true);  // nested, as a fill inside an opening
  EXPECT_FALSE(host.KeyPressWaiting());
  QTest::keyClicks(&edit, "mu");
  QShortcutEvent f5(QKeySequence(Qt::Key_F5), false);
  QCoreApplication::sendEvent(&shortcut, &f5);
  QTest::keyClicks(&edit, "e");
  EXPECT_TRUE(host.KeyPressWaiting());
  EXPECT_EQ(edit.text(), QString());  // held while the work runs
  EXPECT_EQ(shortcuts, 0);

  host.SetWaitCursor(false);
  QCoreApplication::processEvents();
  EXPECT_EQ(edit.text(), QString());  // the outer work still runs

  host.SetWaitCursor(false);
  QCoreApplication::processEvents();
  EXPECT_EQ(edit.text(), QString("mue"));
  EXPECT_EQ(shortcuts, 1);

  // Outside long work keys pass as usual and are not counted.
  QTest::keyClicks(&edit, "x");
  EXPECT_EQ(edit.text(), QString("muex"));
  host.SetWaitCursor(true);
  EXPECT_FALSE(host.KeyPressWaiting());
  host.SetWaitCursor(false);
}

// A question asked while long work runs (the file-error prompt, a message box of the opening)
// must take its keys and clicks; holding them back would leave a box nobody can close.
TEST(ShellHostTest, AQuestionAskedDuringLongWorkTakesItsKeysAndClicks) {
  ShellHost host(nullptr, ".");
  QLineEdit behind;
  behind.show();
  host.SetWaitCursor(true);
  bool keyClosed = false, clickClosed = false;
  auto answer = [](bool byKey, bool* closed) {
    QTimer::singleShot(0, [byKey, closed] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      if (byKey)
        QTest::keyClick(box, Qt::Key_Escape);
      else
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
      *closed = !box->isVisible();
      if (box->isVisible()) box->done(0);  // do not hang the test
    });
  };
  for (bool byKey : {true, false}) {
    QMessageBox box(QMessageBox::Critical, "DATEI-FEHLER", "Fehler", QMessageBox::Ok | QMessageBox::Cancel);
    answer(byKey, byKey ? &keyClosed : &clickClosed);
    box.exec();
  }
  EXPECT_TRUE(keyClosed);
  EXPECT_TRUE(clickClosed);
  // Keys meant for the question do not count as keys waiting for the work.
  EXPECT_FALSE(host.KeyPressWaiting());
  QTest::keyClicks(&behind, "a");
  EXPECT_TRUE(host.KeyPressWaiting());
  host.SetWaitCursor(false);
  QCoreApplication::processEvents();
  EXPECT_EQ(behind.text(), QString("a"));
}

}  // namespace
