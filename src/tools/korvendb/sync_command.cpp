// korvendb sync: the card file and one CardDAV address book brought in step, both ways.
#include "tools/korvendb/sync_command.h"

#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>

#include "cardfile/core/card_file.h"
#include "cardfile/core/host.h"
#include "cardfile/core/opening.h"
#include "cardfile/core/schema.h"
#include "carddav/core/dav_sync.h"
#include "carddav/net/qt_transport.h"
#include "base/charset.h"
#include "engine/errors.h"
#include "platform/file_bytes.h"

namespace korvendb {

// Gathers what one sync run needs from the command line, the companion file and a password file or
// prompt, then opens the card file and hands everything to carddav::RunSync. Arguments and address
// are checked before the password is read or asked for, so a wrong call ends early. Failures go
// through Fail and give exit code 1; the summary of a good run goes to stdout, notes and the
// prompt to stderr.
const char kSyncUsage[] =
    "sync DATEI [URL] [--user NAME] [--password-file DATEI] [--accept-certificate SHA256]\n"
    "                        Kartei mit einem CardDAV-Adressbuch abgleichen (in beide Richtungen); URL und\n"
    "                        Benutzer merkt sich die Kartei in DATEI.sync, das Kennwort nie: es steht in der\n"
    "                        ersten Zeile der Kennwortdatei oder wird am Terminal erfragt";

namespace {

// Stdout is flushed first so that earlier output stays ahead of the message when both streams
// share a terminal. The constant result lets callers end with return Fail(...).
int Fail(const std::string& text) {
  std::fflush(stdout);
  std::fprintf(stderr, "korvendb: %s\n", text.c_str());
  return 1;
}

// The first line of the file, without its line end.
bool ReadPasswordFile(const std::string& path, std::string* password, std::string* why) {
  // Without a line end the whole content is the password, since substr then runs to npos; an empty
  // file gives an empty password and still counts as read.
  std::string bytes;
  if (platform::ReadFileBytes(path, &bytes) != 0) {
    *why = "Kennwortdatei nicht lesbar: " + path;
    return false;
  }
  *password = bytes.substr(0, bytes.find_first_of("\r\n"));
  return true;
}

// Asked at the terminal without echo.
bool AskPassword(const std::string& user, std::string* password) {
  if (!isatty(STDIN_FILENO)) return false;
  std::fprintf(stderr, "Kennwort für %s: ", user.c_str());
  std::fflush(stderr);
  termios old{};
  tcgetattr(STDIN_FILENO, &old);
  termios quiet = old;
  quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
  tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  std::getline(std::cin, *password);
  // The saved settings go back at once, or the user's shell would stay without echo after the
  // program ends.
  tcsetattr(STDIN_FILENO, TCSANOW, &old);
  std::fputc('\n', stderr);
  return true;
}

}  // namespace

int SyncCommand(const std::vector<std::string>& a) {
  std::string path, url, user, passwordFile, certificate;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == "--user" && i + 1 < a.size()) user = a[++i];
    else if (a[i] == "--password-file" && i + 1 < a.size()) passwordFile = a[++i];
    else if (a[i] == "--accept-certificate" && i + 1 < a.size()) certificate = a[++i];
    else if (path.empty()) path = a[i];
    else if (url.empty()) url = a[i];
    else return Fail("Zu viele Angaben: " + a[i]);
  }
  if (path.empty()) return Fail(std::string("Aufruf: korvendb ") + kSyncUsage);
  if (!cardfile::IsCardFile(path)) return Fail("Keine Kartei (oder nicht lesbar): " + path);

  const std::string statePath = carddav::SyncStatePath(path);
  carddav::SyncState state;
  std::string message;
  if (!carddav::ReadSyncState(statePath, &state, &message)) return Fail(message);
  if (url.empty()) url = state.url;
  if (url.empty()) return Fail("Keine Adresse des Adressbuchs angegeben (URL)");
  // User and certificate are taken over only for the remembered address. With another URL both
  // stay empty unless given as options, so an accepted fingerprint is not carried to a different
  // server.
  if (user.empty() && state.url == url) user = state.user;
  if (certificate.empty() && state.url == url) certificate = state.certificate;
  std::string why;
  if (!carddav::UrlIsSafe(url, &why)) return Fail(why);

  std::string password;
  // The file wins over the prompt. With neither a file nor a user nothing is asked and the
  // password stays empty.
  if (!passwordFile.empty()) {
    if (!ReadPasswordFile(passwordFile, &password, &why)) return Fail(why);
  } else if (!user.empty() && !AskPassword(user, &password)) {
    return Fail("Kein Kennwort: --password-file DATEI angeben (erste Zeile: das Kennwort)");
  }

  // QCoreApplication takes argc by reference and needs argv for its whole life, so both are locals
  // declared before it.
  int argc = 1;
  char name[] = "korvendb";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);

  cardfile::QuietHost host;
  cardfile::CardFileSession session(host);
  if (!session.Open(path, false)) return Fail("Kartei kann nicht geöffnet werden: " + path);
  cardfile::CardFile file(session);
  carddav::CardFileCards cards(file);
  carddav::SyncOptions options;
  options.url = url;
  options.user = user;
  options.certificate = certificate;
  // Fields and groups count from 1, the label arrays from 0: field 1 goes to fields[0].
  for (int f = 1; f <= exchange::kOrdinaryFields; ++f) options.labels.fields[f - 1] = session.Settings().Label(f);
  for (int g = 1; g <= exchange::kGroups; ++g) options.labels.groups[g - 1] = session.Settings().GroupName(g);

  carddav::QtTransport transport(user, password, certificate);
  carddav::SyncReport report = carddav::RunSync(cards, transport, statePath, options);
  session.Close();
  for (const std::string& note : report.notes) std::fprintf(stderr, "korvendb: %s\n", note.c_str());
  if (!report.ok) {
    if (const auto& problem = transport.certificateProblem()) {
      return Fail(report.message + "\n" + problem->description + "\nFingerabdruck (SHA-256): " + problem->fingerprint +
                  "\nNach Prüfung des Fingerabdrucks: --accept-certificate " + problem->fingerprint);
    }
    // A sum above 0 means part of the work was done before the failure: with 2 cards uploaded and
    // nothing else, the message also lists those 2.
    if (report.uploaded + report.fetched + report.deleted + report.conflicts > 0)
      return Fail(report.message + "\nBis dahin: " + carddav::SummaryText(report) +
                  "; der nächste Abgleich macht den Rest");
    return Fail(report.message + (report.authFailed ? "; nichts wurde geändert" : ""));
  }
  std::printf("%s\n", carddav::SummaryText(report).c_str());
  return 0;
}

}  // namespace korvendb
