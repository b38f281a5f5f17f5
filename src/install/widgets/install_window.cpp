/*
 * Runs the installation from a window that is also the InstallerUi handed to the Installer.
 * OpenInstaller makes the checks, builds and shows the window, then attaches the menu. Start calls
 * Installer::start synchronously; the Installer reports through setPhase and showStatus, and
 * processMessages lets clicks, timer ticks and close requests in meanwhile. The handlers can
 * therefore run in the middle of the work, and busy_, phase_, closeWhenIdle_ and ending_ decide
 * what they may do. The progress shown runs on its own timer and catches up with
 * Installer::percent.
 */
#include "install/widgets/install_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <cstdio>

#include "base/os.h"
#include "install/widgets/pictures.h"
#include "platform/windirs.h"

// The help page lives in the static library's resources, which a program links in only when
// asked.
static void InitInstallResources() { Q_INIT_RESOURCE(install); }

namespace install {
namespace {

// Milliseconds between two calls of tick, each of which swaps the cyclist's frame and moves the
// shown percentage on.
constexpr int kProgressTickMs = 300;
constexpr int kCyclistY = 198;
constexpr int kBannerY = 193;

// The size is fixed here because placeControls only moves the buttons. The hint doubles as
// accessible name, since the caption alone says little to a screen reader.
QPushButton* PictureButton(QWidget* parent, const char* id, const QString& text, const QString& hint) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(id));
  b->setFixedSize(69, 39);
  b->setToolTip(hint);
  b->setAccessibleName(hint);
  QFont f = b->font();
  f.setBold(true);
  f.setPixelSize(15);
  b->setFont(f);
  return b;
}

}  // namespace

InstallWindow::InstallWindow(InstallIni ini, const std::string& sourceDir, InstallerDialogs& dialogs, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs) {
  // Has to run before showHelp opens its qrc: page. The helper stands outside the namespace
  // because Q_INIT_RESOURCE does not work inside one.
  InitInstallResources();
  const QString caption = QString::fromStdString(ini.name);
  setWindowTitle(caption);
  setAccessibleName(caption);
  // A picture that fails to load leaves picture_ null; paintEvent then leaves the space empty and
  // the installation goes on.
  if (!ini.bitmap.empty())
    picture_.load(QString::fromStdString(base::os::ResolveCase(sourceDir + "/" + ini.bitmap)));
  // Copied before ini is moved into the Installer on the next line; the name and the bitmap are
  // read above for the same reason. The menu starts as null and comes later through setMenu.
  const std::string proposedTarget = ini.mainDirectory;
  installer_ = std::make_unique<Installer>(std::move(ini), *this, nullptr);

  sourceLabel_ = new QLabel(QStringLiteral("Startverzeichnis:"), this);
  sourceLabel_->setObjectName(QStringLiteral("600"));
  source_ = new QLineEdit(QString::fromStdString(sourceDir), this);
  source_->setObjectName(QStringLiteral("700"));
  source_->setAccessibleName(QStringLiteral("Startverzeichnis:"));
  sourceLabel_->setBuddy(source_);
  targetLabel_ = new QLabel(QStringLiteral("Zielverzeichnis:"), this);
  targetLabel_->setObjectName(QStringLiteral("601"));
  target_ = new QLineEdit(QString::fromStdString(proposedTarget), this);
  target_->setObjectName(QStringLiteral("701"));
  target_->setAccessibleName(QStringLiteral("Zielverzeichnis:"));
  targetLabel_->setBuddy(target_);
  for (QLabel* l : {sourceLabel_, targetLabel_}) l->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));

  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("800"));
  status_->setAlignment(Qt::AlignCenter);
  status_->setStyleSheet(QStringLiteral("color: white;"));
  status_->setAccessibleName(QStringLiteral("Status"));
  status_->hide();

  start_ = PictureButton(this, "500", QStringLiteral("Start"), QStringLiteral("Start: Installation beginnen"));
  stop_ = PictureButton(this, "501", QStringLiteral("Stop"), QStringLiteral("Stop: Kopieren anhalten"));
  exit_ = PictureButton(this, "502", QStringLiteral("EXIT"), QStringLiteral("EXIT: Installation beenden"));
  // Matches Phase::kInput, the initial value of phase_: setPhase has not run yet, so the starting
  // state of the controls is set by hand here and by status_->hide() above.
  stop_->setEnabled(false);
  connect(start_, &QPushButton::clicked, this, &InstallWindow::startInstallation);
  connect(stop_, &QPushButton::clicked, this, &InstallWindow::stopCopying);
  connect(exit_, &QPushButton::clicked, this, &InstallWindow::exitInstaller);
  setTabOrder(source_, target_);
  setTabOrder(target_, start_);
  setTabOrder(start_, stop_);
  setTabOrder(stop_, exit_);

  auto* help = new QShortcut(QKeySequence::HelpContents, this);
  connect(help, &QShortcut::activated, this, &InstallWindow::showHelp);

  progressTimer_.setInterval(kProgressTickMs);
  connect(&progressTimer_, &QTimer::timeout, this, &InstallWindow::tick);
  placeControls();
  start_->setFocus();
}

InstallWindow::~InstallWindow() = default;

void InstallWindow::setMenu(DesktopMenu* menu) { installer_->setMenu(menu); }

// Lays the controls out in a block 400 pixels wide, centred by x0. In a window 800 wide x0 is 200,
// so the edits begin at 314 and the buttons at 204, 364 and 533. The vertical positions are fixed
// and do not follow the height.
void InstallWindow::placeControls() {
  const int x = x0();
  sourceLabel_->setGeometry(x + 114, 170, 200, 16);
  source_->setGeometry(x + 114, 190, 250, 24);
  targetLabel_->setGeometry(x + 114, 225, 200, 16);
  target_->setGeometry(x + 114, 245, 250, 24);
  status_->setGeometry(x, 155, 400, 20);
  start_->move(x + 4, 285);
  stop_->move(x + 164, 285);
  exit_->move(x + 333, 285);
}

void InstallWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeControls();
}

// Keeps the cyclist between the banners. START ends at x = 101 and ZIEL begins at width() - 101;
// at 100 % the left edge is width() - 161, so the 60 pixel wide figure just touches ZIEL. In a
// window 800 wide, 50 % gives 100 + 539 * 50 / 100 = 369.
int InstallWindow::cyclistX() const { return 100 + (width() - 261) * shownPercent_ / 100; }

void InstallWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QLinearGradient sky(0, 0, 0, height());
  sky.setColorAt(0, QColor(10, 40, 110));
  sky.setColorAt(1, QColor(60, 120, 200));
  p.fillRect(rect(), sky);
  if (!picture_.isNull()) {
    QImage shown = picture_;
    // Only shrinks, never enlarges. From y = 8 with at most 140 pixels the picture ends at 148,
    // above the status line at 155. A 400 x 280 picture in a window 800 wide becomes 200 x 140 and
    // is drawn at x = 300.
    if (shown.height() > 140 || shown.width() > width() - 20)
      shown = shown.scaled(width() - 20, 140, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    p.drawImage((width() - shown.width()) / 2, 8, shown);
  }
  if (progressMode_) {
    DrawBanner(p, 1, kBannerY, QStringLiteral("START"));
    DrawBanner(p, width() - 101, kBannerY, QStringLiteral("ZIEL"));
    DrawRoad(p, 1, 243, width() - 1, 249);
    DrawCyclist(p, cyclistX(), kCyclistY, frame_);
  } else {
    // Beside the edits the banners are shorter, clear of the buttons below.
    DrawBanner(p, x0() + 4, 188, QStringLiteral("START"), 36);
    DrawBanner(p, x0() + 4, 243, QStringLiteral("ZIEL"), 36);
  }
  // The credit line, white on a grey shadow.
  const QString credit = QString::fromUtf8("Korven 1.1 · Sunmeadow´s Adressverwaltung");
  p.setPen(QColor(90, 90, 90));
  p.drawText(11, height() - 39, credit);
  p.setPen(Qt::white);
  p.drawText(10, height() - 40, credit);
}

void InstallWindow::tick() {
  frame_ ^= 1;
  const int target = installer_->percent();
  // Covers two thirds of the gap per tick but at least 4, so the end is reached despite integer
  // division; min prevents overshooting. Towards 100 the value goes 1, 67, 89, 96, 100. It never
  // moves backwards here.
  if (shownPercent_ < target) shownPercent_ = std::min(target, shownPercent_ + std::max(4, (target - shownPercent_) * 2 / 3));
  status_->setAccessibleDescription(QStringLiteral("%1 % kopiert").arg(shownPercent_));
  update();
}

void InstallWindow::startInstallation() {
  // busy_ keeps a second start out while the first is still on the stack, since events are handled
  // during the work.
  if (busy_ || phase_ != Phase::kInput) return;
  busy_ = true;
  Installer::Outcome outcome = installer_->start(source_->text().toStdString(), target_->text().toStdString());
  busy_ = false;
  switch (outcome) {
    case Installer::Outcome::kFocusSource:
      source_->setFocus();
      break;
    case Installer::Outcome::kDoneEndInstaller:
      // The desktop took the entries, as the old Program Manager acknowledged them: the
      // installer ends.
      QTimer::singleShot(0, this, &InstallWindow::exitInstaller);
      return;
    case Installer::Outcome::kDone:
    case Installer::Outcome::kIncomplete:
      exit_->setFocus();
      break;
    default:
      break;
  }
  // Makes good a close request that closeEvent put off. The zero timer lets this handler return
  // before the window closes.
  if (closeWhenIdle_ && exit_->isEnabled()) QTimer::singleShot(0, this, &InstallWindow::exitInstaller);
}

// Only asks the Installer to stop. EXIT is enabled at once, although setPhase disables it for
// kCopying; the next setPhase sets it by phase again.
void InstallWindow::stopCopying() {
  installer_->requestStop();
  exit_->setEnabled(true);
}

void InstallWindow::exitInstaller() {
  progressTimer_.stop();
  // Must be set before close(), which calls closeEvent directly; otherwise the close could be
  // refused there.
  ending_ = true;
  close();
}

// Closing by the window frame is refused during work or while EXIT is disabled, and remembered
// only if busy_ is set, because only startInstallation looks at closeWhenIdle_ afterwards. EXIT
// itself comes through with ending_ set and is accepted even during work.
void InstallWindow::closeEvent(QCloseEvent* event) {
  if (!ending_ && (busy_ || !exit_->isEnabled())) {
    // A close request during work waits until the work allows EXIT.
    closeWhenIdle_ = busy_;
    event->ignore();
    return;
  }
  progressTimer_.stop();
  event->accept();
  emit finished();
}

void InstallWindow::messageBox(std::string_view text, std::string_view caption, BoxIcon icon) {
  dialogs_.messageBox(this, text, caption, icon);
}

std::optional<std::string> InstallWindow::askForDisk(int disk, const std::string& proposed) {
  return dialogs_.askForDisk(this, disk, proposed);
}

void InstallWindow::processMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void InstallWindow::setPhase(Phase phase) {
  phase_ = phase;
  const bool progress = phase != Phase::kInput && phase != Phase::kPreparing;
  // Acts only on a change of mode, so moving between two progress phases neither resets the
  // cyclist to 1 nor restarts the timer.
  if (progress != progressMode_) {
    progressMode_ = progress;
    for (QWidget* w : {static_cast<QWidget*>(sourceLabel_), static_cast<QWidget*>(source_),
                       static_cast<QWidget*>(targetLabel_), static_cast<QWidget*>(target_)})
      w->setVisible(!progress);
    status_->setVisible(progress);
    if (progress) {
      shownPercent_ = 1;
      progressTimer_.start();
    } else {
      progressTimer_.stop();
    }
  }
  start_->setEnabled(phase == Phase::kInput);
  stop_->setEnabled(phase == Phase::kCopying);
  exit_->setEnabled(phase == Phase::kInput || phase == Phase::kPreparing || phase == Phase::kDone);
  update();
}

void InstallWindow::showStatus(std::string_view text) {
  // The size is passed along because a string_view need not end in a zero.
  status_->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  status_->setAccessibleName(QStringLiteral("Status: ") + status_->text());
}

// Holds the caller until the cyclist has caught up with the real percentage, in event loops of 50
// ms so that tick can run. Only tick raises shownPercent_, so without the isActive test the loop
// would never end once exitInstaller has stopped the timer.
void InstallWindow::waitForProgress() {
  while (shownPercent_ < installer_->percent() && progressTimer_.isActive()) {
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
  }
}

bool InstallWindow::runProgram(const std::string& path) {
  // Read before the callback below can minimise the window, so that the state found here is the
  // one restored.
  const bool wasMaximized = isMaximized();
  bool started = RunProgramAndWait(
      path,
      [this] {
        setAttribute(Qt::WA_ShowWithoutActivating, true);
        showMinimized();
      },
      [this] { processMessages(); });
  if (started) {
    // Cleared before the window is shown again, so that it may become active once the program has
    // ended.
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    if (wasMaximized)
      showMaximized();
    else
      showNormal();
  }
  return started;
}

void InstallWindow::showHelp() {
  QDialog dialog(this);
  dialog.setWindowTitle(QStringLiteral("Hilfe zur Installation"));
  auto* browser = new QTextBrowser(&dialog);
  browser->setObjectName(QStringLiteral("help"));
  browser->setAccessibleName(QStringLiteral("Hilfe zur Installation"));
  browser->setSource(QUrl(QStringLiteral("qrc:/install/help/install.html")));
  auto* close = new QPushButton(QStringLiteral("Schließen"), &dialog);
  connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(browser);
  layout->addWidget(close, 0, Qt::AlignRight);
  dialog.resize(560, 480);
  dialog.exec();
}

std::unique_ptr<InstallWindow> OpenInstaller(const std::string& sourceDir, InstallerDialogs& dialogs,
                                             std::optional<DesktopMenu>* menu) {
  // No window exists yet, so this message and the next have no parent.
  if (!ControlLibraryPresent(platform::SystemDirectory(), sourceDir)) {
    dialogs.messageBox(nullptr, kBwccMissingText, "FEHLER", BoxIcon::kStop);
    return nullptr;
  }
  InstallIni ini;
  IniProblem problem = ReadInstallIni(sourceDir, &ini);
  if (problem.kind != IniProblem::kNone) {
    dialogs.messageBox(nullptr, IniProblemText(problem), "Fehler", BoxIcon::kStop);
    return nullptr;
  }
  auto window = std::make_unique<InstallWindow>(std::move(ini), sourceDir, dialogs);
  if (QScreen* screen = QApplication::primaryScreen()) window->setGeometry(screen->availableGeometry());
  window->showMaximized();
  std::string reason;
  *menu = DesktopMenu::Connect(&reason);
  // The message box shows a fixed text; the actual reason goes to stderr only. Returning null
  // destroys the window already shown.
  if (!*menu) {
    std::fprintf(stderr, "install: %s\n", reason.c_str());
    dialogs.messageBox(window.get(), "Keine Verbindung zum Program Manager.", "Fehler", BoxIcon::kExclamation);
    return nullptr;
  }
  // Points into the caller's optional, which therefore must outlive the window and not be reset
  // meanwhile; main declares it before the window for that order of destruction. The dialogs are
  // held by reference and need the same.
  window->setMenu(&**menu);
  window->startButton()->setFocus();
  return window;
}

}  // namespace install
