/*
 * Shows the sync dialog and drives a run from it. The constructor fills the fields from the
 * companion file and the secret store; synchronise() checks the address, builds a transport and
 * hands it with the options to the caller's run_, once more for each certificate the user newly
 * trusts, and showResult() reports the end. The run is called directly from the button's handler,
 * so the window stays alive only through the events handled in progress() and in the transport's
 * wait. In that time reject() cancels the run instead of closing the dialog.
 */
#include "carddav/ui/sync_dialog.h"

#include <qt6keychain/keychain.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "carddav/core/sync_state.h"
#include "carddav/net/qt_transport.h"
#include "platform/prompt_service.h"

namespace carddav::ui {

namespace {

// Kept passwords are filed under this name; with another one, those already stored are no longer
// found.
constexpr const char* kKeychainService = "Korven CardDAV";

QString Q(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }
// Trims, so blanks pasted around the address or the user do not end up in the request or in the
// keychain key.
std::string S(const QString& text) { return text.trimmed().toStdString(); }

std::string KeychainKey(const std::string& url, const std::string& user) { return user + "@" + url; }

// Waits for a secret-store job.
void RunJob(QKeychain::Job& job) {
  QEventLoop loop;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
  // The jobs live on the caller's stack and are read after the loop ends, so they must not delete
  // themselves.
  job.setAutoDelete(false);
  // Without a usable secret store the job then fails, where the library could otherwise fall back
  // to storing the password as plain text.
  job.setInsecureFallback(false);
  job.start();
  loop.exec();
}

// Any failure gives an empty string, so a locked or absent store looks the same as no kept
// password and the user simply types it.
std::string KeptPassword(const std::string& url, const std::string& user) {
  QKeychain::ReadPasswordJob job(QString::fromLatin1(kKeychainService));
  job.setKey(Q(KeychainKey(url, user)));
  RunJob(job);
  return job.error() == QKeychain::NoError ? job.textData().toStdString() : std::string();
}

bool KeepPassword(const std::string& url, const std::string& user, const std::string& password, std::string* why) {
  QKeychain::WritePasswordJob job(QString::fromLatin1(kKeychainService));
  job.setKey(Q(KeychainKey(url, user)));
  job.setTextData(Q(password));
  RunJob(job);
  if (job.error() == QKeychain::NoError) return true;
  *why = "Das Kennwort konnte nicht im Schlüsselbund des Desktops gespeichert werden (" +
         job.errorString().toStdString() + "); es wird nirgends sonst gespeichert.";
  return false;
}

void ForgetPassword(const std::string& url, const std::string& user) {
  QKeychain::DeletePasswordJob job(QString::fromLatin1(kKeychainService));
  job.setKey(Q(KeychainKey(url, user)));
  RunJob(job);
}

}  // namespace

// The order must follow the members of PasswordStore: read, keep, forget.
PasswordStore DesktopPasswordStore() { return {KeptPassword, KeepPassword, ForgetPassword}; }

SyncDialog::SyncDialog(std::string cardTablePath, exchange::CardLabels labels, Runner run, std::function<void()> help,
                       PasswordStore passwords, QWidget* parent)
    : QDialog(parent),
      path_(std::move(cardTablePath)),
      labels_(std::move(labels)),
      run_(std::move(run)),
      passwords_(std::move(passwords)) {
  setWindowTitle(QStringLiteral("Synchronisieren"));
  setObjectName(QStringLiteral("DLG_SYNC"));
  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(QStringLiteral("Gleicht die Kartei mit einem CardDAV-Adressbuch auf einem Server ab: "
                                          "neue, geänderte und gelöschte Karten gehen in beide Richtungen."),
                           this);
  intro->setWordWrap(true);
  layout->addWidget(intro);
  auto* form = new QFormLayout;
  url_ = new QLineEdit(this);
  url_->setObjectName(QStringLiteral("url"));
  url_->setPlaceholderText(QStringLiteral("https://server.example/dav/addressbooks/benutzer/adressen/"));
  user_ = new QLineEdit(this);
  user_->setObjectName(QStringLiteral("user"));
  password_ = new QLineEdit(this);
  password_->setObjectName(QStringLiteral("password"));
  password_->setEchoMode(QLineEdit::Password);
  keep_ = new QCheckBox(QStringLiteral("Kennwort im &Schlüsselbund des Desktops merken"), this);
  keep_->setObjectName(QStringLiteral("keep"));
  // The buddy lets the letter after & in the label move the focus to the field. The accessible
  // name is the same text without the marks: "&Benutzername:" becomes "Benutzername".
  auto addRow = [&](const QString& text, QWidget* field) {
    auto* label = new QLabel(text, this);
    label->setBuddy(field);
    field->setAccessibleName(QString(text).remove('&').remove(':'));
    form->addRow(label, field);
  };
  addRow(QStringLiteral("&Adresse des Adressbuchs:"), url_);
  addRow(QStringLiteral("&Benutzername:"), user_);
  addRow(QStringLiteral("&Kennwort:"), password_);
  form->addRow(QString(), keep_);
  layout->addLayout(form);
  bar_ = new QProgressBar(this);
  bar_->setAccessibleName(QStringLiteral("Fortschritt"));
  // A range of 0 to 0 would show the moving "busy" bar before anything runs.
  bar_->setRange(0, 1);
  bar_->setValue(0);
  bar_->setTextVisible(false);  // until a run shows how far it is
  layout->addWidget(bar_);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("status"));
  status_->setWordWrap(true);
  // Selectable, so that an error message can be copied.
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  status_->setAccessibleName(QStringLiteral("Ergebnis"));
  status_->setMinimumWidth(460);
  layout->addWidget(status_);
  auto* buttons = new QDialogButtonBox(this);
  start_ = buttons->addButton(QStringLiteral("S&ynchronisieren"), QDialogButtonBox::AcceptRole);
  start_->setDefault(true);
  close_ = buttons->addButton(QStringLiteral("Schließen"), QDialogButtonBox::RejectRole);
  QPushButton* helpButton = buttons->addButton(QStringLiteral("&Hilfe"), QDialogButtonBox::HelpRole);
  layout->addWidget(buttons);
  connect(start_, &QPushButton::clicked, this, &SyncDialog::synchronise);
  connect(close_, &QPushButton::clicked, this, &SyncDialog::reject);
  // Captures help by value, since the parameter is gone by the time the button is clicked. It may
  // be empty, hence the test.
  connect(helpButton, &QPushButton::clicked, this, [help] {
    if (help) help();
  });

  // What the card file remembers: address, user, an accepted certificate; the password only
  // in the secret store.
  SyncState state;
  std::string message;
  if (ReadSyncState(SyncStatePath(path_), &state, &message)) {
    url_->setText(Q(state.url));
    user_->setText(Q(state.user));
    certificate_ = state.certificate;
    // The keychain key is made of both values, so the secret store is not asked before a card file
    // has been paired with both.
    if (!state.url.empty() && !state.user.empty()) {
      const std::string kept = passwords_.read(state.url, state.user);
      password_->setText(Q(kept));
      hadKept_ = !kept.empty();
      keep_->setChecked(hadKept_);
    }
  } else {
    // The fields stay empty, but the dialog can still be used.
    status_->setText(Q(message));
  }
  (url_->text().isEmpty() ? url_ : password_->text().isEmpty() ? password_ : static_cast<QWidget*>(start_))->setFocus();
}

SyncDialog::~SyncDialog() = default;

// Escape and the window's close button arrive here as well as the Schließen button. Closing is
// held back during a run because synchronise() is still on the stack and uses this dialog's
// members.
void SyncDialog::reject() {
  if (running_) {
    // Abbrechen: the run stops after the step under way; both sides stay consistent.
    cancel_ = true;
    // Setting cancel_ alone would take effect only at the next progress call; this also ends a
    // request that is still waiting for its answer.
    if (transport_) transport_->Cancel();
    status_->setText(QStringLiteral("Wird abgebrochen …"));
    return;
  }
  QDialog::reject();
}

// Events are handled during a run, so the start button has to be disabled or a click would start a
// second run inside the first. The close button stays enabled as Abbrechen and takes the focus,
// which the disabled widgets lose.
void SyncDialog::setRunning(bool running) {
  running_ = running;
  for (QWidget* w : {static_cast<QWidget*>(url_), static_cast<QWidget*>(user_), static_cast<QWidget*>(password_),
                     static_cast<QWidget*>(keep_), static_cast<QWidget*>(start_)})
    w->setEnabled(!running);
  close_->setText(running ? QStringLiteral("Abbrechen") : QStringLiteral("Schließen"));
  if (running) close_->setFocus();
}

// With done 3 and total 40 the text ends in "(3 von 40)" and the bar stands at 3 of 40. With total
// 0 the range becomes 0 to 0, which Qt draws as busy.
bool SyncDialog::progress(const std::string& text, long done, long total) {
  status_->setText(Q(text) + (total > 0 ? QStringLiteral(" (%1 von %2)").arg(done).arg(total) : QString()));
  bar_->setTextVisible(total > 0);
  bar_->setRange(0, total > 0 ? static_cast<int>(total) : 0);
  if (total > 0) bar_->setValue(static_cast<int>(done));
  // Abbrechen is answered between the steps.
  QCoreApplication::processEvents();
  // False asks the run to stop; reject() may have set the flag during the event handling just
  // above.
  return !cancel_;
}

void SyncDialog::synchronise() {
  const std::string url = S(url_->text()), user = S(user_->text());
  // Not trimmed like the address and the user, since blanks may belong to a password.
  const std::string password = password_->text().toStdString();
  std::string why;
  if (!UrlIsSafe(url, &why)) {
    status_->setText(Q(why));
    url_->setFocus();
    return;
  }
  // Goes round again only after the user has trusted a new certificate. The transport takes the
  // accepted fingerprint when it is built, so each pass needs a new one.
  for (;;) {
    SyncOptions options;
    options.url = url;
    options.user = user;
    options.labels = labels_;
    options.certificate = certificate_;
    options.progress = [this](const std::string& text, long done, long total) { return progress(text, done, total); };
    QtTransport transport(user, password, certificate_);
    // Lets reject() reach the transport during the run. It is a local of this pass, so the pointer
    // is cleared as soon as the run returns.
    transport_ = &transport;
    // Reset for each pass, or an earlier Abbrechen would stop this run at its first progress call.
    cancel_ = false;
    setRunning(true);
    report_ = run_(options, transport);
    setRunning(false);
    transport_ = nullptr;
    const auto& problem = transport.certificateProblem();
    // Only a failed run with a certificate problem leads to the question. If the refused
    // certificate is the one already accepted, asking again could not change the result.
    if (report_.ok || !problem || problem->fingerprint == certificate_) break;
    // A certificate no authority vouches for: only when the user says so, and only this one.
    const std::string question = "Der Server weist sich mit einem Zertifikat aus, dem das System nicht vertraut.\r\r" +
                                 problem->description + "\r\rFingerabdruck (SHA-256):\r" + problem->fingerprint +
                                 "\r\rVergleichen Sie den Fingerabdruck mit dem des Servers. Diesem Zertifikat für "
                                 "diese Kartei vertrauen?";
    // Enter and Escape keep the certificate out; only the button says yes.
    if (platform::Prompts().ask(question, "Nicht vertrauen", "", "Vertrauen") != 3) break;
    // Stays set in the dialog, so the next pass and later runs accept this certificate without
    // asking.
    certificate_ = problem->fingerprint;
  }
  // Stored only after a successful run, so a mistyped password is not kept. If the store refuses
  // it, the reason becomes a note and the sync still counts as successful.
  if (report_.ok && keep_->isChecked() && !user.empty()) {
    std::string why2;
    if (!passwords_.keep(url, user, password, &why2)) report_.notes.push_back(why2);
  } else if (report_.ok && !keep_->isChecked() && hadKept_) {
    // Not to be kept any more.
    passwords_.forget(url, user);
    hadKept_ = false;
  }
  showResult();
}

// Success shows the counts, failure the reason and, if any step was done, the counts so far; the
// notes follow in both cases.
void SyncDialog::showResult() {
  QString text;
  if (report_.ok) {
    text = Q(SummaryText(report_));
    // A run may end while the bar is still in the busy range or short of its total; 1 of 1 shows
    // it full either way.
    bar_->setRange(0, 1);
    bar_->setValue(1);
    if (report_.conflicts > 0)
      text += QStringLiteral("\nKarten, die auf beiden Seiten geändert wurden, stehen jetzt zweimal in der Kartei "
                             "und sind markiert.");
  } else {
    // The bar stops where the run stopped (not running on as "busy").
    if (bar_->maximum() == 0) {
      bar_->setRange(0, 1);
      bar_->setValue(0);
      bar_->setTextVisible(false);
    }
    text = Q(report_.message) + (report_.authFailed ? QStringLiteral("\nEs wurde nichts geändert.") : QString());
    // True once any of the four counts is above zero, for example after two uploads and nothing
    // else.
    const bool begun = report_.uploaded + report_.fetched + report_.deleted + report_.conflicts > 0;
    if (begun) text += QStringLiteral("\nBis dahin: ") + Q(SummaryText(report_)) + ".";
    if (begun || report_.cancelled)
      text += QStringLiteral("\nBeide Seiten sind stimmig; der nächste Abgleich macht den Rest.");
  }
  // At most five notes are shown so the label stays small: of 8 notes, 5 appear and the line below
  // counts the other 3.
  for (size_t i = 0; i < report_.notes.size() && i < 5; ++i) text += "\n" + Q(report_.notes[i]);
  if (report_.notes.size() > 5) text += QStringLiteral("\n… und %1 weitere Hinweise").arg(report_.notes.size() - 5);
  status_->setText(text);
}

}  // namespace carddav::ui
