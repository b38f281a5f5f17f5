// Card files open as the program holds them, synced through a real Radicale server.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cardfile/core/card_file.h"
#include "cardfile/core/host.h"
#include "cardfile/core/opening.h"
#include "carddav/core/dav_sync.h"
#include "carddav/net/qt_transport.h"
#include "command_output.h"
#include "base/charset.h"
#include "engine/dates.h"
#include "engine/errors.h"
#include "engine/state.h"
#include "radicale_server.h"
#include "temp_dir.h"

// One card file, open in its own work areas.
class Side {
 public:
  explicit Side(const std::string& path) : path_(path), session_(host_) {
    EXPECT_TRUE(session_.Open(path, false)) << path;
    file_ = std::make_unique<cardfile::CardFile>(session_);
    cards_ = std::make_unique<carddav::CardFileCards>(*file_);
  }
  ~Side() { session_.Close(); }

  const std::string& path() const { return path_; }
  cardfile::CardFile& file() { return *file_; }
  carddav::LocalCards& cards() { return *cards_; }

  // A new card (name, first name, town); its record.
  int32_t Add(const std::string& name, const std::string& first = "", const std::string& town = "") {
    cardfile::CardRecord r{};
    for (int f = 1; f <= 17; ++f) r.SetDisplayField(f, "");
    r.DATUM = "  .  .  ";
    r.Feld10 = base::Utf8ToCp1252(name);
    r.Feld9 = base::Utf8ToCp1252(first);
    r.Feld6 = base::Utf8ToCp1252(town);
    std::optional<int32_t> record = file_->Append(r);
    EXPECT_TRUE(record);
    file_->Commit();
    return record.value_or(0);
  }
  void Set(int32_t record, int field, const std::string& utf8) {
    std::optional<cardfile::CardRecord> r = file_->Read(record);
    ASSERT_TRUE(r);
    r->SetDisplayField(field, base::Utf8ToCp1252(utf8));
    ASSERT_TRUE(file_->Write(record, *r));
    file_->Commit();
  }
  void Delete(int32_t record) {
    ASSERT_TRUE(file_->SetDeleted(record, true));
    file_->Commit();
  }
  std::string Field(int32_t record, int field) {
    std::optional<cardfile::CardRecord> r = file_->Read(record);
    if (!r) return "?";
    std::string t = r->DisplayField(field);
    t.erase(t.find_last_not_of(' ') + 1);
    return base::Cp1252ToUtf8(t);
  }
  bool Deleted(int32_t record) {
    std::optional<cardfile::CardRecord> r = file_->Read(record);
    return !r || r->deleted;
  }
  bool Marked(int32_t record) {
    std::optional<cardfile::CardRecord> r = file_->Read(record);
    return r && r->Markieren;
  }
  // Records of the live cards whose name (field 10) is the text.
  std::vector<int32_t> Named(const std::string& name) {
    std::vector<int32_t> found;
    for (int32_t n = 1; n <= file_->Count(); ++n)
      if (!Deleted(n) && Field(n, 10) == name) found.push_back(n);
    return found;
  }
  // The fingerprints of the live cards, sorted: two card files that agree give the same.
  std::vector<std::string> Live(bool withMarks = true) {
    std::vector<std::string> out;
    for (int32_t n = 1; n <= file_->Count(); ++n) {
      bool deleted = false;
      carddav::CardValues v;
      EXPECT_TRUE(cards_->Read(n, &deleted, &v));
      if (!withMarks) v.marked = false;
      if (!deleted) out.push_back(carddav::Fingerprint(v));
    }
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  std::string path_;
  cardfile::QuietHost host_;
  cardfile::CardFileSession session_;
  std::unique_ptr<cardfile::CardFile> file_;
  std::unique_ptr<carddav::CardFileCards> cards_;
};

// Passes requests on, and can stand in for a network that goes away at request n.
class CutTransport : public carddav::Transport {
 public:
  explicit CutTransport(carddav::Transport& inner) : inner_(inner) {}
  carddav::HttpResponse Send(const carddav::HttpRequest& request) override {
    ++count;
    methods.push_back(request.method);
    if (beforeRequest) beforeRequest(count);
    if (cutAt > 0 && count >= cutAt) {
      carddav::HttpResponse r;
      r.reason = "Verbindung abgelehnt (läuft der Server?)";
      return r;
    }
    return inner_.Send(request);
  }
  long cutAt = 0;
  long count = 0;
  std::vector<std::string> methods;
  std::function<void(long)> beforeRequest;

 private:
  carddav::Transport& inner_;
};

class SyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!RadicaleServer::Available()) GTEST_SKIP() << "radicale ist nicht installiert (Debian-Paket radicale)";
    engine::ResetEngine();
    engine::AbortOff();
    engine::InitDates();
    server_ = std::make_unique<RadicaleServer>(dir_.path() + "/server");
    ASSERT_TRUE(server_->Start()) << ReadFileBytes(dir_.path() + "/server/radicale.log");
  }
  void TearDown() override {
    server_.reset();
    engine::ResetEngine();
  }

  // A card file made by korvendb: the sample cards, or an empty one.
  std::string MakeCardFile(const std::string& name, int sampleCards) {
    int rc = -1;
    const std::string dir = dir_.path() + "/" + name;
    if (sampleCards > 0)
      CommandOutput(std::string(KORVENDB_PATH) + " demo " + dir + " " + std::to_string(sampleCards), &rc);
    else
      CommandOutput("mkdir -p " + dir + " && " + KORVENDB_PATH + " create " + dir + "/adressen.dbf", &rc);
    EXPECT_EQ(rc, 0);
    return dir + "/adressen.dbf";
  }

  carddav::SyncReport Sync(Side& side, const std::string& password = "geheim",
                           const std::function<carddav::Transport&(carddav::Transport&)>& wrap = {}) {
    carddav::QtTransport net("anna", password, "");
    carddav::Transport& transport = wrap ? wrap(net) : net;
    carddav::SyncOptions options;
    options.url = server_->url();
    options.user = "anna";
    return carddav::RunSync(side.cards(), transport, carddav::SyncStatePath(side.path()), options);
  }

  // The server's cards as fingerprints of what the card file makes of them, sorted.
  std::vector<std::string> ServerCards(bool withMarks = true) {
    std::vector<std::string> out;
    for (const std::string& v : server_->Cards()) {
      carddav::CardValues values = carddav::CardOfVcard(v, exchange::CardLabels::Defaults()).values;
      if (!withMarks) values.marked = false;
      out.push_back(carddav::Fingerprint(values));
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  TempDir dir_;
  std::unique_ptr<RadicaleServer> server_;
};

inline std::string Summary(const carddav::SyncReport& r) {
  return carddav::SummaryText(r) + (r.ok ? "" : " FEHLER: " + r.message);
}
