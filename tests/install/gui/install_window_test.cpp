/*
 * Drives the installer's window, its start-up checks and the disk dialog through their real
 * widgets. Clicking Start runs the installation to its end or its stop before click() returns, so
 * a test can look at the window in mid-run only from inside a question. ScriptedDialogs provides
 * that place: it answers in place of the modal dialogs, records what was asked and calls onDisk
 * while the installation waits. The disk set must be written before the window is made, because
 * the control file is read then.
 */
#include "install/widgets/install_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAccessible>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <sys/stat.h>

#include "install/widgets/disk_dialog.h"
#include "install_fixture.h"

namespace install {
namespace {

using ::testing::ElementsAre;

class ScriptedDialogs : public InstallerDialogs {
 public:
  std::vector<std::string> captions, texts;
  std::vector<int> disks;
  std::deque<std::optional<std::string>> diskAnswers;  // empty: the proposal
  // Called while the installation is waiting for its answer; a test reads the window's state or
  // clicks its buttons here.
  std::function<void(int)> onDisk;

  void messageBox(QWidget*, std::string_view text, std::string_view caption, BoxIcon) override {
    captions.emplace_back(caption);
    texts.emplace_back(text);
  }
  std::optional<std::string> askForDisk(QWidget*, int disk, const std::string& proposed) override {
    disks.push_back(disk);
    // The disk is recorded before the callback runs, so the callback finds its own question
    // already counted in disks. The answer is picked afterwards.
    if (onDisk) onDisk(disk);
    if (diskAnswers.empty()) return proposed;
    auto a = diskAnswers.front();
    diskAnswers.pop_front();
    return a;
  }
};

class WindowTest : public InstallFixture {
 protected:
  // Needs a readable INSTALL.INI on disk 1. The window gets a pointer to menu_, so it must be
  // destroyed before the fixture; a local variable in the test sees to that.
  std::unique_ptr<InstallWindow> makeWindow() {
    InstallIni ini;
    EXPECT_EQ(ReadInstallIni(disk(1), &ini).kind, IniProblem::kNone);
    std::string error;
    menu_ = DesktopMenu::Connect(&error);
    auto w = std::make_unique<InstallWindow>(std::move(ini), disk(1), dialogs_);
    w->setMenu(&*menu_);
    // The expected control positions are worked out from this width.
    w->resize(1024, 768);
    w->show();
    return w;
  }
  ScriptedDialogs dialogs_;
  std::optional<DesktopMenu> menu_;
};

// Asked for help the installer says how it is used and starts nothing (no window, no display).
TEST(InstallerProgram, HelpPrintsTheUsageInsteadOfStarting) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("DISPLAY"));
  // No display and no usable platform plugin: a program that set up its GUI before looking at the
  // arguments would fail here instead of printing the usage.
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("none"));
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(INSTALL_PATH), {QStringLiteral("--help")});
  ASSERT_TRUE(p.waitForFinished(10000));
  EXPECT_EQ(p.exitCode(), 0);
  EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).startsWith(QStringLiteral("Aufruf: korven-install")));
}

TEST_F(WindowTest, ControlsStandInTheirPlacesWithNames) {
  makeTwoDiskSet();
  auto w = makeWindow();
  EXPECT_EQ(w->windowTitle(), "KORVEN Installation");
  // The controls stand in a block 400 pixels wide, centred in the window: x0 is 312, so label 600
  // begins at 426.
  const int x0 = (1024 - 400) / 2;
  struct Place {
    const char* id;
    QRect rect;
  };
  const Place places[] = {{"600", {x0 + 114, 170, 200, 16}}, {"700", {x0 + 114, 190, 250, 24}},
                          {"601", {x0 + 114, 225, 200, 16}}, {"701", {x0 + 114, 245, 250, 24}},
                          {"800", {x0, 155, 400, 20}},       {"500", {x0 + 4, 285, 69, 39}},
                          {"501", {x0 + 164, 285, 69, 39}},  {"502", {x0 + 333, 285, 69, 39}}};
  for (const Place& p : places) {
    QWidget* c = w->findChild<QWidget*>(p.id);
    ASSERT_TRUE(c) << p.id;
    EXPECT_EQ(c->geometry(), p.rect) << p.id;
  }
  EXPECT_EQ(w->findChild<QLabel*>("600")->text(), "Startverzeichnis:");
  EXPECT_EQ(w->findChild<QLabel*>("601")->text(), "Zielverzeichnis:");
  EXPECT_EQ(w->sourceEdit()->text().toStdString(), disk(1));
  EXPECT_EQ(w->targetEdit()->text().toStdString(), target());
  // Paths are not cut to the old 78 characters.
  const QString longPath = QString(120, QLatin1Char('d')).prepend(QLatin1Char('/'));
  w->targetEdit()->setText(longPath);
  EXPECT_EQ(w->targetEdit()->text(), longPath);
  w->targetEdit()->setText(QString::fromStdString(target()));
  EXPECT_FALSE(w->statusLine()->isVisible());
  EXPECT_TRUE(w->startButton()->isEnabled());
  EXPECT_FALSE(w->stopButton()->isEnabled());
  EXPECT_TRUE(w->exitButton()->isEnabled());
  // The window's own focusWidget is asked, which also answers when the window is not the active
  // one.
  EXPECT_EQ(w->focusWidget(), w->startButton());

  // Every control a screen reader reaches has a name.
  for (QWidget* c : w->findChildren<QWidget*>()) {
    // Hidden controls, such as the status line before the start, are not reached and may go
    // without a name.
    if (!c->isVisible()) continue;
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c);
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->text(QAccessible::Name).isEmpty()) << c->objectName().toStdString();
  }
  EXPECT_EQ(QAccessible::queryAccessibleInterface(w->startButton())->text(QAccessible::Name),
            "Start: Installation beginnen");
  EXPECT_TRUE(QFile::exists(":/install/help/install.html"));
}

TEST_F(WindowTest, InstallsAndEndsWhenTheMenuTookTheEntries) {
  makeTwoDiskSet();
  auto w = makeWindow();
  QSignalSpy finished(w.get(), &InstallWindow::finished);
  struct Seen {
    bool editsShown, statusShown, stopEnabled, exitEnabled;
  };
  std::vector<Seen> seen;
  dialogs_.onDisk = [&](int) {
    seen.push_back({w->sourceEdit()->isVisible(), w->statusLine()->isVisible(), w->stopButton()->isEnabled(),
                    w->exitButton()->isEnabled()});
  };
  w->startButton()->click();
  // Disk 1 is in place at the start, so measuring asks for disk 2. Copying then begins again with
  // disk 1 and goes on to disk 2. This makes seen[0] the measuring phase and seen[1] the moment
  // before the first copy.
  EXPECT_THAT(dialogs_.disks, ElementsAre(2, 1, 2));
  ASSERT_EQ(seen.size(), 3u);
  // While measuring the edits are still there; before copying disk 1's files the window is in
  // progress mode.
  EXPECT_TRUE(seen[0].editsShown);
  EXPECT_FALSE(seen[1].editsShown);
  EXPECT_TRUE(seen[1].statusShown);
  EXPECT_TRUE(seen[1].stopEnabled);
  EXPECT_FALSE(seen[1].exitEnabled);
  EXPECT_EQ(w->shownPercent(), 100) << "the cyclist reached the finish before the entries were written";
  EXPECT_THAT(dialogs_.captions, ElementsAre("Hinweis"));
  EXPECT_EQ(w->phase(), Phase::kDone);
  EXPECT_TRUE(std::filesystem::exists(target() + "/korven"));
  // wait() counts only a signal that arrives after it is called, so finished has to come from the
  // event loop later on, not during the click.
  EXPECT_TRUE(finished.wait(2000));
  EXPECT_FALSE(w->isVisible());
}

TEST_F(WindowTest, ARunItemRunsToItsEndWhileTheWindowWaits) {
  makeMarkers(1);
  // The pause makes a window that does not wait fail, as the file would not be there yet. The
  // script writes to a relative path, so the result lies in the target only if the program was
  // started with that as its working directory.
  WriteFileBytes(disk(1) + "/setup.sh", "#!/bin/sh\nsleep 0.3\necho fertig > gelaufen.txt\n");
  chmod((disk(1) + "/setup.sh").c_str(), 0755);
  // One disk, no subdirectories and no [EINBINDEN] section: there are no menu entries to hand
  // over.
  writeIni("[INFO]\nBITMAP=b\nNAME=N\nGRUPPE=G\nDISK=1\nUVERZEICHNISSE=0\n[HAUPTVERZEICHNIS]\n0=" + target() +
           "\n[DISK1]\nsetup.sh=0\n[AUSFUEHREN]\nsetup.sh=0\n");
  auto w = makeWindow();
  w->showMaximized();
  w->startButton()->click();
  EXPECT_EQ(ReadFileBytes(target() + "/gelaufen.txt"), "fertig\n");
  EXPECT_EQ(w->phase(), Phase::kDone);
  // Without menu entries the window does not close by itself; the user leaves with Exit.
  EXPECT_TRUE(w->isVisible());
  EXPECT_FALSE(w->isMinimized()) << "the window comes back after the program ended";
  EXPECT_TRUE(w->exitButton()->isEnabled());
  EXPECT_FALSE(w->stopButton()->isEnabled());
}

TEST_F(WindowTest, StopKeepsProgressModeAndEnablesExit) {
  makeTwoDiskSet();
  auto w = makeWindow();
  QSignalSpy finished(w.get(), &InstallWindow::finished);
  // Stop is pressed while the window asks for disk 1 before copying.
  dialogs_.onDisk = [&](int disk) {
    // The questions come as 2, 1, 2, so the second one falls after measuring and before the first
    // file is copied.
    if (dialogs_.disks.size() == 2) QTest::mouseClick(w->stopButton(), Qt::LeftButton);
  };
  w->startButton()->click();
  EXPECT_TRUE(w->progressMode());
  EXPECT_TRUE(w->exitButton()->isEnabled());
  // a.txt is the first file of disk 1; its absence shows that the stop took effect before any
  // copying.
  EXPECT_FALSE(std::filesystem::exists(target() + "/a.txt"));
  // A stopped installation cannot be started again from this window, unlike one refused while
  // measuring, which returns to input.
  EXPECT_FALSE(w->startButton()->isEnabled());
  w->exitButton()->click();
  // Here finished is emitted during the click itself, so no waiting is needed.
  EXPECT_EQ(finished.count(), 1);
}

TEST_F(WindowTest, ARefusedDiskWhileMeasuringGivesTheInputBack) {
  makeTwoDiskSet();
  auto w = makeWindow();
  // An empty optional is a refusal; it meets the first question, the one for disk 2 while
  // measuring. An empty queue would accept the proposal instead.
  dialogs_.diskAnswers = {std::nullopt};
  w->startButton()->click();
  EXPECT_EQ(w->phase(), Phase::kInput);
  EXPECT_TRUE(w->sourceEdit()->isVisible());
  EXPECT_TRUE(w->startButton()->isEnabled());
  EXPECT_TRUE(w->exitButton()->isEnabled());
  // A close request is honoured again.
  w->close();
  EXPECT_FALSE(w->isVisible());
}

TEST_F(WindowTest, AnEmptySourceTakesTheFocus) {
  makeTwoDiskSet();
  auto w = makeWindow();
  w->activateWindow();
  w->sourceEdit()->clear();
  w->startButton()->click();
  EXPECT_EQ(w->focusWidget(), w->sourceEdit());
  // The missing input is shown by the focus alone, without a message box.
  EXPECT_TRUE(dialogs_.captions.empty());
}

// The checks run in a fixed order: library, control file, menu connection. Each step below removes
// the previous obstacle so that the next check is reached.
TEST_F(WindowTest, StartingUpChecksTheLibraryTheControlFileAndTheDesktop) {
  makeTwoDiskSet();
  // Declared before the window made at the end, so it is destroyed after it.
  std::optional<DesktopMenu> menu;
  EXPECT_FALSE(OpenInstaller(disk(1), dialogs_, &menu));
  EXPECT_THAT(dialogs_.captions, ElementsAre("FEHLER"));
  EXPECT_EQ(dialogs_.texts[0], "Die Datei BWCC.DLL ist nicht vorhanden!\rDas Programm wird abgebrochen!");

  // An empty file is enough, since the check asks for its presence and not its contents.
  WriteFileBytes(dir_.file("system/BWCC.DLL"), "");
  // The file is there but lacks the required entries; it gets the same message as a missing one.
  WriteFileBytes(disk(1) + "/INSTALL.INI", "[INFO]\nNAME=x\n");
  EXPECT_FALSE(OpenInstaller(disk(1), dialogs_, &menu));
  EXPECT_EQ(dialogs_.captions.back(), "Fehler");
  EXPECT_EQ(dialogs_.texts.back(),
            "Die Datei \"INSTALL.INI\" wurde nicht gefunden oder ist fehlerhaft. Die Installation wird abgebrochen!");

  makeTwoDiskSet();
  WriteFileBytes(dir_.file("keinverzeichnis"), "");
  env_.set("XDG_DATA_HOME", dir_.file("keinverzeichnis/data"));
  EXPECT_FALSE(OpenInstaller(disk(1), dialogs_, &menu));
  EXPECT_EQ(dialogs_.texts.back(), "Keine Verbindung zum Program Manager.");
  EXPECT_EQ(dialogs_.captions.back(), "Fehler");

  env_.set("XDG_DATA_HOME", dir_.file("data"));
  auto w = OpenInstaller(disk(1), dialogs_, &menu);
  ASSERT_TRUE(w);
  // Still the three boxes of the failed attempts: a successful start shows none.
  EXPECT_EQ(dialogs_.captions.size(), 3u);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->focusWidget(), w->startButton());
}

TEST_F(WindowTest, TheDiskDialogWantsTheMarker) {
  // Disk 2's directory exists but has no marker yet, so the directory proposed to the dialog is
  // not accepted as it stands.
  makeMarkers(1);
  DiskChangeDialog dialog(2, QString::fromStdString(disk(2)));
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "Diskettenwechel");
  EXPECT_EQ(dialog.objectName(), "DLG_WECHSEL");
  EXPECT_EQ(dialog.findChild<QLabel*>("100")->text(), "Bitte legen Sie die\nDiskette 2\nins Laufwerk und drücken Sie OK");
  for (const char* id : {"1", "2", "browse", "directory"}) {
    QWidget* c = dialog.findChild<QWidget*>(id);
    ASSERT_TRUE(c) << id;
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(c)->text(QAccessible::Name).isEmpty()) << id;
  }
  // OK without the disk only beeps; the dialog stays open.
  QTest::mouseClick(dialog.findChild<QPushButton*>("1"), Qt::LeftButton);
  EXPECT_TRUE(dialog.isVisible());
  // Disk 1's marker is not disk 2's.
  dialog.directoryEdit()->setText(QString::fromStdString(disk(1)));
  QTest::mouseClick(dialog.findChild<QPushButton*>("1"), Qt::LeftButton);
  EXPECT_TRUE(dialog.isVisible());
  // The marker is an empty file named after the disk; with it the same button closes the dialog.
  WriteFileBytes(disk(2) + "/DISK2", "");
  dialog.directoryEdit()->setText(QString::fromStdString(disk(2)));
  QTest::mouseClick(dialog.findChild<QPushButton*>("1"), Qt::LeftButton);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.directory().toStdString(), disk(2));

  DiskChangeDialog refused(2, QString::fromStdString(disk(2)));
  refused.show();
  // Disk 2 has its marker by now, so the rejection comes from the button and not from a missing
  // disk.
  QTest::mouseClick(refused.findChild<QPushButton*>("2"), Qt::LeftButton);
  EXPECT_EQ(refused.result(), QDialog::Rejected);
}

}  // namespace
}  // namespace install
