// Two card files kept in step through a real CardDAV server.
#include <gtest/gtest.h>

#include "carddav/core/dav_protocol.h"
#include "exchange/core/vcard.h"
#include "sync_fixture.h"

namespace {

// Runs real syncs of small card files against a Radicale server and checks three things after
// each: the counts in the report, the cards in each file and the cards on the server. The first
// tests cover plain exchange, conflicts, deletes, a wrong password, the command line and
// certificates. The later ones put wrappers around the transport or the local cards to break a run
// at each request or write in turn. They then demand that one further run reaches the same result
// as an unbroken one, and that the run after it finds nothing to do.
TEST_F(SyncTest, TwoCardFilesStayInStepAndOnlyChangesTravel) {
  Side a(MakeCardFile("a", 5));
  Side b(MakeCardFile("b", 0));
  carddav::SyncReport r = Sync(a);
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(Summary(r), "5 hochgeladen, 0 geholt, 0 gelöscht, 0 Konflikte");
  EXPECT_EQ(server_->Cards().size(), 5u);
  r = Sync(b);
  EXPECT_EQ(Summary(r), "0 hochgeladen, 5 geholt, 0 gelöscht, 0 Konflikte");
  EXPECT_EQ(b.Live(), a.Live());

  // In b: a card changed, one new, one deleted.
  b.Set(2, 10, "Neumann");
  b.Add("Zander", "Zoe", "Zwickau");
  b.Delete(3);
  r = Sync(b);
  // The changed card and the new one are both uploads, so two PUTs; the delete is counted apart.
  EXPECT_EQ(Summary(r), "2 hochgeladen, 0 geholt, 1 gelöscht, 0 Konflikte");
  EXPECT_EQ(r.puts, 2);
  r = Sync(a);
  // The same three changes seen from the other side: b's two uploads are two fetches here, and its
  // delete on the server becomes a delete in a.
  EXPECT_EQ(Summary(r), "0 hochgeladen, 2 geholt, 1 gelöscht, 0 Konflikte");
  EXPECT_EQ(a.Live(), b.Live());
  EXPECT_EQ(a.Named("Zander").size(), 1u);
  // The card deleted there is a deleted record here, which can be undeleted.
  int deletedHere = 0;
  // Count takes in deleted records too, so the loop reaches the one that the sync deleted.
  for (int32_t n = 1; n <= a.file().Count(); ++n) deletedHere += a.Deleted(n);
  EXPECT_EQ(deletedHere, 1);
  EXPECT_EQ(ServerCards(), a.Live());

  // Nothing changed: one question to the server, no card travels.
  for (Side* s : {&a, &b}) {
    r = Sync(*s);
    EXPECT_EQ(Summary(r), "0 hochgeladen, 0 geholt, 0 gelöscht, 0 Konflikte");
    // Holds for both files, although the last run of a only fetched and that of b only sent: each
    // must have remembered the state of the server after its own run.
    EXPECT_EQ(r.requests, 1) << s->path();
    EXPECT_EQ(r.cardsReceived, 0);
  }
}

// A server without sync-collection: every member's ETag by PROPFIND, and still only the
// changed cards travel.
class NoSyncCollection : public carddav::Transport {
 public:
  explicit NoSyncCollection(carddav::Transport& inner) : inner_(inner) {}
  carddav::HttpResponse Send(const carddav::HttpRequest& request) override {
    // The body is looked at as well as the method, because other REPORT requests, such as one that
    // fetches several cards, must still get through.
    if (request.method == "REPORT" && request.body.find("sync-collection") != std::string::npos) {
      carddav::HttpResponse r;
      r.status = 403;
      r.reason = "Forbidden";
      return r;
    }
    return inner_.Send(request);
  }

 private:
  // Not owned: the wrapped transport has to live as long as this one is used.
  carddav::Transport& inner_;
};

TEST_F(SyncTest, WithoutSyncCollectionTheETagsTellWhatChanged) {
  Side a(MakeCardFile("a", 3));
  Side b(MakeCardFile("b", 0));
  // Held outside the lambda because Sync gets back a mere reference, which must stay valid for the
  // whole run. Each run replaces the wrapper of the one before.
  std::unique_ptr<NoSyncCollection> plain;
  auto without = [&](carddav::Transport& net) -> carddav::Transport& {
    plain = std::make_unique<NoSyncCollection>(net);
    return *plain;
  };
  EXPECT_EQ(Summary(Sync(a, "geheim", without)), "3 hochgeladen, 0 geholt, 0 gelöscht, 0 Konflikte");
  EXPECT_EQ(Summary(Sync(b, "geheim", without)), "0 hochgeladen, 3 geholt, 0 gelöscht, 0 Konflikte");
  carddav::SyncReport r = Sync(a, "geheim", without);
  EXPECT_EQ(Summary(r), "0 hochgeladen, 0 geholt, 0 gelöscht, 0 Konflikte");
  // One listing of the ETags is enough to see that none differs from the remembered ones, so no
  // card has to be fetched.
  EXPECT_EQ(r.propfinds, 1);
  EXPECT_EQ(r.cardsReceived, 0);
  b.Set(1, 11, "geändert");
  b.Delete(2);
  ASSERT_TRUE(Sync(b, "geheim", without).ok);
  r = Sync(a, "geheim", without);
  // Of the three cards one has a new ETag and is fetched, one is gone from the listing and is
  // deleted here, and the third is left alone.
  EXPECT_EQ(Summary(r), "0 hochgeladen, 1 geholt, 1 gelöscht, 0 Konflikte");
  EXPECT_EQ(r.cardsReceived, 1);
  EXPECT_EQ(a.Live(), b.Live());
}

TEST_F(SyncTest, ACardChangedOnBothSidesIsKeptTwiceAndMarked) {
  Side a(MakeCardFile("a", 0));
  Side b(MakeCardFile("b", 0));
  const int32_t card = a.Add("Meier", "Hans", "Hamm");
  ASSERT_TRUE(Sync(a).ok);
  ASSERT_TRUE(Sync(b).ok);
  a.Set(card, 6, "Köln");
  // The record is looked up by name, since the number in b need not be the one in a.
  b.Set(b.Named("Meier").at(0), 6, "Bonn");
  // a comes first and finds the server as both sides last left it, so its change is a plain
  // upload. The conflict shows up only when b syncs.
  EXPECT_EQ(Summary(Sync(a)), "1 hochgeladen, 0 geholt, 0 gelöscht, 0 Konflikte");
  carddav::SyncReport r = Sync(b);
  // The server's Köln is fetched and b's own Bonn goes up as a second card: one upload, one fetch,
  // one conflict.
  EXPECT_EQ(Summary(r), "1 hochgeladen, 1 geholt, 0 gelöscht, 1 Konflikt");
  std::vector<int32_t> both = b.Named("Meier");
  ASSERT_EQ(both.size(), 2u);
  // Sorted because the test does not fix which of the two records holds which town.
  std::vector<std::string> towns = {b.Field(both[0], 6), b.Field(both[1], 6)};
  std::sort(towns.begin(), towns.end());
  EXPECT_EQ(towns, (std::vector<std::string>{"Bonn", "Köln"}));
  EXPECT_TRUE(b.Marked(both[0]) && b.Marked(both[1]));
  EXPECT_EQ(server_->Cards().size(), 2u);
  // a gets b's version beside its own; nothing is lost on either side.
  r = Sync(a);
  // For a the card with Bonn is simply a new contact. Its own version is unchanged on the server,
  // so there is no second conflict.
  EXPECT_EQ(Summary(r), "0 hochgeladen, 1 geholt, 0 gelöscht, 0 Konflikte");
  EXPECT_EQ(a.Named("Meier").size(), 2u);
  EXPECT_EQ(Summary(Sync(b)), "0 hochgeladen, 0 geholt, 0 gelöscht, 0 Konflikte");
  // The marks are this card file's: the server's version stays as it was.
  EXPECT_EQ(ServerCards(false), b.Live(false));
}

// A delete on one side and a change on the other: the change is kept.
TEST_F(SyncTest, AChangeWinsOverADeleteOnTheOtherSide) {
  for (bool deleteHere : {true, false}) {
    SCOPED_TRACE(deleteHere ? "deleted in a, changed in b" : "changed in a, deleted in b");
    // Each direction starts from nothing. The directories go as a whole, so the companion files
    // beside the card files go with them; a leftover one would still describe the cards of the
    // first pass.
    std::filesystem::remove_all(dir_.path() + "/a");
    std::filesystem::remove_all(dir_.path() + "/b");
    for (const auto& e : std::filesystem::directory_iterator(server_->BookDir()))
      if (e.path().extension() == ".vcf") std::filesystem::remove(e.path());
    Side a(MakeCardFile("a", 0));
    Side b(MakeCardFile("b", 0));
    const int32_t card = a.Add("Albers", "Udo", "Essen");
    ASSERT_TRUE(Sync(a).ok);
    ASSERT_TRUE(Sync(b).ok);
    const int32_t there = b.Named("Albers").at(0);
    if (deleteHere) {
      a.Delete(card);
      b.Set(there, 6, "Bochum");
      ASSERT_TRUE(Sync(b).ok);
      carddav::SyncReport r = Sync(a);
      // The server's newer version outweighs the delete made here. It counts as a fetch, and the
      // checks below show that it comes back in the same record, not in a new one.
      EXPECT_EQ(Summary(r), "0 hochgeladen, 1 geholt, 0 gelöscht, 0 Konflikte");
      EXPECT_FALSE(a.Deleted(card));
      EXPECT_EQ(a.Field(card, 6), "Bochum");
    } else {
      a.Set(card, 6, "Bochum");
      b.Delete(there);
      ASSERT_TRUE(Sync(b).ok);
      // The delete of b has already emptied the address book, so the upload that follows has to
      // create the card again.
      EXPECT_TRUE(server_->Cards().empty());
      carddav::SyncReport r = Sync(a);
      EXPECT_EQ(Summary(r), "1 hochgeladen, 0 geholt, 0 gelöscht, 0 Konflikte");
      ASSERT_EQ(server_->Cards().size(), 1u);
    }
  }
}

TEST_F(SyncTest, AWrongPasswordChangesNothing) {
  const std::string path = MakeCardFile("a", 3);
  // The raw bytes are kept, so that even a change outside the cards, such as in a header, would be
  // noticed.
  const std::string before = ReadFileBytes(path);
  {
    // The inner block ends the life of this Side before the file is read again and before the
    // command opens it.
    Side a(path);
    carddav::SyncReport r = Sync(a, "falsch");
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.authFailed);
    EXPECT_NE(r.message.find("Kennwort ist falsch"), std::string::npos) << r.message;
    EXPECT_NE(r.message.find("401"), std::string::npos) << r.message;
  }
  EXPECT_EQ(ReadFileBytes(path), before);
  // A refused login must not leave a companion file, or address and user of the failed attempt
  // would be taken as remembered next time.
  EXPECT_FALSE(std::filesystem::exists(carddav::SyncStatePath(path)));
  EXPECT_TRUE(server_->Cards().empty());
  // The command line says so and ends with 1.
  std::ofstream(dir_.path() + "/pw") << "falsch\n";
  int rc = 0;
  std::string out = CommandOutput(std::string(KORVENDB_PATH) + " sync " + path + " " + server_->url() +
                                      " --user anna --password-file " + dir_.path() + "/pw 2>&1",
                                  &rc);
  EXPECT_EQ(rc, 1);
  EXPECT_NE(out.find("Benutzername oder Kennwort ist falsch"), std::string::npos) << out;
  // The message itself contains the word falsch, which is also the password here. The search
  // therefore includes the line end that follows the password in its file.
  EXPECT_EQ(out.find("falsch\n"), std::string::npos) << "the password is never shown";
}

TEST_F(SyncTest, KorvendbPrintsWhatTravelledAndKeepsAddressAndUser) {
  const std::string path = MakeCardFile("a", 4);
  std::ofstream(dir_.path() + "/pw") << "geheim\n";
  // Starts at a value that no check accepts, so the test cannot pass on an exit code that was not
  // set.
  int rc = -1;
  std::string out = CommandOutput(std::string(KORVENDB_PATH) + " sync " + path + " " + server_->url() +
                                      " --user anna --password-file " + dir_.path() + "/pw",
                                  &rc);
  EXPECT_EQ(rc, 0);
  // Compared as a whole and without stderr: a script reading stdout gets this one line and nothing
  // else.
  EXPECT_EQ(out, "4 hochgeladen, 0 geholt, 0 gelöscht, 0 Konflikte\n");
  const std::string state = ReadFileBytes(carddav::SyncStatePath(path));
  EXPECT_NE(state.find("user\tanna\n"), std::string::npos);
  EXPECT_EQ(state.find("geheim"), std::string::npos);
  // Address and user come from the companion file the next time.
  out = CommandOutput(std::string(KORVENDB_PATH) + " sync " + path + " --password-file " + dir_.path() + "/pw", &rc);
  // The second call names neither URL nor user. The password file has to be given again, because
  // the companion file holds no password.
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(out, "0 hochgeladen, 0 geholt, 0 gelöscht, 0 Konflikte\n");
  // The server gone: the reason, exit code 1.
  server_->Stop();
  out = CommandOutput(std::string(KORVENDB_PATH) + " sync " + path + " --password-file " + dir_.path() + "/pw 2>&1", &rc);
  EXPECT_EQ(rc, 1);
  EXPECT_NE(out.find("Keine Verbindung zum Server"), std::string::npos) << out;
}

// What the card file has no field for stays on the server, also when the card changes here.
TEST_F(SyncTest, WhatTheCardFileCannotHoldStaysOnTheServer) {
  Side a(MakeCardFile("a", 0));
  const std::string original =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:fremd-1\r\nFN:Dr. Erika Mustermann-Lüdenscheidt\r\n"
      "N:Mustermann-Lüdenscheidt-Oberhausen;Erika;Maria;Dr.;MdB\r\n"
      "ORG:Beispiel AG;Vertrieb;Außendienst Nord\r\nEMAIL;TYPE=work:erika@example.org\r\n"
      "TEL;TYPE=work,voice:0201 12345\r\nTEL;TYPE=cell:0170 1111\r\nTEL;TYPE=cell:0170 2222\r\n"
      "ADR;TYPE=work:Postfach 7;;Hauptstr. 1;Essen;NRW;45127;Deutschland\r\n"
      "X-SOCIALPROFILE:https://example.org/erika\r\nEND:VCARD\r\n";
  {
    // The card is put on the server directly, as another client would do it. If-None-Match with *
    // allows a create but no overwrite, hence the expected 201.
    carddav::QtTransport net("anna", "geheim", "");
    carddav::HttpResponse put = net.Send({"PUT", server_->url() + "fremd-1.vcf",
                                          {{"Content-Type", "text/vcard; charset=utf-8"}, {"If-None-Match", "*"}},
                                          original});
    ASSERT_EQ(put.status, 201);
  }
  carddav::SyncReport r = Sync(a);
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.fetched, 1);
  // The name is longer than the field: said, and kept whole on the server.
  ASSERT_FALSE(r.notes.empty());
  EXPECT_NE(r.notes[0].find("Mustermann-Lüdenscheidt-Oberhausen"), std::string::npos) << r.notes[0];
  // The field keeps the first 30 of the 34 characters, so the record is found under the cut name.
  const int32_t card = a.Named("Mustermann-Lüdenscheidt-Oberha").at(0);
  // Unchanged here: nothing is written back.
  r = Sync(a);
  // The cut name differs from the one on the server, but that alone must not count as a change
  // here; otherwise this run would overwrite the full name with the short one.
  EXPECT_EQ(r.puts, 0);
  ASSERT_EQ(server_->Cards().size(), 1u);
  EXPECT_EQ(server_->Cards()[0].find("Mustermann-Lüdenscheidt-Oberhausen") != std::string::npos, true);

  // Changed here: the telephone and the town go in, everything else stays as it was.
  a.Set(card, 13, "0201 99999");
  a.Set(card, 6, "Mülheim");
  r = Sync(a);
  EXPECT_EQ(Summary(r), "1 hochgeladen, 0 geholt, 0 gelöscht, 0 Konflikte");
  ASSERT_EQ(server_->Cards().size(), 1u);
  const std::string now = server_->Cards()[0];
  // Edits go into single parts of the card. In the address the town alone changes from Essen to
  // Mülheim, and of the three telephone lines the work number alone is replaced, while both mobile
  // numbers stay.
  for (const char* kept : {"UID:fremd-1", "N:Mustermann-Lüdenscheidt-Oberhausen;Erika;Maria;Dr.;MdB",
                           "ORG:Beispiel AG;Vertrieb;Außendienst Nord", "EMAIL;TYPE=work:erika@example.org",
                           "TEL;TYPE=cell:0170 1111", "TEL;TYPE=cell:0170 2222", "X-SOCIALPROFILE:https://example.org/erika",
                           "FN:Dr. Erika Mustermann-Lüdenscheidt", "Postfach 7;;Hauptstr. 1;Mülheim;NRW;45127;Deutschland",
                           "TEL;TYPE=work,voice:0201 99999"})
    EXPECT_NE(now.find(kept), std::string::npos) << kept << "\n" << now;
  // The new number has to replace the old one, not stand beside it.
  EXPECT_EQ(now.find("0201 12345"), std::string::npos) << now;
}

// A record that a new card took over after a delete is not the old contact.
TEST_F(SyncTest, ARecordReusedByANewCardIsANewContact) {
  Side a(MakeCardFile("a", 0));
  const int32_t card = a.Add("Alt", "Anton", "Aachen");
  ASSERT_TRUE(Sync(a).ok);
  const std::string oldUid = exchange::VcardUid(server_->Cards().at(0));
  a.Delete(card);
  cardfile::CardRecord r{};
  // Blanks all 17 fields first, so that the new card brings along nothing but the two names set
  // below.
  for (int f = 1; f <= 17; ++f) r.SetDisplayField(f, "");
  r.DATUM = "  .  .  ";
  r.Feld10 = "Neu";
  r.Feld9 = "Nina";
  // The test depends on this: the same record number now belongs to another person. A sync that
  // went by the number alone would send Nina as a change to Anton's contact.
  ASSERT_EQ(a.file().Append(r), card) << "the program's own append reuses the deleted record";
  a.file().Commit();
  carddav::SyncReport report = Sync(a);
  // The old contact is deleted on the server and the new one created under a UID of its own,
  // instead of one card being changed.
  EXPECT_EQ(Summary(report), "1 hochgeladen, 0 geholt, 1 gelöscht, 0 Konflikte");
  ASSERT_EQ(server_->Cards().size(), 1u);
  EXPECT_NE(exchange::VcardUid(server_->Cards()[0]), oldUid);
  EXPECT_NE(server_->Cards()[0].find("N:Neu;Nina"), std::string::npos);
}

// https with a certificate no authority signed: only the one certificate the user accepted,
// and it is remembered for the card file.
TEST(SelfSignedServer, IsTrustedOnlyWithTheCertificateTheUserAccepted) {
  if (!RadicaleServer::Available()) GTEST_SKIP() << "radicale ist nicht installiert (Debian-Paket radicale)";
  TempDir dir;
  RadicaleServer server(dir.path() + "/server", true);
  ASSERT_TRUE(server.Start()) << "openssl and radicale with TLS";
  int rc = -1;
  std::string fingerprint =
      CommandOutput("openssl x509 -noout -fingerprint -sha256 -in " + server.certificate() + " | cut -d= -f2", &rc);
  // Takes off the line end of the command output, which would otherwise break the comparisons and
  // the command lines built from it below.
  fingerprint.erase(fingerprint.find_last_not_of("\n") + 1);
  ASSERT_EQ(rc, 0);
  const carddav::HttpRequest list{"PROPFIND", server.url(), {{"Depth", "1"}}, carddav::PropfindEtagsBody()};
  {
    carddav::QtTransport net("anna", "geheim", "");
    // Status 0 stands for no HTTP answer at all: the connection is given up before the server can
    // reply, and the reason is found in certificateProblem.
    EXPECT_EQ(net.Send(list).status, 0);
    ASSERT_TRUE(net.certificateProblem());
    EXPECT_EQ(net.certificateProblem()->fingerprint, fingerprint);
    EXPECT_NE(net.certificateProblem()->description.find("127.0.0.1"), std::string::npos);
  }
  {
    carddav::QtTransport net("anna", "geheim", std::string(fingerprint.size(), '0'));
    EXPECT_EQ(net.Send(list).status, 0) << "another certificate's fingerprint";
  }
  {
    carddav::QtTransport net("anna", "geheim", fingerprint);
    // 207 is the Multi-Status answer to a PROPFIND, so with the accepted fingerprint the request
    // really reached the address book.
    EXPECT_EQ(net.Send(list).status, 207);
  }
  const std::string path = dir.path() + "/a/adressen.dbf";
  CommandOutput(std::string(KORVENDB_PATH) + " demo " + dir.path() + "/a 2", &rc);
  std::ofstream(dir.path() + "/pw") << "geheim\n";
  // The same command runs three times: refused without a certificate, accepted with the option,
  // and then again without it, when the fingerprint comes from the companion file because the
  // address is the same.
  const std::string sync = std::string(KORVENDB_PATH) + " sync " + path + " " + server.url() +
                           " --user anna --password-file " + dir.path() + "/pw";
  std::string out = CommandOutput(sync + " 2>&1", &rc);
  EXPECT_EQ(rc, 1);
  EXPECT_NE(out.find("--accept-certificate " + fingerprint), std::string::npos) << out;
  out = CommandOutput(sync + " --accept-certificate " + fingerprint, &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(out, "2 hochgeladen, 0 geholt, 0 gelöscht, 0 Konflikte\n");
  out = CommandOutput(sync, &rc);
  EXPECT_EQ(rc, 0) << "remembered for this card file";
  EXPECT_NE(ReadFileBytes(carddav::SyncStatePath(path)).find("cert\t" + fingerprint + "\n"), std::string::npos);
}

// Local writes that fail from the nth on, as on a full disk.
class FailingCards : public carddav::LocalCards {
 public:
  FailingCards(carddav::LocalCards& inner, long failAt) : inner_(inner), failAt_(failAt) {}
  int32_t Count() override { return inner_.Count(); }
  bool Read(int32_t record, bool* deleted, carddav::CardValues* values) override {
    return inner_.Read(record, deleted, values);
  }
  // Go is asked first, so a failing write does not touch the wrapped cards at all.
  bool Write(int32_t record, const carddav::CardValues& values) override { return Go() && inner_.Write(record, values); }
  std::optional<int32_t> Append(const carddav::CardValues& values) override {
    if (!Go()) return std::nullopt;
    return inner_.Append(values);
  }
  bool Delete(int32_t record) override { return Go() && inner_.Delete(record); }
  void Commit() override { inner_.Commit(); }
  std::string LastError() override { return "Datenträger voll"; }
  long writes = 0;

 private:
  // Counts the attempt before comparing. With failAt_ 3 the writes 1 and 2 pass, and the third and
  // all later ones fail; with 0 none fails.
  bool Go() { return ++writes < failAt_ || failAt_ == 0; }
  carddav::LocalCards& inner_;
  long failAt_;
};

// Changes on both sides of every kind: a and b agreed on four cards, then b changed, added,
// deleted and changed one card that a changed too, and synced; a's run is the one under test.
class CutOffTest : public SyncTest {
 protected:
  void SetUp() override {
    SyncTest::SetUp();
    // A skip in the base class ends just the base SetUp. Without this check the code below would
    // go on without a server.
    if (IsSkipped()) return;
    a_ = std::make_unique<Side>(MakeCardFile("a", 0));
    for (const char* name : {"Albers", "Brandt", "Claasen", "Dietz"}) a_->Add(name, "Eva", "Essen");
    Side b(MakeCardFile("b", 0));
    ASSERT_TRUE(Sync(*a_).ok);
    ASSERT_TRUE(Sync(b).ok);
    // The same card in b by its name (b got them in another order).
    auto inB = [&](int32_t record) {
      // Compares fields 1, 9 and 10 and returns the first match. If there is none the test is
      // marked as failed and 0 is returned, which is no record number.
      for (int32_t n = 1; n <= b.file().Count(); ++n)
        if (b.Field(n, 1) == a_->Field(record, 1) && b.Field(n, 9) == a_->Field(record, 9) &&
            b.Field(n, 10) == a_->Field(record, 10))
          return n;
      ADD_FAILURE() << "card " << record << " not in b";
      return 0;
    };
    // Looked up before any edit, because the search compares names and the next line changes the
    // name of card 1 in a.
    const int32_t first = inB(1), third = inB(3), fourth = inB(4);
    a_->Set(1, 10, "Erster-A");
    a_->Add("Neu-A", "Ada", "Aalen");
    a_->Delete(2);
    b.Set(first, 6, "Bremen");  // a changed the same card
    b.Set(third, 6, "Bochum");
    b.Add("Neu-B", "Bea", "Bonn");
    b.Delete(fourth);
    // Three uploads: the first card, the third card and Neu-B. The delete is the fourth card.
    ASSERT_EQ(Summary(Sync(b)), "3 hochgeladen, 0 geholt, 1 gelöscht, 0 Konflikte");
    // The card file is closed before its directory is copied, and the server is stopped before its
    // store is, so neither copy catches a half-written state.
    a_.reset();
    std::filesystem::copy(dir_.path() + "/a", dir_.path() + "/a-saved", std::filesystem::copy_options::recursive);
    server_->Stop();
    std::filesystem::copy(server_->StoreDir(), dir_.path() + "/store-saved", std::filesystem::copy_options::recursive);
    ASSERT_TRUE(server_->Start());
  }
  // Both sides back to where a's run starts.
  void Restore() {
    a_.reset();
    server_->Stop();
    for (const auto& [from, to] : {std::pair{dir_.path() + "/a-saved", dir_.path() + "/a"},
                                   std::pair{dir_.path() + "/store-saved", server_->StoreDir()}}) {
      // Removed before copying, since a copy alone would leave behind the files that a run added
      // after the saved state, such as new cards on the server.
      std::filesystem::remove_all(to);
      std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
    }
    ASSERT_TRUE(server_->Start());
    a_ = std::make_unique<Side>(dir_.path() + "/a/adressen.dbf");
  }
  std::unique_ptr<Side> a_;
};

TEST_F(CutOffTest, AServerStoppedAtAnyRequestLeavesWhatTheNextRunFinishes) {
  Restore();
  // The uncut run sets the measure. Uploads are card 1 and Neu-A; fetches are the server's card 1,
  // card 3 and Neu-B; deletes are card 2 on the server and card 4 here; card 1 is the conflict.
  carddav::SyncReport whole = Sync(*a_);
  ASSERT_TRUE(whole.ok) << whole.message;
  // The conflict: a's version goes up, the server's comes down, both marked here.
  EXPECT_EQ(Summary(whole), "2 hochgeladen, 3 geholt, 2 gelöscht, 1 Konflikt");
  const std::vector<std::string> here = a_->Live(), there = ServerCards();
  EXPECT_EQ(a_->Live(false), ServerCards(false));
  for (long n = 1; n <= whole.requests; ++n) {
    SCOPED_TRACE("server stopped before request " + std::to_string(n) + " of " + std::to_string(whole.requests));
    Restore();
    carddav::SyncReport cut = Sync(*a_, "geheim", [&](carddav::Transport& net) -> carddav::Transport& {
      // Static so that the transport outlives the lambda, which returns a reference to it. The
      // next call replaces the old one.
      static std::unique_ptr<CutTransport> t;
      t = std::make_unique<CutTransport>(net);
      t->beforeRequest = [&, n](long count) {
        // The server goes down just before request n, so this one and all that follow in the run
        // stay unanswered.
        if (count == n) server_->Stop();
      };
      return *t;
    });
    // Only the last question (whether the server lists more than this run did) may go
    // unanswered without harm.
    if (n < whole.requests) EXPECT_FALSE(cut.ok);
    if (!cut.ok) EXPECT_NE(cut.message.find("Keine Verbindung"), std::string::npos) << cut.message;
    ASSERT_TRUE(server_->Start());
    carddav::SyncReport next = Sync(*a_);
    ASSERT_TRUE(next.ok) << next.message;
    // Equal to the uncut run on both sides: nothing is lost, and no card is there twice because
    // its upload was repeated.
    EXPECT_EQ(a_->Live(), here);
    EXPECT_EQ(ServerCards(), there);
    EXPECT_EQ(Summary(Sync(*a_)), "0 hochgeladen, 0 geholt, 0 gelöscht, 0 Konflikte");
  }
}

TEST_F(CutOffTest, AWriteThatFailsHereLeavesWhatTheNextRunFinishes) {
  Restore();
  ASSERT_TRUE(Sync(*a_).ok);
  const std::vector<std::string> here = a_->Live(), there = ServerCards();
  // The number of local writes is not known beforehand, so the loop has no limit of its own. It
  // ends with the first run that succeeds, because then n lies beyond the last write.
  for (long n = 1;; ++n) {
    SCOPED_TRACE("local write " + std::to_string(n) + " fails");
    Restore();
    carddav::QtTransport net("anna", "geheim", "");
    carddav::SyncOptions options;
    options.url = server_->url();
    FailingCards failing(a_->cards(), n);
    carddav::SyncReport cut = carddav::RunSync(failing, net, carddav::SyncStatePath(a_->path()), options);
    if (cut.ok) {
      // Guards against a loop that ends too soon and tests nothing: at least three different
      // writes must have failed before a run gets through.
      EXPECT_GT(n, 3) << "every local step was cut once";
      break;
    }
    // The text from FailingCards::LastError has to reach the report, so that the user learns the
    // local cause.
    EXPECT_NE(cut.message.find("Datenträger voll"), std::string::npos) << cut.message;
    carddav::SyncReport next = Sync(*a_);
    ASSERT_TRUE(next.ok) << next.message;
    EXPECT_EQ(a_->Live(), here);
    EXPECT_EQ(ServerCards(), there);
    EXPECT_EQ(Summary(Sync(*a_)), "0 hochgeladen, 0 geholt, 0 gelöscht, 0 Konflikte");
  }
}

// A kill right after the nth write, here or on the server: the write is done, and the
// companion file is as it was on disk before it (nothing after the write reached the disk).
class KillAfter {
 public:
  KillAfter(std::string statePath, long n) : statePath_(std::move(statePath)), n_(n) {}
  // Before a write: the nth one keeps a copy of the companion file; after it, nothing more.
  bool Before() {
    // Once killed, every further write is refused. With n_ 3 the writes 1 and 2 pass, the third
    // passes after the companion file is copied, and the fourth is turned away.
    if (killed_) return false;
    if (++writes_ == n_) {
      // The error code keeps a missing companion file from throwing. Then kept_ stays false and
      // Settle leaves the disk as it is.
      std::error_code ec;
      std::filesystem::copy_file(statePath_, statePath_ + ".vorher", std::filesystem::copy_options::overwrite_existing, ec);
      kept_ = !ec;
    }
    return true;
  }
  void After() {
    if (writes_ == n_) killed_ = true;
  }
  // What the disk holds after the kill.
  void Settle() {
    // The run itself goes on for a while after the kill and may write a newer companion file. The
    // copy is moved over it, so the next run starts from the older knowledge.
    if (!kept_) return;
    std::filesystem::rename(statePath_ + ".vorher", statePath_);
  }
  bool killed() const { return killed_; }

 private:
  std::string statePath_;
  long n_, writes_ = 0;
  bool killed_ = false, kept_ = false;
};

class KilledCards : public carddav::LocalCards {
 public:
  KilledCards(carddav::LocalCards& inner, KillAfter& kill) : inner_(inner), kill_(kill) {}
  int32_t Count() override { return inner_.Count(); }
  bool Read(int32_t record, bool* deleted, carddav::CardValues* values) override {
    return inner_.Read(record, deleted, values);
  }
  bool Write(int32_t record, const carddav::CardValues& values) override {
    // Before and After enclose each write: a refused one does not reach the wrapped cards, while
    // the nth one is carried out and its true result returned.
    if (!kill_.Before()) return false;
    bool ok = inner_.Write(record, values);
    kill_.After();
    return ok;
  }
  std::optional<int32_t> Append(const carddav::CardValues& values) override {
    if (!kill_.Before()) return std::nullopt;
    std::optional<int32_t> r = inner_.Append(values);
    kill_.After();
    return r;
  }
  bool Delete(int32_t record) override {
    if (!kill_.Before()) return false;
    bool ok = inner_.Delete(record);
    kill_.After();
    return ok;
  }
  void Commit() override { inner_.Commit(); }
  std::string LastError() override { return "beendet"; }

 private:
  carddav::LocalCards& inner_;
  KillAfter& kill_;
};

class KilledTransport : public carddav::Transport {
 public:
  KilledTransport(carddav::Transport& inner, KillAfter& kill) : inner_(inner), kill_(kill) {}
  carddav::HttpResponse Send(const carddav::HttpRequest& request) override {
    const bool writes = request.method == "PUT" || request.method == "DELETE";
    // PUT and DELETE alone count as writes; reading requests pass freely until the kill. After it
    // nothing is sent any more, and the run gets an empty response as if the connection were gone.
    if (kill_.killed() || (writes && !kill_.Before())) return {};
    carddav::HttpResponse r = inner_.Send(request);
    if (writes) kill_.After();
    return r;
  }

 private:
  carddav::Transport& inner_;
  KillAfter& kill_;
};

TEST_F(CutOffTest, AKillRightAfterAnyWriteLeavesWhatTheNextRunFinishes) {
  Restore();
  ASSERT_TRUE(Sync(*a_).ok);
  const std::vector<std::string> here = a_->Live(), there = ServerCards();
  for (long n = 1;; ++n) {
    SCOPED_TRACE("killed after write " + std::to_string(n) + " (here or on the server)");
    Restore();
    const std::string statePath = carddav::SyncStatePath(a_->path());
    // One counter is shared by the transport and the cards, so n runs through the writes of both
    // sides in the order in which the run makes them.
    KillAfter kill(statePath, n);
    carddav::QtTransport net("anna", "geheim", "");
    KilledTransport transport(net, kill);
    KilledCards cards(a_->cards(), kill);
    carddav::SyncOptions options;
    options.url = server_->url();
    carddav::SyncReport cut = carddav::RunSync(cards, transport, statePath, options);
    // Not killed means that the run had fewer than n writes. It must then have succeeded, and the
    // loop ends.
    if (!kill.killed()) {
      EXPECT_TRUE(cut.ok) << cut.message;
      EXPECT_GT(n, 8) << "every write of the run was cut once";
      break;
    }
    // Has to come before the next sync, which would otherwise read a companion file written after
    // the kill.
    kill.Settle();
    carddav::SyncReport next = Sync(*a_);
    ASSERT_TRUE(next.ok) << next.message;
    // The last write is done but not recorded in the companion file. The next run must recognise
    // it as done, or the card would be added or uploaded twice.
    EXPECT_EQ(a_->Live(), here);
    EXPECT_EQ(ServerCards(), there);
    EXPECT_EQ(Summary(Sync(*a_)), "0 hochgeladen, 0 geholt, 0 gelöscht, 0 Konflikte");
  }
}

}  // namespace
