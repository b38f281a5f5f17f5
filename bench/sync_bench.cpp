// The sync with a CardDAV address book against a real Radicale on 127.0.0.1: 10,000 cards up
// from one card file, down into a second, then three cards changed in the first and synced
// both ways. What counts is what travels: requests by method and vCards sent, beside the time
// Radicale itself needs to list the collection once (the least any sync asks of it).
//
//   build/bench/sync_bench [ANZAHL]      (10000; needs the Debian package radicale)
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <QCoreApplication>
#include <string>

#include "cardfile/core/card_file.h"
#include "cardfile/core/card_indexes.h"
#include "cardfile/core/host.h"
#include "cardfile/core/opening.h"
#include "cardfile/core/sample_data.h"
#include "carddav/core/dav_protocol.h"
#include "carddav/core/dav_sync.h"
#include "carddav/net/qt_transport.h"
#include "engine/dates.h"
#include "engine/errors.h"
#include "radicale_server.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Processor seconds of this process, and of the server (from /proc).
double OwnCpu() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
pid_t serverPid = 0;
double ServerCpu() {
  FILE* f = std::fopen(("/proc/" + std::to_string(serverPid) + "/stat").c_str(), "r");
  if (!f) return 0;
  char buf[1024] = {};
  size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  std::string stat(buf, n);
  // Fields after the command's closing bracket: 14 utime, 15 stime (clock ticks).
  size_t at = stat.rfind(')');
  long utime = 0, stime = 0;
  std::sscanf(stat.c_str() + at + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld", &utime, &stime);
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Open {
  explicit Open(const std::string& path) : session(host) {
    if (!session.Open(path, false)) std::fprintf(stderr, "Kartei nicht geöffnet: %s\n", path.c_str()), std::exit(1);
  }
  cardfile::QuietHost host;
  cardfile::CardFileSession session;
  cardfile::CardFile file{session};
  carddav::CardFileCards cards{file};
};

carddav::SyncReport Sync(Open& side, const std::string& path, const std::string& url, const char* what) {
  carddav::QtTransport net("anna", "geheim", "");
  carddav::SyncOptions options;
  options.url = url;
  options.user = "anna";
  const auto start = std::chrono::steady_clock::now();
  const double own = OwnCpu(), server = ServerCpu();
  carddav::SyncReport r = carddav::RunSync(side.cards, net, carddav::SyncStatePath(path), options);
  std::printf("%s: %.2f s (Prozessor: Korven %.2f s, Radicale %.2f s); %s; Anfragen %ld (PUT %ld, REPORT %ld, PROPFIND %ld, "
              "DELETE %ld); vCards empfangen %ld\n",
              what, Seconds(start), OwnCpu() - own, ServerCpu() - server,
              (carddav::SummaryText(r) + (r.ok ? "" : " FEHLER " + r.message)).c_str(), r.requests, r.puts, r.reports,
              r.propfinds, r.deletes, r.cardsReceived);
  std::fflush(stdout);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
  if (!RadicaleServer::Available()) {
    std::fprintf(stderr, "radicale ist nicht installiert\n");
    return 1;
  }
  const std::string dir = (std::filesystem::temp_directory_path() / ("korven-sync-bench-" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(dir + "/a");
  std::filesystem::create_directories(dir + "/b");
  engine::AbortOff();
  engine::InitDates();
  RadicaleServer server(dir + "/server");
  if (!server.Start()) return 1;
  serverPid = server.pid();
  const std::string a = dir + "/a/adressen.dbf", b = dir + "/b/adressen.dbf";
  if (!cardfile::WriteSampleCardFile(a, count) || !cardfile::BuildCardFileIndexes(a, {1, 2}, true)) return 1;
  if (!cardfile::WriteSampleCardFile(b, 0) || !cardfile::BuildCardFileIndexes(b, {1, 2}, true)) return 1;
  std::printf("%d Karten, Radicale auf %s\n", count, server.url().c_str());
  {
    Open sa(a), sb(b);
    Sync(sa, a, server.url(), "erster Abgleich, hochladen");
    Sync(sb, b, server.url(), "erster Abgleich der zweiten Kartei");
    Sync(sa, a, server.url(), "nichts geändert");
    for (int32_t record : {17, count / 2, count - 3}) {
      std::optional<cardfile::CardRecord> card = sa.file.Read(record);
      card->Feld11 = "geändert im Bench";
      sa.file.Write(record, *card);
    }
    sa.file.Commit();
    Sync(sa, a, server.url(), "3 Karten geändert: hochladen");
    Sync(sb, b, server.url(), "3 Karten geändert: holen");
  }
  {
    // The peer: Radicale listing every member's ETag once.
    carddav::QtTransport net("anna", "geheim", "");
    const auto start = std::chrono::steady_clock::now();
    carddav::HttpResponse r =
        net.Send({"PROPFIND", server.url(), {{"Depth", "1"}, {"Content-Type", "application/xml"}}, carddav::PropfindEtagsBody()});
    std::printf("Radicale: alle ETags einmal (PROPFIND): %.2f s (HTTP %d, %zu Bytes)\n", Seconds(start), r.status,
                r.body.size());
  }
  server.Stop();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
