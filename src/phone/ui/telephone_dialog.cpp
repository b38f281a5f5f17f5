/*
 * Turns button clicks, timer ticks and the close of the window into calls on telephone_ and
 * dialler_, and shows what comes back through the DiallerHost callbacks at the end. telephone_
 * holds the numbers, the history and the handset state; the widgets are copied into it before a
 * dial and refreshed from it afterwards. Calls that may wait for the modem go through run(), which
 * counts them in running_. A close that arrives while one is running is kept in closeAsked_ and
 * carried out by the outermost run(), so the port is not closed under a working dialler.
 */
#include "phone/ui/telephone_dialog.h"

#include <QAccessible>
#include <QAbstractItemView>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "phone/ui/qt_serial_port.h"
#include "platform/prompt_service.h"
#include "platform/waits.h"
#include "resources/help_contexts.h"

namespace phone::ui {
namespace {

// Same order as telephone_.numbers and edits_: index i belongs to field i + 1 of DialField. The &
// marks the Alt key and is taken out again for the accessible names.
const char* const kNumberLabels[5] = {"Telefon &1", "&Fax 1", "A&utotelefon", "Telefon &2", "Fa&x 2"};

// A small telephone picture for the dial buttons beside the numbers.
QIcon DialIcon() {
  QPixmap pm(20, 20);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1.5));
  p.setBrush(QColor(127, 0, 0));
  QPainterPath path;
  path.addRoundedRect(QRectF(3, 2, 6, 5), 2, 2);
  path.addRoundedRect(QRectF(3, 13, 6, 5), 2, 2);
  p.drawPath(path);
  p.drawLine(QPointF(5, 7), QPointF(5, 13));
  p.setPen(QPen(Qt::black, 1.2));
  // Three arcs around (12, 10) with radii 4, 7 and 10, open to the right. Qt counts angles in
  // sixteenths of a degree, so each runs from -40° over 80° to +40°.
  for (int r = 4; r <= 10; r += 3) p.drawArc(QRectF(12 - r, 10 - r, 2 * r, 2 * r), -40 * 16, 80 * 16);
  return QIcon(pm);
}

}  // namespace

// The drawn handset: a 3-pixel black outline; ear and mouth pieces filled dark red while the
// line is taken.
class HandsetView : public QWidget {
 public:
  explicit HandsetView(QWidget* parent) : QWidget(parent) {
    setFixedSize(142, 160);
    setAccessibleName(QStringLiteral("Hörer aufgelegt"));
  }
  void setLifted(bool lifted) {
    lifted_ = lifted;
    setAccessibleName(lifted ? QStringLiteral("Hörer abgehoben") : QStringLiteral("Hörer aufgelegt"));
    QAccessibleEvent e(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&e);
    // repaint() draws at once, where update() would wait for the event loop while a dialler action
    // may still be running.
    repaint();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::black, 3);
    p.setPen(pen);
    // The handle between the two pieces.
    QPainterPath handle;
    // Two open curves, the second being the first moved 16 pixels to the right. They end at y 37
    // and 112, the lower edge of the upper piece (7 + 30) and the upper edge of the lower one.
    // Without NoBrush Qt would fill the open curves.
    handle.moveTo(30, 37);
    handle.cubicTo(56, 60, 56, 90, 30, 112);
    handle.moveTo(46, 37);
    handle.cubicTo(72, 60, 72, 90, 46, 112);
    p.setBrush(Qt::NoBrush);
    p.drawPath(handle);
    p.setBrush(lifted_ ? QBrush(QColor(127, 0, 0)) : QBrush(Qt::white));
    p.drawRoundedRect(QRectF(20, 7, 36, 30), 15, 15);
    p.drawRoundedRect(QRectF(20, 112, 36, 30), 15, 15);
  }

 private:
  bool lifted_ = false;
};

// The members are built in the order of their declaration, and each needs the one before: port_ is
// moved out of options_, dialler_ refers to *port_, and telephone_ refers to dialler_. Keep that
// order in the header. The dialler gets *this as its host before any widget exists, and the
// callbacks use status_ and handset_, so it must not report anything until those are made.
TelephoneDialog::TelephoneDialog(ModemSettings& settings, const DialCard* card, int chosenField,
                                 TelephoneDialogOptions options, QWidget* parent)
    : QDialog(parent),
      options_(std::move(options)),
      port_(options_.port ? std::move(options_.port) : std::make_unique<QtSerialPort>()),
      dialler_(settings, *port_, *this, options_.deviceOf, options_.timing),
      telephone_(settings, dialler_) {
  setObjectName(QStringLiteral("DLG_TELEFON"));
  setWindowTitle(QStringLiteral("Telefon"));
  // Must come before the widgets are filled, since the edits and the history box below take their
  // texts from telephone_.
  telephone_.Start(card, chosenField);

  handset_ = new HandsetView(this);

  auto* numbers = new QGridLayout;
  if (card && !card->name.empty()) {
    auto* name = new QLabel(QString::fromStdString(card->name));
    name->setObjectName(QStringLiteral("name"));
    name->setAccessibleName(QStringLiteral("Name"));
    QFont f = name->font();
    f.setBold(true);
    name->setFont(f);
    numbers->addWidget(name, 0, 0, 1, 3);
  }
  for (int i = 0; i < 5; ++i) {
    auto* edit = new QLineEdit(QString::fromStdString(telephone_.numbers[i]));
    edit->setObjectName(QString::number(kFirstNumberEdit + i));
    edit->setMaxLength(static_cast<int>(kNumberEditChars));
    QString label = QString::fromUtf8(kNumberLabels[i]);
    // "&Fax 1" becomes "Fax 1", which names the edit, and "Fax 1 wählen" names the button beside
    // it.
    QString plain = QString(label).remove(QLatin1Char('&'));
    edit->setAccessibleName(plain);
    auto* l = new QLabel(label + QLatin1Char(':'));
    l->setBuddy(edit);
    QPushButton* dial = button(kFirstNumberButton + i, QString(), plain + QStringLiteral(" wählen"));
    dial->setIcon(DialIcon());
    dial->setToolTip(plain + QStringLiteral(" wählen"));
    connect(dial, &QPushButton::clicked, this, [this, i] {
      run([this, i] {
        readEdits();
        // Fields count from 1, the arrays from 0: the button in the row of edits_[0] dials field
        // 1.
        telephone_.DialField(i + 1);
      });
    });
    edits_[i] = edit;
    numbers->addWidget(l, i + 1, 0);
    numbers->addWidget(edit, i + 1, 1);
    numbers->addWidget(dial, i + 1, 2);
  }

  box_ = new QComboBox;
  box_->setObjectName(QString::number(kNumberBox));
  box_->setEditable(true);
  // Enter in the edit line must not add an item, because done() takes the box's items back as the
  // history.
  box_->setInsertPolicy(QComboBox::NoInsert);
  box_->lineEdit()->setMaxLength(static_cast<int>(kNumberBoxChars));
  box_->setAccessibleName(QStringLiteral("Nummer"));
  box_->lineEdit()->setAccessibleName(QStringLiteral("Nummer"));
  box_->view()->setAccessibleName(QStringLiteral("Zuletzt gewählte Nummern"));
  auto* boxLabel = new QLabel(QStringLiteral("&Nummer:"));
  boxLabel->setBuddy(box_);
  showList();
  box_->setEditText(QString());
  numbers->addWidget(boxLabel, 6, 0);
  numbers->addWidget(box_, 6, 1, 1, 2);

  auto* keypad = new QGridLayout;
  // As on a telephone: 1 2 3 / 4 5 6 / 7 8 9 / * 0 #.
  const int order[12] = {kKeypadZero + 1, kKeypadZero + 2, kKeypadZero + 3, kKeypadZero + 4,
                         kKeypadZero + 5, kKeypadZero + 6, kKeypadZero + 7, kKeypadZero + 8,
                         kKeypadZero + 9, kKeypadStar,     kKeypadZero,     kKeypadHash};
  for (int k = 0; k < 12; ++k) {
    int id = order[k];
    // The ids of the digits follow each other from kKeypadZero, so the difference is the digit
    // itself.
    QString text = id == kKeypadStar ? QStringLiteral("&*")
                   : id == kKeypadHash ? QStringLiteral("&#")
                                       : QStringLiteral("&") + QString::number(id - kKeypadZero);
    QString name = id == kKeypadStar ? QStringLiteral("Stern: letzte Ziffer löschen")
                   : id == kKeypadHash ? QStringLiteral("Raute: Nummer löschen")
                                       : QStringLiteral("Ziffer ") + QString::number(id - kKeypadZero);
    QPushButton* b = button(id, text, name);
    b->setFixedWidth(40);
    connect(b, &QPushButton::clicked, this, [this, id] {
      telephone_.Keypad(id);
      showBuffer();
    });
    // Row and column follow from the position in order: k = 9, the star, lands in row 3, column 0,
    // and k = 10, the zero, beside it.
    keypad->addWidget(b, k / 3, k % 3);
  }

  auto* actions = new QVBoxLayout;
  QPushButton* take = button(kTakeLine, QStringLiteral("Ab&heben"));
  QPushButton* hang = button(kHangUp, QStringLiteral("Auf&legen"));
  QPushButton* autoDial = button(kAutoDial, QStringLiteral("&Aut.Wahl"), QStringLiteral("Automatische Wahlwiederholung"));
  QPushButton* dialBox = button(kDialBox, QStringLiteral("&Wählen"));
  for (QPushButton* b : {take, hang, autoDial, dialBox}) actions->addWidget(b);
  actions->addStretch();
  connect(take, &QPushButton::clicked, this, [this] { run([this] { telephone_.TakeLine(); }); });
  connect(hang, &QPushButton::clicked, this, [this] {
    run([this] {
      telephone_.HangUp();
      // offHook() and lineLost() refresh the drawing themselves; after hanging up it is done here.
      handsetChanged();
    });
  });
  connect(autoDial, &QPushButton::clicked, this, [this] {
    run([this] {
      readEdits();
      telephone_.AutoDial(box_->currentText().toStdString());
    });
  });
  connect(dialBox, &QPushButton::clicked, this, [this] {
    run([this] {
      readEdits();
      QString text = box_->currentText();
      telephone_.DialBox(text.toStdString());
      showList();
      // Puts back the text that was dialled, even if the edit line changed while the call ran.
      box_->setEditText(text);
    });
  });

  status_ = new QLabel;
  status_->setObjectName(QString::number(kStatusLine));
  status_->setAccessibleName(QStringLiteral("Status"));
  status_->setFrameShape(QFrame::Panel);
  status_->setFrameShadow(QFrame::Sunken);
  status_->setMinimumHeight(fontMetrics().height() + 6);

  QPushButton* ok = button(1, QStringLiteral("OK"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  QPushButton* help = button(kHelpButton, QStringLiteral("&Hilfe"));
  connect(help, &QPushButton::clicked, this, [this] {
    if (options_.help) options_.help(resources::kHelpTelephone);
  });
  QPushButton* modem = button(kModemButton, QStringLiteral("&s"), QStringLiteral("Setup für Modem"));
  modem->setToolTip(QStringLiteral("Setup für Modem"));
  connect(modem, &QPushButton::clicked, this, [this] {
    if (options_.modemSetup) options_.modemSetup();
    // The setup may have left another window in front, so the dialog is brought back.
    activateWindow();
    raise();
  });
  // Cancel: a hidden button; Escape and the window's close box close without the history.
  QPushButton* cancel = button(2, QString(), QStringLiteral("Abbrechen"));
  cancel->setFixedSize(1, 1);
  cancel->setFlat(true);
  cancel->setFocusPolicy(Qt::NoFocus);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* left = new QVBoxLayout;
  left->addWidget(handset_);
  left->addStretch();
  auto* top = new QHBoxLayout;
  top->addLayout(left);
  top->addLayout(numbers, 1);
  top->addLayout(keypad);
  top->addLayout(actions);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(status_, 1);
  bottom->addWidget(modem);
  bottom->addWidget(help);
  bottom->addWidget(ok);
  bottom->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(bottom);

  if (options_.desktop) {
    // The number buttons and "Wählen" stay enabled and reach the desktop through this hook.
    // settings is captured by reference and must outlive the dialog.
    telephone_.dialOnDesktop = [this, &settings](const std::string& number) { dialOnDesktop(settings, number); };
    for (QPushButton* b : {take, hang, autoDial}) b->setEnabled(false);
    status(QStringLiteral("Gewählt wird über den Desktop (tel:).").toStdString());
  }

  poll_.setInterval(options_.pollIntervalMs);
  connect(&poll_, &QTimer::timeout, this, [this] { run([this] { dialler_.Poll(); }); });
  poll_.start();
}

// Covers a dialog destroyed without done(). After a done() the dialler is closed a second time
// here.
TelephoneDialog::~TelephoneDialog() {
  poll_.stop();
  dialler_.Close();
}

QPushButton* TelephoneDialog::button(int id, const QString& text, const QString& name) {
  // Placed by the layouts, which give the keyboard order: numbers, keypad, actions, OK.
  auto* b = new QPushButton(text);
  b->setObjectName(QString::number(id));
  // In a QDialog buttons are auto-default, so Enter would press whichever has the focus. Switched
  // off, Enter stays with OK.
  b->setAutoDefault(false);
  b->setAccessibleName(name.isEmpty() ? QString(text).remove(QLatin1Char('&')) : name);
  return b;
}

void TelephoneDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A dialog hidden and shown again gets another show event; the chosen number must not be dialled
  // twice. A chosenField outside 1 to 5 dials nothing.
  if (shownOnce_) return;
  shownOnce_ = true;
  if (telephone_.chosenField >= 1 && telephone_.chosenField <= 5) {
    int field = telephone_.chosenField;
    QTimer::singleShot(100, this, [this, field] {
      run([this, field] {
        readEdits();
        telephone_.DialField(field);
      });
    });
  }
}

// telephone_.numbers does not follow the typing, so each action that may dial calls this first.
void TelephoneDialog::readEdits() {
  for (int i = 0; i < 5; ++i) telephone_.numbers[i] = edits_[i]->text().toStdString();
}

void TelephoneDialog::showList() {
  // clear() and the first addItem() both change the edit line of an editable box, so its text is
  // saved before and set again last. Index -1 leaves no history entry selected.
  QString text = box_->currentText();
  box_->clear();
  for (const std::string& n : telephone_.list) box_->addItem(QString::fromStdString(n));
  box_->setCurrentIndex(-1);
  box_->setEditText(text);
}

// Replaces the whole edit line, including text typed there by hand.
void TelephoneDialog::showBuffer() { box_->setEditText(QString::fromStdString(telephone_.numberBuffer)); }

void TelephoneDialog::dialOnDesktop(ModemSettings& settings, const std::string& number) {
  std::string uri;
  const DesktopDialResult result = DialThroughDesktop(number, DialRules(settings), options_.openUri, &uri);
  const std::string text = DesktopDialText(result, number, uri);
  // A number handed over only changes the status line; every other result also puts up a message.
  if (result == DesktopDialResult::kHandedOver) {
    status(text);
    return;
  }
  // The line no longer names the number handed over before, which was not this one.
  status("Nicht gewählt: " + number);
  platform::Prompts().ask(text, "Ok", "", "");
}

void TelephoneDialog::handsetChanged() { handset_->setLifted(telephone_.handsetLifted); }

// Actions can nest: a poll tick landing inside a dial raises running_ from 1 to 2, and a close
// asked for then waits until both have returned. Once a close is pending, new actions are dropped.
void TelephoneDialog::run(const std::function<void()>& action) {
  if (closeAsked_) return;
  ++running_;
  action();
  --running_;
  if (running_ == 0 && closeAsked_) {
    int result = *closeAsked_;
    // Cleared before closing, or run() would refuse every action if the dialog were shown again.
    closeAsked_.reset();
    done(result);
  }
}

// OK, Escape and the close box all end here. During an action the call only notes the result, the
// latest one winning, and run() calls again with running_ at 0.
void TelephoneDialog::done(int result) {
  if (running_ > 0) {
    // A command is waiting for the modem: end the wait first, close when it has returned.
    closeAsked_ = result;
    dialler_.Abandon();
    return;
  }
  // Stopped first, so that no tick polls a closed dialler.
  poll_.stop();
  if (result == QDialog::Accepted) {
    // Only the box's items become the history; a number merely typed into the edit line is not
    // added. Any result but Accepted skips this and Accept().
    telephone_.list.clear();
    for (int i = 0; i < box_->count(); ++i) telephone_.list.push_back(box_->itemText(i).toStdString());
    telephone_.Accept();
  }
  dialler_.Close();  // no hang-up commands
  QDialog::done(result);
}

QString TelephoneDialog::statusText() const { return status_->text(); }

void TelephoneDialog::offHook() {
  telephone_.handsetLifted = true;
  handsetChanged();
}

void TelephoneDialog::status(const std::string& utf8) {
  status_->setText(QString::fromStdString(utf8));
  // Drawn at once, so that a message shows even while the action reporting it goes on.
  status_->repaint();
}

void TelephoneDialog::busy() {
  // Posted: the redial runs from the event loop, after the answer's pause.
  QTimer::singleShot(0, this, [this] {
    // The texts are read when the redial runs, so edits made since the busy answer count. With a
    // close pending, run() drops the redial.
    run([this] {
      readEdits();
      telephone_.BusyAnswer(box_->currentText().toStdString());
    });
  });
}

void TelephoneDialog::lineLost() {
  // Both flags are cleared before the view is refreshed, as handsetChanged() reads handsetLifted.
  telephone_.autoRedial = false;
  telephone_.handsetLifted = false;
  handsetChanged();
}

void TelephoneDialog::waitWithMessages(uint32_t ms) { platform::WaitWithMessages(ms); }

uint32_t TelephoneDialog::tickCount() { return platform::TickCount(); }

}  // namespace phone::ui
