#include "cardfile/ui/shell_host.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QShortcut>
#include <QTest>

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

}  // namespace
