// Datei › Synchronisieren…: what it remembers, what it refuses before anything travels, what
// it shows afterwards.
#include "carddav/ui/sync_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <map>

#include "carddav/core/sync_state.h"
#include "temp_dir.h"
#include "unnamed_controls.h"

namespace {

using carddav::SyncOptions;
using carddav::SyncReport;
using carddav::Transport;

// Passwords kept in memory, in place of the desktop's secret store.
struct KeptPasswords {
  std::map<std::string, std::string> kept;
  carddav::ui::PasswordStore store() {
    return {[this](const std::string& url, const std::string& user) { return kept[user + "@" + url]; },
            [this](const std::string& url, const std::string& user, const std::string& password, std::string*) {
              kept[user + "@" + url] = password;
              return true;
            },
            [this](const std::string& url, const std::string& user) { kept.erase(user + "@" + url); }};
  }
};

TEST(SyncDialog, TakesAddressAndUserFromTheCardFileAndShowsWhatTravelled) {
  TempDir dir;
  const std::string table = dir.file("adressen.dbf");
  carddav::SyncState state;
  state.url = "https://dav.example.org/anna/adressen/";
  state.user = "anna";
  std::string message;
  ASSERT_TRUE(carddav::WriteSyncState(carddav::SyncStatePath(table), state, &message));
  std::vector<SyncOptions> runs;
  KeptPasswords passwords;
  passwords.kept["anna@" + state.url] = "alt";
  carddav::ui::SyncDialog dialog(
      table, exchange::CardLabels::Defaults(),
      [&](const SyncOptions& options, Transport&) {
        runs.push_back(options);
        SyncReport r;
        r.ok = true;
        r.uploaded = 2;
        r.conflicts = 1;
        return r;
      },
      {}, passwords.store());
  EXPECT_EQ(dialog.findChild<QLineEdit*>("url")->text().toStdString(), state.url);
  EXPECT_EQ(dialog.findChild<QLineEdit*>("user")->text().toStdString(), "anna");
  EXPECT_EQ(dialog.findChild<QLineEdit*>("password")->echoMode(), QLineEdit::Password);
  EXPECT_EQ(dialog.findChild<QLineEdit*>("password")->text(), "alt");
  EXPECT_TRUE(dialog.findChild<QCheckBox*>("keep")->isChecked());
  EXPECT_TRUE(Unnamed(&dialog).empty());

  // Plain http to another machine would carry the password readable: refused, nothing runs.
  dialog.findChild<QLineEdit*>("url")->setText("http://dav.example.org/anna/adressen/");
  dialog.synchronise();
  EXPECT_TRUE(runs.empty());
  EXPECT_NE(dialog.findChild<QLabel*>("status")->text().indexOf("https://"), -1);

  dialog.findChild<QLineEdit*>("url")->setText(QString::fromStdString(state.url));
  dialog.findChild<QLineEdit*>("password")->setText("geheim");
  dialog.synchronise();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].url, state.url);
  EXPECT_EQ(runs[0].user, "anna");
  const QString shown = dialog.findChild<QLabel*>("status")->text();
  EXPECT_TRUE(shown.startsWith("2 hochgeladen, 0 geholt, 0 gelöscht, 1 Konflikt")) << shown.toStdString();
  EXPECT_NE(shown.indexOf("markiert"), -1);
  EXPECT_EQ(passwords.kept["anna@" + state.url], "geheim") << "kept only in the store, after a run that went through";
  // Unticked: taken out of the store after the next run.
  dialog.findChild<QCheckBox*>("keep")->setChecked(false);
  dialog.synchronise();
  EXPECT_EQ(passwords.kept.count("anna@" + state.url), 0u);
}

TEST(SyncDialog, AWrongPasswordSaysNothingChangedAndIsNotKept) {
  TempDir dir;
  KeptPasswords passwords;
  carddav::ui::SyncDialog dialog(
      dir.file("adressen.dbf"), exchange::CardLabels::Defaults(),
      [&](const SyncOptions&, Transport&) {
        SyncReport r;
        r.authFailed = true;
        r.message = "Der Server hat die Anmeldung abgelehnt: Benutzername oder Kennwort ist falsch (401 Unauthorized)";
        return r;
      },
      {}, passwords.store());
  dialog.findChild<QLineEdit*>("url")->setText("http://127.0.0.1:1/anna/adressen/");
  dialog.findChild<QLineEdit*>("user")->setText("anna");
  dialog.findChild<QLineEdit*>("password")->setText("falsch");
  dialog.findChild<QCheckBox*>("keep")->setChecked(true);
  dialog.synchronise();
  const QString shown = dialog.findChild<QLabel*>("status")->text();
  EXPECT_NE(shown.indexOf("Kennwort ist falsch"), -1);
  EXPECT_NE(shown.indexOf("Es wurde nichts geändert."), -1);
  EXPECT_TRUE(passwords.kept.empty());
}

}  // namespace
