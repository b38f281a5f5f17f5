#include <gtest/gtest.h>

#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cstdlib>

#include "phone/ui/modem_dialog.h"
#include "temp_dir.h"

namespace phone::ui {
namespace {

class ModemDialogTest : public ::testing::Test {
 protected:
  ModemDialogTest() {
    setenv("KORVEN_WINDIR", dir.path().c_str(), 1);
    WriteFileBytes(types, "Hayes compatible;AT &F\r\nOhne Init\r\nZyXEL;ATZ X6;egal\r\n");
  }
  template <class T>
  T* child(QWidget& d, int id) {
    return d.findChild<T*>(QString::number(id));
  }
  TempDir dir;
  std::string types = dir.file("Modem.txt");
  ModemSettings settings;
};

TEST_F(ModemDialogTest, OpensWithTheStoredChoicesAndOkStoresTheControls) {
  settings.Port = "com2";
  ModemDialog d(settings, types);
  auto* type = child<QComboBox>(d, 100);
  auto* port = child<QComboBox>(d, 101);
  EXPECT_EQ(type->count(), 3);
  EXPECT_EQ(type->currentIndex(), 0);
  EXPECT_EQ(port->count(), 6);
  EXPECT_EQ(port->currentText(), QStringLiteral("COM2"));
  EXPECT_TRUE(child<QRadioButton>(d, 104)->isChecked());
  child<QRadioButton>(d, 105)->click();  // Tonwahl: DP becomes DT
  EXPECT_EQ(child<QLineEdit>(d, 103)->text(), QStringLiteral("AT DT "));
  port->setEditText(QStringLiteral("LPT12"));
  child<QLineEdit>(d, 110)->setText(QStringLiteral("030"));
  d.accept();
  EXPECT_EQ(settings.Port, "LPT1");
  EXPECT_EQ(settings.DialCommand, "AT DT ");
  EXPECT_EQ(settings.PulseDialling, 0);
  EXPECT_EQ(settings.LocalAreaCode, "030");
  EXPECT_EQ(settings.ModemType, "Hayes compatible");
}

// Modem or desktop: without a modem port the desktop is offered first; a choice made is kept in
// KORVEN.INI and wins from then on.
TEST_F(ModemDialogTest, DialRouteDefaultsToTheDesktopWithoutAModemPort) {
  const std::string ini = dir.file("KORVEN.INI");
  settings.Port = "USB";  // stands for no device
  {
    ModemDialog d(settings, types, nullptr, ini);
    EXPECT_TRUE(child<QRadioButton>(d, 112)->isChecked());
    d.accept();
  }
  EXPECT_EQ(ReadFileBytes(ini), "");  // nothing chosen, nothing kept
  settings.Port = "USB";  // OK stored the empty box
  // A port [Ports] maps to a device that exists counts as a modem port.
  WriteFileBytes(ini, "[Ports]\r\nUSB=" + types + "\r\n");
  {
    ModemDialog d(settings, types, nullptr, ini);
    EXPECT_TRUE(child<QRadioButton>(d, 111)->isChecked());
    child<QRadioButton>(d, 112)->click();
    d.accept();
  }
  EXPECT_EQ(ReadDialRoute(ini, true), DialRoute::kDesktop);
  ModemDialog d(settings, types, nullptr, ini);
  EXPECT_TRUE(child<QRadioButton>(d, 112)->isChecked());
  EXPECT_FALSE(child<QRadioButton>(d, 111)->accessibleName().isEmpty());
  d.reject();
}

// A screen reader toggles the radios through their accessible action, not by a click.
TEST_F(ModemDialogTest, TheRadiosAccessibleToggleRewritesTheDialCommand) {
  ModemDialog d(settings, types);
  d.show();
  QAccessibleInterface* tone = QAccessible::queryAccessibleInterface(child<QRadioButton>(d, 105));
  ASSERT_NE(tone, nullptr);
  ASSERT_NE(tone->actionInterface(), nullptr);
  tone->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_TRUE(child<QRadioButton>(d, 105)->isChecked());
  EXPECT_EQ(child<QLineEdit>(d, 103)->text(), QStringLiteral("AT DT "));
  QAccessibleInterface* pulse = QAccessible::queryAccessibleInterface(child<QRadioButton>(d, 104));
  pulse->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_EQ(child<QLineEdit>(d, 103)->text(), QStringLiteral("AT DP "));
}

TEST_F(ModemDialogTest, CancelChangesNothing) {
  ModemSettings before = settings;
  ModemDialog d(settings, types);
  child<QLineEdit>(d, 102)->setText(QStringLiteral("ATX"));
  child<QRadioButton>(d, 105)->click();
  d.reject();
  EXPECT_EQ(settings, before);
}

TEST_F(ModemDialogTest, AStoredNameTheListLacksShowsAnEmptyBox) {
  settings.ModemType = "Selbst getippt";
  settings.Port = "USB";
  ModemDialog d(settings, dir.file("fehlt.txt"));  // no Modem.txt: empty type list
  EXPECT_EQ(child<QComboBox>(d, 100)->count(), 0);
  EXPECT_EQ(child<QComboBox>(d, 100)->currentText(), QString());
  EXPECT_EQ(child<QComboBox>(d, 101)->currentText(), QString());
  d.accept();
  EXPECT_EQ(settings.ModemType, "");
  EXPECT_EQ(settings.Port, "");
}

TEST_F(ModemDialogTest, APickedTypeSetsTheInitTextWhenTheBoxIsLeft) {
  ModemDialog d(settings, types);
  d.show();
  QApplication::setActiveWindow(&d);
  auto* type = child<QComboBox>(d, 100);
  auto* init = child<QLineEdit>(d, 102);
  type->setFocus();
  QTest::keyClick(type, Qt::Key_Down);  // picks "Ohne Init"
  type->activated(type->currentIndex());
  EXPECT_EQ(init->text(), QStringLiteral("AT S0=0 Q0 V1^M"));  // not before the box is left
  init->setFocus();
  EXPECT_EQ(init->text(), QString());  // a line without a second field empties it
  type->setFocus();
  type->setCurrentIndex(2);
  child<QLineEdit>(d, 103)->setFocus();  // the flag stays armed
  EXPECT_EQ(init->text(), QStringLiteral("ATZ X6"));
  for (QWidget* w : d.findChildren<QWidget*>())
    if (qobject_cast<QAbstractButton*>(w) || (qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w->parentWidget())) ||
        qobject_cast<QComboBox*>(w))
      EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
}

}  // namespace
}  // namespace phone::ui
