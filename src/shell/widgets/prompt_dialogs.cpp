/*
 * Puts the program's questions, notices and file choices on screen as Qt windows and turns what
 * the user does into plain answers for the calling code. The service at the end builds a dialog
 * for a question, hangs it on the window PromptParent finds, runs it modally and maps the outcome
 * to a number, a text or a yes or no. Message windows work differently: they stay open without
 * blocking and are kept in a map by id until closed. Program texts pass through DisplayText on
 * their way to the widgets.
 */
#include "shell/widgets/prompt_dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "base/text_util.h"
#include "shell/widgets/pictures.h"

namespace shell {

// The view need not end in a zero byte, so its size goes along. The pair "\r\n" must be replaced
// before the single "\r": "a\r\nb" becomes "a\nb", while the other order would give "a\n\nb" with
// an empty line in between.
QString DisplayText(std::string_view utf8) {
  QString s = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return s;
}

// Looks for the modal window first, so that a prompt raised from inside a dialog lies above that
// dialog and not behind it. A caller can get nullptr, and its dialog then has no parent.
QWidget* PromptParent() {
  if (QWidget* w = QApplication::activeModalWidget()) return w;
  if (QWidget* w = QApplication::activeWindow()) return w;
  // Reached when no window of the program is active, for instance while the user works in another
  // program. The main window is found by its object name, so the two spellings must stay the same.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("Korvenmdiwindow")) return w;
  return nullptr;
}

// ---- three-button prompt ----

ThreeButtonDialog::ThreeButtonDialog(QWidget* parent, std::string_view text, std::string_view b1,
                                     std::string_view b2, std::string_view b3)
    : QDialog(parent) {
  setObjectName(QStringLiteral("DLG_DREIBUTTON"));
  setWindowTitle(QStringLiteral("Korven"));
  auto* label = new QLabel(DisplayText(text), this);
  label->setObjectName(QStringLiteral("100"));
  label->setAlignment(Qt::AlignCenter);
  // Lines break only where the text itself has a break; the dialog grows to the widest line.
  label->setWordWrap(false);
  label->setMinimumWidth(260);
  auto* row = new QHBoxLayout;
  row->addStretch();
  std::string_view captions[3] = {b1, b2, b3};
  QPushButton* first = nullptr;
  for (int i = 0; i < 3; ++i) {
    // A button without a caption is not there at all: hidden, it would still reach a screen
    // reader as a button without a name.
    if (captions[i].empty()) continue;
    // Captions are held in buffers of 20 characters.
    auto* b = new QPushButton(DisplayText(base::Utf8Prefix(captions[i], 20)), this);
    b->setObjectName(QString::number(i + 1));
    b->setMinimumWidth(90);
    // The button's position is also the dialog's result: left, middle and right end exec with 1, 2
    // and 3, whichever of them exist. With the captions "", "Ja" and "Nein" the answers are
    // therefore 2 and 3, not 1 and 2.
    connect(b, &QPushButton::clicked, this, [this, i] { done(i + 1); });
    row->addWidget(b);
    buttons_[i] = b;
    if (!first && !captions[i].empty()) first = b;
  }
  row->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label, 1);
  layout->addSpacing(8);
  layout->addLayout(row);
  // The leftmost button that exists answers Enter. With three empty captions there is none, and
  // only Escape or closing ends the dialog.
  if (first) {
    first->setDefault(true);
    first->setFocus();
  }
}

// Gives nullptr for an id outside 1 to 3 and also for a button left out because its caption was
// empty, so callers must check.
QPushButton* ThreeButtonDialog::button(int id) const { return id >= 1 && id <= 3 ? buttons_[id - 1] : nullptr; }

// QDialog's own reject would end with 0, which is no button number. The 2 is given even when the
// second button does not exist.
void ThreeButtonDialog::reject() { done(2); }

// ---- message window ----

MessageWindow::MessageWindow(QWidget* parent, std::string_view text)
    : QFrame(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), text_(DisplayText(text)) {
  setObjectName(QStringLiteral("MessageWindow"));
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(2);
  // The keyboard focus stays in the window the user was working in.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAutoFillBackground(true);
  // The widest line decides the width, since the text may have several; it is measured in the same
  // font that paintEvent draws with.
  int textWidth = 0;
  QFontMetrics fm(font());
  for (const QString& line : text_.split(QLatin1Char('\n'))) textWidth = std::max(textWidth, fm.horizontalAdvance(line));
  int w = widthFor(textWidth);
  QRect screen = QApplication::primaryScreen() ? QApplication::primaryScreen()->geometry() : QRect(0, 0, 1024, 768);
  // Centred on the primary screen: a window 300 wide on a screen of 1024 × 768 starts at x = 362
  // and y = 328. The screen's own origin is added because it need not be (0, 0).
  setGeometry(screen.x() + (screen.width() - w) / 2, screen.y() + (screen.height() - kHeight) / 2, w, kHeight);
}

// The limit applies to the sum, not to the text: 80 gives 180 and so 300, 99 still gives 300, but
// 100 gives exactly 200 and stays 200.
int MessageWindow::widthFor(int textPixelWidth) {
  int w = textPixelWidth + 100;
  return w < 200 ? 300 : w;
}

void MessageWindow::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter p(this);
  p.drawPixmap(10, 10, Picture(QStringLiteral(":/pictures/info.svg"), QSize(48, 64)));
  // The picture ends at x = 58, so the text is moved in by 12 to start at 62. For a text of width
  // t the window is at least t + 100 wide, which leaves t + 28 for the text.
  QRect textArea(50, 10, width() - 60, height() - 20);
  p.drawText(textArea.adjusted(12, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

// ---- text input ----

TextInputDialog::TextInputDialog(QWidget* parent, std::string_view label, std::string_view initial,
                                 size_t maxLength)
    : QDialog(parent) {
  setObjectName(QStringLiteral("DLG_TEXTEINGABE"));
  setWindowTitle(QStringLiteral("Texteingabe"));
  auto* l = new QLabel(DisplayText(base::Utf8Prefix(label, 19)), this);
  l->setObjectName(QStringLiteral("100"));
  edit_ = new QLineEdit(DisplayText(initial), this);
  edit_->setObjectName(QStringLiteral("101"));
  // The limit counts one more than may be typed: 21 allows 20 characters. A longer initial text is
  // cut by this call too. With 0 the field keeps Qt's own limit.
  if (maxLength > 1) edit_->setMaxLength(static_cast<int>(maxLength - 1));
  edit_->setMinimumWidth(240);
  l->setBuddy(edit_);
  auto* box = new QDialogButtonBox(this);
  QPushButton* ok = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("1"));
  ok->setDefault(true);
  QPushButton* cancel = box->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("2"));
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(l);
  row->addWidget(edit_, 1);
  layout->addLayout(row);
  layout->addWidget(box);
  edit_->selectAll();
  edit_->setFocus();
}

QString TextInputDialog::text() const { return edit_->text(); }

// ---- delete confirmation ----

DeleteConfirmDialog::DeleteConfirmDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("DLG_DATENLOESCHEN"));
  setWindowTitle(QStringLiteral("Daten löschen"));
  // Without tracking, Qt reports mouse moves only while a mouse button is held down. The labels
  // and buttons need it as well, because the mouse is over them and not over the bare dialog for
  // much of the way.
  setMouseTracking(true);
  pictureLabel_ = new QLabel(this);
  pictureLabel_->setObjectName(QStringLiteral("picture"));
  pictureLabel_->setFixedSize(96, 72);
  pictureLabel_->setMouseTracking(true);
  pictureLabel_->setAccessibleName(QStringLiteral("Bild: Papierkorb"));
  auto* question = new QLabel(QStringLiteral("Sollen die markierten Daten gelöscht werden?"), this);
  question->setMouseTracking(true);
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName(QStringLiteral("1"));
  cancel_ = new QPushButton(QStringLiteral("Abbrechen"), this);
  cancel_->setObjectName(QStringLiteral("2"));
  // Enter pressed straight away answers Abbrechen, so deleting takes a deliberate choice.
  cancel_->setDefault(true);
  for (QPushButton* b : {ok_, cancel_}) {
    b->setMinimumWidth(90);
    b->setMouseTracking(true);
    b->installEventFilter(this);
  }
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  auto* top = new QHBoxLayout;
  top->addWidget(pictureLabel_);
  top->addWidget(question, 1);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok_);
  row->addWidget(cancel_);
  row->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(row);
  showPicture(7000);
}

// The number and the pixmap change together here, so picture_ can be relied on to tell what is
// shown; mouseMoveEvent does so.
void DeleteConfirmDialog::showPicture(int picture) {
  picture_ = picture;
  pictureLabel_->setPixmap(NumberedPicture(picture, QSize(96, 72)));
}

// A button changes the picture once and then disarms itself while arming the other, so further
// moves on it load nothing. From OK straight to Abbrechen the picture goes 7004, 7005, and back on
// OK 7004 again. The event is passed on, so the buttons still react as usual.
bool DeleteConfirmDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
    if (watched == ok_ && armedOk_) {
      armedOk_ = false;
      armedCancel_ = true;
      showPicture(7004);
    } else if (watched == cancel_ && armedCancel_) {
      armedCancel_ = false;
      armedOk_ = true;
      showPicture(7005);
    }
  }
  return QDialog::eventFilter(watched, event);
}

void DeleteConfirmDialog::mouseMoveEvent(QMouseEvent* event) {
  // Buttons pass their unused moves on to the dialog: those do not count as the dialog's own.
  QWidget* under = childAt(event->position().toPoint());
  if (under == ok_ || under == cancel_) return QDialog::mouseMoveEvent(event);
  // Does nothing when both buttons are armed and 7000 is already showing, which spares drawing the
  // picture anew for each move across the dialog.
  if (!armedOk_ || !armedCancel_ || picture_ != 7000) {
    armedOk_ = armedCancel_ = true;
    showPicture(7000);
  }
  QDialog::mouseMoveEvent(event);
}

// ---- the service ----

int QtPromptService::ask(std::string_view text, std::string_view b1, std::string_view b2, std::string_view b3) {
  ThreeButtonDialog dialog(PromptParent(), text, b1, b2, b3);
  int r = dialog.exec();
  // A result outside 1 to 3 counts as 2, the same answer as Escape.
  return r >= 1 && r <= 3 ? r : 2;
}

platform::MessageWindowId QtPromptService::openMessageWindow(std::string_view text) {
  auto* w = new MessageWindow(PromptParent(), text);
  w->show();
  w->raise();
  // Paints at once instead of waiting for the event loop, which the caller may not return to while
  // it works.
  w->repaint();
  platform::MessageWindowId id = next_++;
  // The map holds a guarded pointer, as the parent window owns the message window too and may
  // delete it first; the entry then reads as null. Ids count up from 1 and are not handed out
  // again.
  windows_.insert(id, w);
  return id;
}

// An unknown id, a second call with the same id or a window already deleted with its parent all
// give a null pointer here, and nothing happens.
void QtPromptService::closeMessageWindow(platform::MessageWindowId id) {
  QPointer<MessageWindow> w = windows_.take(id);
  if (w) {
    w->hide();
    delete w.data();
  }
}

bool QtPromptService::enterText(std::string_view label, std::string_view initial, size_t maxLength,
                                std::string* result) {
  TextInputDialog dialog(PromptParent(), label, initial, maxLength);
  // On cancel the caller's string is left untouched.
  if (dialog.exec() != QDialog::Accepted) return false;
  std::string text = dialog.text().toStdString();
  *result = maxLength > 0 ? base::Utf8Prefix(text, maxLength - 1) : text;
  return true;
}

bool QtPromptService::confirmDelete() {
  DeleteConfirmDialog dialog(PromptParent());
  return dialog.exec() == QDialog::Accepted;
}

// Builds a list of captions, roles and answers for the chosen set, makes the buttons from it and
// afterwards looks up the answer of the one clicked. The order in each list matters: the first
// entry becomes the default button and the last the one for Escape, so Escape means Nein for
// Ja/Nein but Abbrechen for Ja/Nein/Abbrechen.
int QtPromptService::messageBox(std::string_view text, std::string_view caption, platform::BoxButtons buttons, platform::BoxIcon icon) {
  QMessageBox box(PromptParent());
  box.setWindowTitle(DisplayText(caption));
  box.setText(DisplayText(text));
  switch (icon) {
    case platform::BoxIcon::kInformation: box.setIcon(QMessageBox::Information); break;
    case platform::BoxIcon::kQuestion: box.setIcon(QMessageBox::Question); break;
    case platform::BoxIcon::kWarning: box.setIcon(QMessageBox::Warning); break;
    case platform::BoxIcon::kStop: box.setIcon(QMessageBox::Critical); break;
    case platform::BoxIcon::kNone: break;
  }
  struct B {
    const char* text;
    QMessageBox::ButtonRole role;
    int answer;
  };
  std::vector<B> list;
  // Each set must fill the list with at least one entry, because front() and back() are used
  // below. A new BoxButtons value needs its own case here.
  switch (buttons) {
    case platform::BoxButtons::kOk: list = {{"OK", QMessageBox::AcceptRole, platform::kIdOk}}; break;
    case platform::BoxButtons::kOkCancel:
      list = {{"OK", QMessageBox::AcceptRole, platform::kIdOk}, {"Abbrechen", QMessageBox::RejectRole, platform::kIdCancel}};
      break;
    case platform::BoxButtons::kYesNo:
      list = {{"Ja", QMessageBox::YesRole, platform::kIdYes}, {"Nein", QMessageBox::NoRole, platform::kIdNo}};
      break;
    case platform::BoxButtons::kYesNoCancel:
      list = {{"Ja", QMessageBox::YesRole, platform::kIdYes},
              {"Nein", QMessageBox::NoRole, platform::kIdNo},
              {"Abbrechen", QMessageBox::RejectRole, platform::kIdCancel}};
      break;
    case platform::BoxButtons::kRetryCancel:
      list = {{"Wiederholen", QMessageBox::AcceptRole, platform::kIdRetry}, {"Abbrechen", QMessageBox::RejectRole, platform::kIdCancel}};
      break;
  }
  // Answers are tied to the button objects and not to positions, since Qt arranges the buttons by
  // role in the order usual on the platform.
  std::vector<std::pair<QAbstractButton*, int>> made;
  for (const B& b : list) made.emplace_back(box.addButton(QString::fromUtf8(b.text), b.role), b.answer);
  box.setDefaultButton(static_cast<QPushButton*>(made.front().first));
  box.setEscapeButton(made.back().first);
  box.exec();
  for (auto& [button, answer] : made)
    if (box.clickedButton() == button) return answer;
  // Reached when the box ended without a click being recorded, as when code rejects it; the answer
  // is then that of the Escape button.
  return made.back().second;
}

void SetUpFileDialog(QFileDialog& dialog, const platform::FileChoice& choice) {
  dialog.setWindowTitle(DisplayText(choice.title));
  dialog.setDirectory(QString::fromStdString(choice.directory));
  // Qt's own dialog is used, so the German labels set below take effect; a system dialog may
  // ignore them.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  dialog.setAcceptMode(choice.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Saving must accept a name that does not exist yet, while opening insists on an existing file.
  dialog.setFileMode(choice.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  QStringList filters;
  for (const std::string& f : choice.filters) filters << QString::fromStdString(f);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  // Comes after setDirectory, as a bare file name is looked up in the directory the dialog shows.
  if (!choice.fileName.empty()) dialog.selectFile(QString::fromStdString(choice.fileName));
  dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Suchen in:"));
  dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Dateiname:"));
  dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Dateityp:"));
  dialog.setLabelText(QFileDialog::Accept, choice.save ? QStringLiteral("Speichern") : QStringLiteral("Öffnen"));
  dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Abbrechen"));
}

std::optional<std::string> QtPromptService::chooseFile(const platform::FileChoice& choice) {
  QFileDialog dialog(PromptParent());
  SetUpFileDialog(dialog, choice);
  // Cancelling and an empty selection look the same to the caller: no value.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}

}  // namespace shell
