// The sync's pieces without a server: the companion file, the server's answers, the merge of
// a changed card into the server's vCard, and how a record is told from the contact it held.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "carddav/core/card_values.h"
#include "carddav/core/dav_protocol.h"
#include "carddav/core/dav_sync.h"
#include "carddav/core/sync_state.h"
#include "carddav/net/qt_transport.h"
#include "base/charset.h"
#include "exchange/core/vcard.h"
#include "temp_dir.h"

namespace {

using namespace carddav;

TEST(SyncStateFile, KeepsEveryValueAndRefusesWhatIsNoStateFile) {
  TempDir dir;
  SyncState s;
  s.url = "https://dav.example.org/u/anna/adressen/";
  s.user = "anna";
  s.token = "http://radicale.org/ns/sync/\tmit\nZeilenende\\";
  s.entries.push_back({"/u/anna/adressen/a%20b.vcf", "uid-1", 7, "\"e\t1\"", "0123456789abcdef", "-,ab12cd34", Step::kAgreed});
  s.entries.push_back({"/x.vcf", "uid-2", 0, "", "fp", "-", Step::kFetchingMarked});
  s.entries.push_back({"/y.vcf", "uid-3", 3, "", "fp", "-", Step::kUploadingMarked});
  const std::string path = dir.file("adressen.sync");
  std::string message;
  ASSERT_TRUE(WriteSyncState(path, s, &message)) << message;
  SyncState back;
  ASSERT_TRUE(ReadSyncState(path, &back, &message)) << message;
  EXPECT_EQ(SyncStateText(back), SyncStateText(s));
  EXPECT_EQ(back.token, s.token);
  ASSERT_EQ(back.entries.size(), 3u);
  EXPECT_EQ(back.entries[0].etag, "\"e\t1\"");
  EXPECT_EQ(back.entries[1].step, Step::kFetchingMarked);

  // Beside ADRESSEN.DBF it is ADRESSEN.SYNC.
  EXPECT_EQ(SyncStatePath("/k/ADRESSEN.DBF"), "/k/ADRESSEN.SYNC");
  EXPECT_EQ(SyncStatePath("/k/adressen.dbf"), "/k/adressen.sync");
  // Missing: nothing paired yet. Damaged or foreign: said, never taken for an empty pairing
  // (which would upload every card again).
  SyncState none;
  EXPECT_TRUE(ReadSyncState(dir.file("fehlt.sync"), &none, &message));
  EXPECT_TRUE(none.entries.empty());
  for (const char* bad : {"", "KORVEN-SYNC 9\n", "KORVEN-SYNC 1\ncard\t/x\tu\tzwölf\t\t\t\t\n",
                          "KORVEN-SYNC 1\ncard\t/x\tu\t1\t\t\t\tvielleicht\n", "[Sektion]\nkey=value\n"}) {
    WriteFileBytes(dir.file("bad.sync"), bad);
    EXPECT_FALSE(ReadSyncState(dir.file("bad.sync"), &none, &message)) << bad;
    EXPECT_NE(message.find("beschädigt"), std::string::npos);
  }
}

TEST(Multistatus, ReadsChangesRemovalsTheTokenAndCards) {
  const std::string sync =
      "<?xml version='1.0' encoding='utf-8'?>\n<multistatus xmlns=\"DAV:\"><response><href>/anna/b/1.vcf</href>"
      "<propstat><prop><getetag>\"e1\"</getetag></prop><status>HTTP/1.1 200 OK</status></propstat></response>"
      "<response><href>/anna/b/2%20x.vcf</href><status>HTTP/1.1 404 Not Found</status></response>"
      "<sync-token>http://radicale.org/ns/sync/abc</sync-token></multistatus>";
  Multistatus ms;
  ASSERT_TRUE(ParseMultistatus(sync, &ms));
  ASSERT_EQ(ms.resources.size(), 2u);
  EXPECT_EQ(ms.resources[0].etag, "\"e1\"");
  EXPECT_EQ(ms.resources[0].status, 200);
  EXPECT_EQ(ms.resources[1].status, 404);
  EXPECT_EQ(HrefPath(ms.resources[1].href), "/anna/b/2 x.vcf");
  EXPECT_EQ(ms.syncToken, "http://radicale.org/ns/sync/abc");

  // Another server's prefixes, an absolute href, a property it lacks (404 propstat), an
  // escaped vCard and the collection itself.
  const std::string multiget =
      "<d:multistatus xmlns:d='DAV:' xmlns:C='urn:ietf:params:xml:ns:carddav'>"
      "<d:response><d:href>https://h.example/dav/b/</d:href><d:propstat><d:prop><d:resourcetype><d:collection/>"
      "</d:resourcetype></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>"
      "<d:response><d:href>https://h.example/dav/b/k.vcf</d:href>"
      "<d:propstat><d:prop><d:getetag>W/\"7\"</d:getetag><C:address-data>BEGIN:VCARD\r\nFN:A &amp; B\r\nEND:VCARD\r\n"
      "</C:address-data></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat>"
      "<d:propstat><d:prop><d:getcontenttype/></d:prop><d:status>HTTP/1.1 404 Not Found</d:status></d:propstat>"
      "</d:response></d:multistatus>";
  ASSERT_TRUE(ParseMultistatus(multiget, &ms));
  ASSERT_EQ(ms.resources.size(), 2u);
  EXPECT_TRUE(ms.resources[0].collection);
  EXPECT_EQ(ms.resources[1].status, 200);
  EXPECT_EQ(ms.resources[1].etag, "W/\"7\"");
  EXPECT_NE(ms.resources[1].addressData.find("FN:A & B"), std::string::npos);
  EXPECT_EQ(ResolveHref("https://h.example/dav/b/", "/dav/b/k.vcf"), "https://h.example/dav/b/k.vcf");
  EXPECT_EQ(ResolveHref("https://h.example/dav/b/", "k.vcf"), "https://h.example/dav/b/k.vcf");
  // An answer naming another server does not take the password there.
  EXPECT_EQ(ResolveHref("https://h.example/dav/b/", "https://elsewhere.example/dav/b/k.vcf"),
            "https://h.example/dav/b/k.vcf");
  EXPECT_EQ(MemberHref("https://h.example/dav/b", "a b.vcf"), "/dav/b/a%20b.vcf");

  for (const char* bad : {"", "<html><body>Anmeldung</body></html>", "<d:multistatus xmlns:d='DAV:'><d:response>"})
    EXPECT_FALSE(ParseMultistatus(bad, &ms)) << bad;
}

TEST(MergeVcard, OnlyThePartsChangedHereReplaceTheServers) {
  exchange::CardLabels labels = exchange::CardLabels::Defaults();
  labels.groups[0] = "Kunden";
  const std::string server =
      "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:u1\r\nFN:Hans Meier\r\nN:Meier;Hans;Peter;Herr;jun.\r\n"
      "CATEGORIES:Kunden,Golf\r\nTEL;TYPE=work,voice:111\r\nTEL;TYPE=home,voice:222\r\nNOTE:alt\r\n"
      "PHOTO:data:image/png;base64,AAAA\r\nEND:VCARD\r\n";
  CardValues here = CardOfVcard(server, labels).values;
  CardValues changed = here;
  changed.fields[9] = "Maier";     // Name
  changed.fields[12] = "";         // Telefon 1 emptied
  changed.groups[0] = false;       // no longer in Kunden
  const std::string merged = exchange::MergeVcard(server, VcardOfValues(changed, labels), ChangedParts(changed, here), labels);
  for (const char* kept : {"UID:u1", "N:Maier;Hans;Peter;Herr;jun.", "FN:Hans Maier", "TEL;TYPE=home,voice:222",
                           "NOTE:alt", "PHOTO:data:image/png;base64,AAAA", "CATEGORIES:Golf"})
    EXPECT_NE(merged.find(kept), std::string::npos) << kept << "\n" << merged;
  for (const char* gone : {"111", "Kunden", "Meier"}) EXPECT_EQ(merged.find(gone), std::string::npos) << gone;
  // What comes back is what the card holds now.
  EXPECT_EQ(CardOfVcard(merged, labels).values, changed);
  // Nothing changed: the server's card as it was, line for line.
  EXPECT_EQ(exchange::MergeVcard(server, VcardOfValues(here, labels), 0, labels), server);

  // A 2.1 card's quoted-printable Latin-1 name: Korven's line replaces it whole.
  const std::string old21 =
      "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;J=FCrgen\r\n"
      "EMAIL;INTERNET:j@example.org\r\nEND:VCARD\r\n";
  CardValues was = CardOfVcard(old21, labels).values;
  ASSERT_EQ(base::Cp1252ToUtf8(was.fields[9]), "Müller");
  CardValues renamed = was;
  renamed.fields[9] = base::Utf8ToCp1252("Möller");
  const std::string merged21 = exchange::MergeVcard(old21, VcardOfValues(renamed, labels), ChangedParts(renamed, was), labels);
  EXPECT_EQ(CardOfVcard(merged21, labels).values, renamed) << merged21;
  EXPECT_NE(merged21.find("EMAIL;INTERNET:j@example.org"), std::string::npos);
}

TEST(SameContact, ARecordTakenOverByAnotherCardIsAnotherContact) {
  CardValues before;
  before.fields[0] = "Beispiel AG";
  before.fields[8] = "Hans";
  before.fields[9] = "Meier";
  before.fields[12] = "0201 1";
  const std::string identity = IdentityOf(before);
  struct Case {
    const char* what;
    int field;  // 1 … 17
    const char* value;
    bool same;
  };
  CardValues stranger;
  stranger.fields[9] = "Schulz";
  stranger.fields[8] = "Gabi";
  EXPECT_FALSE(SameContact(identity, stranger));
  for (const Case& c : {Case{"married: a new name", 10, "Schulz", true}, Case{"another firm", 1, "Neu GmbH", true},
                        Case{"the name in other case", 10, "MEIER", true}, Case{"moved", 6, "Bonn", true}}) {
    CardValues now = before;
    now.fields[static_cast<size_t>(c.field - 1)] = c.value;
    EXPECT_EQ(SameContact(identity, now), c.same) << c.what;
  }
  // Firm, first name, name and telephone all different: another card.
  CardValues all = stranger;
  all.fields[0] = "Andere KG";
  all.fields[12] = "0301 2";
  EXPECT_FALSE(SameContact(identity, all));
  // A card without any naming field says nothing either way: an edit.
  EXPECT_TRUE(SameContact(IdentityOf(CardValues{}), stranger));
}

}  // namespace

namespace {

// Cards in memory, in place of a card file.
class MemoryCards : public carddav::LocalCards {
 public:
  int32_t Count() override { return static_cast<int32_t>(cards.size()); }
  bool Read(int32_t record, bool* deleted, CardValues* values) override {
    *deleted = cards[static_cast<size_t>(record - 1)].first;
    *values = cards[static_cast<size_t>(record - 1)].second;
    return true;
  }
  bool Write(int32_t record, const CardValues& values) override {
    cards[static_cast<size_t>(record - 1)] = {false, values};
    return true;
  }
  std::optional<int32_t> Append(const CardValues& values) override {
    cards.emplace_back(false, values);
    return Count();
  }
  bool Delete(int32_t record) override {
    cards[static_cast<size_t>(record - 1)].first = true;
    return true;
  }
  void Commit() override {}
  std::string LastError() override { return {}; }
  std::vector<std::pair<bool, CardValues>> cards;
};

// Answers from a script, in order; records what was asked.
class ScriptedServer : public carddav::Transport {
 public:
  carddav::HttpResponse Send(const carddav::HttpRequest& request) override {
    asked.push_back(request.method + " " + request.body);
    if (answers.empty()) return {};
    carddav::HttpResponse r = answers.front();
    answers.erase(answers.begin());
    return r;
  }
  std::vector<carddav::HttpResponse> answers;
  std::vector<std::string> asked;
};

carddav::HttpResponse Multistatus207(const std::string& inner) {
  carddav::HttpResponse r;
  r.status = 207;
  r.body = "<d:multistatus xmlns:d='DAV:' xmlns:c='urn:ietf:params:xml:ns:carddav'>" + inner + "</d:multistatus>";
  return r;
}

std::string Member(const std::string& href, const std::string& etag, const std::string& vcard = "") {
  return "<d:response><d:href>" + href + "</d:href><d:propstat><d:prop><d:getetag>" + etag + "</d:getetag>" +
         (vcard.empty() ? "" : "<c:address-data>" + vcard + "</c:address-data>") +
         "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
}

}  // namespace

using carddav::CardValues;
using carddav::SyncState;

// A server that sends its changes in parts (507 on the collection) is asked until it is done,
// and only then is its last token kept.
TEST(SyncRun, ChangesSentInPartsAreAllTaken) {
  TempDir dir;
  const std::string book = "/anna/b";
  ScriptedServer server;
  server.answers = {
      Multistatus207(Member(book + "/1.vcf", "\"1\"") +
                     "<d:response><d:href>/anna/b/</d:href><d:status>HTTP/1.1 507 Insufficient Storage</d:status>"
                     "</d:response><d:sync-token>t1</d:sync-token>"),
      Multistatus207(Member(book + "/2.vcf", "\"2\"") + "<d:sync-token>t2</d:sync-token>"),
      Multistatus207(Member(book + "/1.vcf", "\"1\"", "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Eins;Anna\r\nEND:VCARD\r\n") +
                     Member(book + "/2.vcf", "\"2\"", "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Zwei;Bert\r\nEND:VCARD\r\n")),
  };
  MemoryCards cards;
  carddav::SyncOptions options;
  options.url = "http://127.0.0.1:1/anna/b/";
  const std::string statePath = dir.file("adressen.sync");
  carddav::SyncReport r = carddav::RunSync(cards, server, statePath, options);
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.fetched, 2);
  ASSERT_EQ(cards.cards.size(), 2u);
  EXPECT_EQ(cards.cards[0].second.fields[9], "Eins");
  EXPECT_EQ(cards.cards[1].second.fields[9], "Zwei");
  ASSERT_EQ(server.asked.size(), 3u);
  EXPECT_NE(server.asked[1].find("<d:sync-token>t1</d:sync-token>"), std::string::npos) << server.asked[1];
  SyncState state;
  std::string message;
  ASSERT_TRUE(ReadSyncState(statePath, &state, &message));
  EXPECT_EQ(state.token, "t2");
  EXPECT_EQ(state.entries.size(), 2u);
}

// An answer that is no multistatus (a login page, a proxy's error) changes nothing.
TEST(SyncRun, AnAnswerThatIsNoMultistatusChangesNothing) {
  TempDir dir;
  ScriptedServer server;
  carddav::HttpResponse page;
  page.status = 207;
  page.body = "<html><body>Bitte anmelden</body></html>";
  server.answers = {page};
  MemoryCards cards;
  cards.cards.emplace_back(false, CardValues{});
  carddav::SyncOptions options;
  options.url = "http://127.0.0.1:1/anna/b/";
  carddav::SyncReport r = carddav::RunSync(cards, server, dir.file("adressen.sync"), options);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.message.find("nicht lesbar"), std::string::npos) << r.message;
  EXPECT_FALSE(std::filesystem::exists(dir.file("adressen.sync")));
  EXPECT_EQ(server.asked.size(), 1u);
}

// A changed card the server then does not hand over (no address data) is neither deleted here nor
// taken for deleted there: it stays as it was, and the next run asks from the old token.
TEST(SyncRun, ACardTheServerDoesNotHandOverStaysAsItWas) {
  TempDir dir;
  const std::string book = "/anna/b";
  const std::string vcard = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Eins;Anna\r\nEND:VCARD\r\n";
  ScriptedServer server;
  server.answers = {Multistatus207(Member(book + "/1.vcf", "\"1\"") + "<d:sync-token>t1</d:sync-token>"),
                    Multistatus207(Member(book + "/1.vcf", "\"1\"", vcard))};
  MemoryCards cards;
  carddav::SyncOptions options;
  options.url = "http://127.0.0.1:1/anna/b/";
  const std::string statePath = dir.file("adressen.sync");
  ASSERT_TRUE(carddav::RunSync(cards, server, statePath, options).ok);
  ASSERT_EQ(cards.cards.size(), 1u);
  server.answers = {Multistatus207(Member(book + "/1.vcf", "\"2\"") + "<d:sync-token>t2</d:sync-token>"),
                    Multistatus207(Member(book + "/1.vcf", "\"2\""))};
  carddav::SyncReport r = carddav::RunSync(cards, server, statePath, options);
  EXPECT_TRUE(r.ok) << r.message;
  ASSERT_EQ(cards.cards.size(), 1u);
  EXPECT_FALSE(cards.cards[0].first) << "not deleted here";
  EXPECT_EQ(cards.cards[0].second.fields[9], "Eins");
  EXPECT_EQ(r.deleted, 0);
  SyncState state;
  std::string message;
  ASSERT_TRUE(ReadSyncState(statePath, &state, &message));
  EXPECT_EQ(state.token, "t1");
  ASSERT_EQ(state.entries.size(), 1u);
  EXPECT_EQ(state.entries[0].etag, "\"1\"");
}

namespace {
// Which addresses the sync speaks to: https anywhere, http only on this machine, and never an
// address that carries a user and password (it would be kept with the card file and shown).
TEST(SyncAddress, HttpsOrThisMachineAndNoPasswordInTheAddress) {
  struct Case {
    const char* url;
    bool safe;
  } cases[] = {
      {"https://dav.example.org/anna/adressen/", true},
      {"http://127.0.0.1:5232/anna/adressen/", true},
      {"http://dav.example.org/anna/adressen/", false},
      {"https://anna:geheim@dav.example.org/anna/adressen/", false},
      {"ftp://dav.example.org/", false},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(carddav::UrlIsSafe(c.url, &why), c.safe) << c.url;
    EXPECT_EQ(why.find("geheim"), std::string::npos) << c.url;
  }
}
}  // namespace
