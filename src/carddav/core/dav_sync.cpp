#include "carddav/core/dav_sync.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <set>

#include "cardfile/core/card_file.h"
#include "carddav/core/dav_protocol.h"
#include "base/charset.h"
#include "engine/errors.h"
#include "exchange/core/vcard.h"

namespace carddav {

// ---- the cards of an open card file ----

int32_t CardFileCards::Count() { return file_.Count(); }

bool CardFileCards::Read(int32_t record, bool* deleted, CardValues* values) {
  std::optional<cardfile::CardRecord> card = file_.Read(record);
  if (!card) return false;
  std::optional<std::string> birthday = file_.StoredBirthday(record);
  if (!birthday) return false;
  const int32_t block = card->Memo;
  std::optional<std::string> memo = file_.ReadMemo(block);
  if (!memo) return false;
  *deleted = card->deleted;
  *values = ValuesOfCard(*card, *birthday, *memo);
  return true;
}

// The memo block for the text: the record's own when it holds the same text already.
std::optional<int32_t> CardFileCards::MemoBlock(const std::string& memo, int32_t record) {
  if (record > 0) {
    if (std::optional<cardfile::CardRecord> card = file_.Read(record)) {
      const int32_t block = card->Memo;
      std::optional<std::string> old = file_.ReadMemo(block);
      if (old && *old == memo) return block;
    }
  }
  return file_.StoreMemo(memo);
}

bool CardFileCards::Write(int32_t record, const CardValues& values) {
  std::optional<int32_t> block = MemoBlock(values.memo, record);
  if (!block) return false;
  cardfile::CardRecord card = RecordOfValues(values);
  card.Memo = *block;
  card.deleted = false;
  return file_.Write(record, card);
}

std::optional<int32_t> CardFileCards::Append(const CardValues& values) {
  std::optional<int32_t> block = MemoBlock(values.memo, 0);
  if (!block) return std::nullopt;
  cardfile::CardRecord card = RecordOfValues(values);
  card.Memo = *block;
  return file_.Append(card, false);
}

bool CardFileCards::Delete(int32_t record) {
  return file_.SetDeleted(record, true) && file_.SetFolderEntriesDeleted(record, true);
}

void CardFileCards::Commit() { file_.Commit(); }

std::string CardFileCards::LastError() {
  std::string text = base::Cp850ToUtf8(engine::DbErrorText);
  return text.empty() ? engine::DbErrorCodeTextUtf8(engine::DbErrorCode) : text;
}

// ---- the run ----

std::string SummaryText(const SyncReport& r) {
  return std::to_string(r.uploaded) + " hochgeladen, " + std::to_string(r.fetched) + " geholt, " +
         std::to_string(r.deleted) + " gelöscht, " + std::to_string(r.conflicts) +
         (r.conflicts == 1 ? " Konflikt" : " Konflikte");
}

std::string NewUid() {
  std::random_device device;
  std::mt19937_64 random((static_cast<uint64_t>(device()) << 32) ^ device());
  const uint64_t a = random(), b = random();
  char text[40];
  // RFC 4122 version 4.
  std::snprintf(text, sizeof text, "%08x-%04x-4%03x-%04x-%012llx", static_cast<unsigned>(a >> 32),
                static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(a & 0xFFF),
                static_cast<unsigned>(0x8000 | ((b >> 48) & 0x3FFF)),
                static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFull));
  return text;
}

namespace {

enum class LocalState { kSame, kChanged, kDeleted, kReplaced };

struct LocalCard {
  bool deleted = true;
  CardValues values;
  std::string fingerprint;
};

// What the server holds: every member (complete) or what changed since the token.
struct Listing {
  bool complete = false;
  std::map<std::string, std::pair<std::string, std::string>> present;  // path -> href, etag
  std::set<std::string> removed;                                        // paths
  std::string token;
};

struct Fetched {
  std::string href, etag, vcard;
  ServerCard card;
  std::string fingerprint;
};

constexpr size_t kNone = static_cast<size_t>(-1);

// The steps a run takes, each tied to the state entry it finishes.
struct LocalWrite {
  size_t entry;  // kNone: the entry is finished by a later step (a conflict's mark)
  int32_t record;
  CardValues values;
  std::string etag;
  bool fromServer;
};
struct LocalAppend {
  size_t entry;
  CardValues values;
  std::string etag;
};
struct LocalDelete {
  size_t entry;
  int32_t record;
};
struct RemotePut {
  size_t entry;
  std::string vcard;
  std::string ifMatch;  // empty: a new card (If-None-Match: *)
  int32_t record;
};
struct RemoteDelete {
  size_t entry;
  std::string ifMatch;
};

class Run {
 public:
  Run(LocalCards& cards, Transport& transport, const std::string& statePath, const SyncOptions& options)
      : cards_(cards), transport_(transport), statePath_(statePath), options_(options) {}

  SyncReport Go();

 private:
  bool Progress(const std::string& text, long done, long total);
  HttpResponse Send(const std::string& method, const std::string& url, const std::string& body,
                    HttpHeaders headers = {});
  // Ends the run with the server's reason.
  void Failed(const HttpResponse& r, const std::string& what);
  bool List();
  // Adds one answer to the listing; truncated: the server has more to say from its new token.
  bool ReadListing(const HttpResponse& r, bool incremental, bool* truncated);
  bool ReadLocal();
  bool FetchAll(const std::vector<std::string>& hrefs);
  // Before the fetch: the state of each entry here and what the server must send.
  std::vector<std::string> PlanFetch();
  bool ServerHas(const SyncEntry& e, std::string* etag) const;
  int32_t TakeUnmapped(const std::string& fingerprint);
  // After it: the steps.
  void Decide();
  void DecideEntry(size_t i);
  bool Execute();
  bool SaveState(bool final);
  void AdvanceToken();
  void Note(const std::string& who, const std::vector<std::string>& misfits);

  std::string Url(const std::string& href) const { return ResolveHref(options_.url, href); }
  LocalState StateOf(const SyncEntry& e) const;
  const LocalCard* Local(int32_t record) const {
    return record >= 1 && static_cast<size_t>(record) <= local_.size() ? &local_[static_cast<size_t>(record - 1)]
                                                                         : nullptr;
  }
  SyncEntry EntryFor(const std::string& href, const std::string& uid, int32_t record, const std::string& etag,
                     const CardValues& values, Step step) const;
  size_t AddEntry(SyncEntry e) {
    next_.push_back(std::move(e));
    dropped_.push_back(false);
    return next_.size() - 1;
  }
  // A card of this card file goes to the server under a new UID.
  void Upload(int32_t record, const CardValues& values, const std::string& vcard, Step step = Step::kUploading);
  void Conflict(size_t entry, int32_t record, const LocalCard& here, const Fetched& there);

  LocalCards& cards_;
  Transport& transport_;
  const std::string statePath_;
  const SyncOptions& options_;
  SyncReport report_;
  SyncState state_;
  Listing listing_;
  std::vector<LocalCard> local_;
  std::map<std::string, Fetched> fetched_;  // by path
  std::set<std::string> gone_;              // paths the multiget found missing
  // Paths whose card the server did not hand over readably: they stay as they were, here and
  // there, and the token is kept so that the next run asks again.
  std::set<std::string> unread_;

  std::vector<LocalState> states_;
  std::multimap<std::string, int32_t> unmapped_;  // live cards no entry holds, by fingerprint
  std::vector<std::string> newThere_;              // hrefs the state does not know

  std::vector<SyncEntry> next_;
  std::vector<bool> dropped_;
  std::vector<LocalWrite> writes_;
  std::vector<LocalAppend> appends_;
  std::vector<LocalDelete> localDeletes_;
  std::vector<RemotePut> puts_;
  std::vector<RemoteDelete> remoteDeletes_;
  long steps_ = 0, stepsTotal_ = 0;
};

bool Run::Progress(const std::string& text, long done, long total) {
  if (!options_.progress || options_.progress(text, done, total)) return true;
  report_.cancelled = true;
  report_.message = "Abgebrochen";
  return false;
}

HttpResponse Run::Send(const std::string& method, const std::string& url, const std::string& body,
                       HttpHeaders headers) {
  HttpRequest request;
  request.method = method;
  request.url = url;
  request.body = body;
  request.headers = std::move(headers);
  if (method == "PROPFIND" || method == "REPORT")
    request.headers.emplace_back("Content-Type", "application/xml; charset=utf-8");
  ++report_.requests;
  if (method == "PUT") ++report_.puts;
  else if (method == "GET") ++report_.gets;
  else if (method == "DELETE") ++report_.deletes;
  else if (method == "REPORT") ++report_.reports;
  else if (method == "PROPFIND") ++report_.propfinds;
  HttpResponse r = transport_.Send(request);
  if (r.cancelled) report_.cancelled = true;
  return r;
}

void Run::Failed(const HttpResponse& r, const std::string& what) {
  const std::string reason = std::to_string(r.status) + (r.reason.empty() ? "" : " " + r.reason);
  if (r.cancelled) {
    report_.cancelled = true;
    report_.message = "Abgebrochen";
  } else if (r.status == 0) {
    report_.message = "Keine Verbindung zum Server (" + what + "): " + r.reason;
  } else if (r.status == 401) {
    report_.authFailed = true;
    report_.message = "Der Server hat die Anmeldung abgelehnt: Benutzername oder Kennwort ist falsch (" + reason + ")";
  } else if (r.status == 403) {
    report_.message = "Der Server verweigert den Zugriff (" + what + "): " + reason;
  } else if (r.status == 404) {
    report_.message = "Das Adressbuch wurde auf dem Server nicht gefunden: " + options_.url + " (" + reason + ")";
  } else {
    report_.message = "Der Server meldet einen Fehler (" + what + "): " + reason;
  }
}

bool Run::ReadListing(const HttpResponse& r, bool incremental, bool* truncated) {
  Multistatus ms;
  if (!ParseMultistatus(r.body, &ms)) {
    report_.message = "Die Antwort des Servers ist nicht lesbar (keine WebDAV-Multistatus-Antwort)";
    return false;
  }
  listing_.complete = !incremental;
  listing_.token = ms.syncToken;
  const std::string self = HrefPath(options_.url);
  *truncated = false;
  for (const DavResource& res : ms.resources) {
    const std::string path = HrefPath(res.href);
    if (path == self) {
      // 507 on the collection: the server sent part of the changes; more follow from the
      // token it gave (RFC 6578, 3.6).
      if (res.status == 507) *truncated = true;
      continue;
    }
    if (res.collection) continue;
    if (res.status == 404 || res.status == 410) {
      listing_.removed.insert(path);
      listing_.present.erase(path);
    } else if (res.status >= 200 && res.status < 300) {
      listing_.present[path] = {res.href, res.etag};
      listing_.removed.erase(path);
    }
  }
  return true;
}

bool Run::List() {
  if (!Progress("Änderungen auf dem Server abfragen", 0, 0)) return false;
  // sync-collection from the token of the last complete run; a token the server no longer
  // knows (or none) gives every member.
  std::vector<std::string> tokens;
  if (!state_.token.empty()) tokens.push_back(state_.token);
  tokens.push_back(std::string());
  for (const std::string& first : tokens) {
    listing_ = Listing{};
    std::string token = first;
    bool incremental = !first.empty();
    for (int part = 0; part < 10000; ++part) {
      HttpResponse r = Send("REPORT", options_.url, SyncCollectionBody(token), {{"Depth", "0"}});
      if (r.status == 0 || r.status == 401 || r.status == 404) {
        Failed(r, "Änderungen abfragen");
        return false;
      }
      if (r.status != 207) break;
      bool truncated = false;
      const bool complete = listing_.complete || !incremental;
      if (!ReadListing(r, incremental, &truncated)) return false;
      // The first answer of a listing without token lists every member; its continuations
      // only what follows.
      listing_.complete = complete;
      if (!truncated || listing_.token.empty()) return true;
      token = listing_.token;
      incremental = true;
      if (!Progress("Änderungen auf dem Server abfragen", static_cast<long>(listing_.present.size()), 0)) return false;
    }
  }
  // Without sync-collection: every member's ETag.
  listing_ = Listing{};
  HttpResponse r = Send("PROPFIND", options_.url, PropfindEtagsBody(), {{"Depth", "1"}});
  if (r.status != 207) {
    Failed(r, "Karten auflisten");
    return false;
  }
  bool truncated = false;
  return ReadListing(r, false, &truncated);
}

bool Run::ReadLocal() {
  const int32_t count = cards_.Count();
  local_.assign(static_cast<size_t>(std::max<int32_t>(count, 0)), LocalCard{});
  for (int32_t record = 1; record <= count; ++record) {
    if (record % 500 == 1 && !Progress("Karten lesen", record - 1, count)) return false;
    LocalCard& c = local_[static_cast<size_t>(record - 1)];
    if (!cards_.Read(record, &c.deleted, &c.values)) {
      report_.message = "Karte " + std::to_string(record) + " kann nicht gelesen werden: " + cards_.LastError();
      return false;
    }
    c.fingerprint = Fingerprint(c.values);
  }
  return true;
}

bool Run::FetchAll(const std::vector<std::string>& hrefs) {
  const size_t batch = std::max<size_t>(options_.batch, 1);
  for (size_t start = 0; start < hrefs.size(); start += batch) {
    if (!Progress("Karten vom Server holen", static_cast<long>(start), static_cast<long>(hrefs.size()))) return false;
    const std::vector<std::string> part(hrefs.begin() + static_cast<long>(start),
                                        hrefs.begin() + static_cast<long>(std::min(hrefs.size(), start + batch)));
    HttpResponse r = Send("REPORT", options_.url, MultigetBody(part), {{"Depth", "1"}});
    if (r.status != 207) {
      Failed(r, "Karten holen");
      return false;
    }
    Multistatus ms;
    if (!ParseMultistatus(r.body, &ms)) {
      report_.message = "Die Antwort des Servers ist nicht lesbar (Karten holen)";
      return false;
    }
    std::set<std::string> answered;
    for (const DavResource& res : ms.resources) {
      const std::string path = HrefPath(res.href);
      answered.insert(path);
      if (res.status == 404 || res.status == 410) {
        gone_.insert(path);
        continue;
      }
      if (res.addressData.empty()) {
        unread_.insert(path);
        continue;
      }
      Fetched f;
      f.href = res.href;
      f.etag = res.etag;
      f.vcard = res.addressData;
      f.card = CardOfVcard(f.vcard, options_.labels);
      f.fingerprint = Fingerprint(f.card.values);
      ++report_.cardsReceived;
      if (!f.card.ok) {
        report_.notes.push_back("Keine vCard unter " + f.href + "; sie bleibt auf dem Server und wird nicht übernommen");
        unread_.insert(path);
        continue;
      }
      fetched_[path] = std::move(f);
    }
    for (const std::string& h : part)
      if (!answered.count(HrefPath(h))) unread_.insert(HrefPath(h));
  }
  return true;
}

LocalState Run::StateOf(const SyncEntry& e) const {
  const LocalCard* c = Local(e.record);
  if (!c || c->deleted) return LocalState::kDeleted;
  if (c->fingerprint == e.fingerprint) return LocalState::kSame;
  return SameContact(e.identity, c->values) ? LocalState::kChanged : LocalState::kReplaced;
}

SyncEntry Run::EntryFor(const std::string& href, const std::string& uid, int32_t record, const std::string& etag,
                        const CardValues& values, Step step) const {
  SyncEntry e;
  e.href = href;
  e.uid = uid;
  e.record = record;
  e.etag = etag;
  e.fingerprint = Fingerprint(values);
  e.identity = IdentityOf(values);
  e.step = step;
  return e;
}

void Run::Note(const std::string& who, const std::vector<std::string>& misfits) {
  for (const std::string& m : misfits)
    report_.notes.push_back(who + ": " + m + " (auf dem Server bleibt der ganze Wert)");
}

void Run::Upload(int32_t record, const CardValues& values, const std::string& vcard, Step step) {
  const std::string uid = NewUid();
  const std::string href = MemberHref(options_.url, uid + ".vcf");
  const size_t entry = AddEntry(EntryFor(href, uid, record, "", values, step));
  puts_.push_back({entry, exchange::VcardWithUid(vcard, uid), "", record});
}

// Changed on both sides: the server keeps its card and this card file its own, and each side
// gets the other's version as a card of its own; both are marked here.
void Run::Conflict(size_t entry, int32_t record, const LocalCard& here, const Fetched& there) {
  ++report_.conflicts;
  CardValues mine = here.values, theirs = there.card.values;
  mine.marked = theirs.marked = true;
  writes_.push_back({kNone, record, mine, "", false});
  SyncEntry& old = next_[entry];
  old = EntryFor(old.href, old.uid, 0, there.etag, theirs, Step::kFetchingMarked);
  appends_.push_back({entry, theirs, there.etag});
  const std::string korven = VcardOfValues(mine, options_.labels);
  Upload(record, mine,
         exchange::MergeVcard(there.vcard, korven, ChangedParts(mine, there.card.values), options_.labels),
         Step::kUploadingMarked);
}

int32_t Run::TakeUnmapped(const std::string& fingerprint) {
  auto it = unmapped_.find(fingerprint);
  if (it == unmapped_.end()) return 0;
  const int32_t record = it->second;
  unmapped_.erase(it);
  return record;
}

// Whether the server holds the entry's card, and under which ETag. A card not listed since the
// token is unchanged, except one being uploaded: it did not exist at the token.
bool Run::ServerHas(const SyncEntry& e, std::string* etag) const {
  const std::string path = HrefPath(e.href);
  if (gone_.count(path)) return false;
  auto it = listing_.present.find(path);
  if (it != listing_.present.end()) {
    *etag = it->second.second;
    return true;
  }
  if (listing_.complete || listing_.removed.count(path) || IsUploading(e.step)) return false;
  *etag = e.etag;
  return true;
}

std::vector<std::string> Run::PlanFetch() {
  states_.assign(state_.entries.size(), LocalState::kSame);
  std::set<int32_t> mapped;
  for (size_t i = 0; i < state_.entries.size(); ++i) {
    const SyncEntry& e = state_.entries[i];
    if (e.record == 0) continue;
    states_[i] = StateOf(e);
    // A record that a new card took over is free again. A record two entries name (a damaged
    // companion file) stays with the first; the other's card comes here anew, so nothing on the
    // server is deleted for it.
    if (states_[i] != LocalState::kReplaced && !mapped.insert(e.record).second) {
      state_.entries[i].record = 0;
      state_.entries[i].step = Step::kFetching;
      state_.entries[i].etag.clear();
    }
  }
  for (size_t i = 0; i < local_.size(); ++i) {
    const int32_t record = static_cast<int32_t>(i + 1);
    if (!local_[i].deleted && !mapped.count(record)) unmapped_.emplace(local_[i].fingerprint, record);
  }
  std::vector<std::string> toFetch;
  std::set<std::string> known;
  for (size_t i = 0; i < state_.entries.size(); ++i) {
    SyncEntry& e = state_.entries[i];
    known.insert(HrefPath(e.href));
    // A card a cut-off run was fetching is here already when a free card has its values; it
    // then goes on as agreed, and a later change there follows it.
    if (IsFetching(e.step)) {
      if (int32_t record = TakeUnmapped(e.fingerprint)) {
        e.record = record;
        e.step = Step::kAgreed;
        states_[i] = LocalState::kSame;
      }
    }
    std::string etag;
    if (!ServerHas(e, &etag)) continue;
    if (e.step != Step::kAgreed || etag != e.etag || etag.empty() || states_[i] == LocalState::kChanged)
      toFetch.push_back(e.href);
  }
  for (const auto& [path, hrefEtag] : listing_.present)
    if (!known.count(path)) {
      newThere_.push_back(hrefEtag.first);
      toFetch.push_back(hrefEtag.first);
    }
  return toFetch;
}

void Run::DecideEntry(size_t i) {
  SyncEntry e = state_.entries[i];
  const size_t n = AddEntry(e);
  std::string etag;
  const bool there = ServerHas(e, &etag);
  const std::string path = HrefPath(e.href);
  // Asked for but not handed over readably: neither deleted there nor changed; as it was.
  if (unread_.count(path)) return;
  auto f = fetched_.find(path);
  const Fetched* got = f == fetched_.end() ? nullptr : &f->second;
  const LocalCard* here = Local(e.record);

  if (IsFetching(e.step)) {
    // Still to be stored here (a conflict's copy marked).
    if (!there || !got) {
      dropped_[n] = true;
      return;
    }
    CardValues values = got->card.values;
    if (e.step == Step::kFetchingMarked) values.marked = true;
    next_[n] = EntryFor(e.href, e.uid, 0, got->etag, values, e.step);
    appends_.push_back({n, values, got->etag});
    Note("Karte vom Server " + e.href, got->card.misfits);
    return;
  }
  const LocalState local = states_[i];
  if (IsUploading(e.step)) {
    if (!there) {
      // The upload never arrived: again, unless the card is gone here meanwhile. A conflict's
      // version is marked first, if the run that began it did not get so far.
      if (local == LocalState::kSame || local == LocalState::kChanged) {
        CardValues values = here->values;
        if (e.step == Step::kUploadingMarked && !values.marked) {
          values.marked = true;
          writes_.push_back({kNone, e.record, values, "", false});
        }
        next_[n] = EntryFor(e.href, e.uid, e.record, "", values, e.step);
        puts_.push_back({n, exchange::VcardWithUid(VcardOfValues(values, options_.labels), e.uid), "", e.record});
      } else {
        dropped_[n] = true;
      }
      return;
    }
    // It arrived; what it holds is the version noted when it left.
    e.step = Step::kAgreed;
    e.etag.clear();
    next_[n] = e;
  }
  if (!there) {
    // Deleted on the server.
    if (local == LocalState::kSame) {
      localDeletes_.push_back({n, e.record});
    } else if (local == LocalState::kChanged) {
      // Changed here: the change is kept and goes back as a card of its own.
      dropped_[n] = true;
      Upload(e.record, here->values, VcardOfValues(here->values, options_.labels));
    } else {
      dropped_[n] = true;
    }
    return;
  }
  if (!got) {
    // Unchanged there (nothing was fetched).
    if (local == LocalState::kDeleted || local == LocalState::kReplaced) remoteDeletes_.push_back({n, etag});
    return;
  }
  const bool serverSame = got->fingerprint == e.fingerprint;
  switch (local) {
    case LocalState::kSame:
      if (serverSame) {
        next_[n].etag = got->etag;
      } else {
        writes_.push_back({n, e.record, got->card.values, got->etag, true});
        Note("Karte " + std::to_string(e.record), got->card.misfits);
      }
      break;
    case LocalState::kChanged:
      if (got->fingerprint == here->fingerprint) {
        next_[n] = EntryFor(e.href, e.uid, e.record, got->etag, here->values, Step::kAgreed);
      } else if (serverSame) {
        const std::string korven = VcardOfValues(here->values, options_.labels);
        puts_.push_back({n,
                         exchange::MergeVcard(got->vcard, korven, ChangedParts(here->values, got->card.values),
                                              options_.labels),
                         got->etag, e.record});
      } else {
        Conflict(n, e.record, *here, *got);
      }
      break;
    case LocalState::kDeleted:
      if (serverSame) {
        remoteDeletes_.push_back({n, got->etag});
      } else if (here) {
        // Changed there after it was deleted here: the change wins and the card is back.
        writes_.push_back({n, e.record, got->card.values, got->etag, true});
      } else {
        next_[n] = EntryFor(e.href, e.uid, 0, got->etag, got->card.values, Step::kFetching);
        appends_.push_back({n, got->card.values, got->etag});
      }
      break;
    case LocalState::kReplaced:
      if (serverSame) {
        remoteDeletes_.push_back({n, got->etag});
      } else {
        next_[n] = EntryFor(e.href, e.uid, 0, got->etag, got->card.values, Step::kFetching);
        appends_.push_back({n, got->card.values, got->etag});
      }
      break;
  }
}

void Run::Decide() {
  for (size_t i = 0; i < state_.entries.size(); ++i) DecideEntry(i);
  // New on the server: taken for a free card of the same values here, else fetched.
  for (const std::string& href : newThere_) {
    auto f = fetched_.find(HrefPath(href));
    if (f == fetched_.end()) continue;
    const Fetched& got = f->second;
    const std::string uid = exchange::VcardUid(got.vcard);
    if (int32_t record = TakeUnmapped(got.fingerprint)) {
      AddEntry(EntryFor(href, uid, record, got.etag, got.card.values, Step::kAgreed));
      continue;
    }
    const size_t n = AddEntry(EntryFor(href, uid, 0, got.etag, got.card.values, Step::kFetching));
    appends_.push_back({n, got.card.values, got.etag});
    Note("Neue Karte vom Server " + href, got.card.misfits);
  }
  // New here.
  for (const auto& [fingerprint, record] : unmapped_) {
    const CardValues& values = local_[static_cast<size_t>(record - 1)].values;
    Upload(record, values, VcardOfValues(values, options_.labels));
  }
  stepsTotal_ = static_cast<long>(writes_.size() + appends_.size() + localDeletes_.size() + puts_.size() +
                                  remoteDeletes_.size());
}

bool Run::SaveState(bool final) {
  SyncState s = state_;
  s.entries.clear();
  for (size_t i = 0; i < next_.size(); ++i) {
    if (dropped_[i]) continue;
    s.entries.push_back(next_[i]);
  }
  if (final) s.token = listing_.token;
  std::string message;
  if (WriteSyncState(statePath_, s, &message)) return true;
  report_.message = message;
  return false;
}

bool Run::Execute() {
  // Intent first: what is about to be uploaded or fetched is in the companion file before it
  // happens.
  if (!SaveState(false)) return false;
  auto step = [&](const char* text) {
    ++steps_;
    return Progress(text, steps_, stepsTotal_);
  };
  long sinceSave = 0;
  auto saved = [&]() {
    if (++sinceSave < 500) return true;
    sinceSave = 0;
    cards_.Commit();
    return SaveState(false);
  };
  // Reads a record back after a write: its fingerprint is that of what the card file holds.
  auto agreeWith = [&](size_t entry, int32_t record, const std::string& etag) {
    bool deleted = false;
    CardValues values;
    if (!cards_.Read(record, &deleted, &values)) return false;
    next_[entry] = EntryFor(next_[entry].href, next_[entry].uid, record, etag, values, Step::kAgreed);
    return true;
  };
  auto localFailure = [&](const std::string& what) {
    report_.message = what + ": " + cards_.LastError();
    cards_.Commit();
    SaveState(false);
    return false;
  };

  for (const LocalWrite& w : writes_) {
    if (!step("Karten hier speichern")) break;
    if (!cards_.Write(w.record, w.values)) return localFailure("Karte " + std::to_string(w.record) + " nicht gespeichert");
    report_.written.push_back(w.record);
    if (w.entry != kNone && !agreeWith(w.entry, w.record, w.etag)) return localFailure("Karte nicht lesbar");
    if (w.fromServer) ++report_.fetched;
    if (!saved()) return false;
  }
  for (const LocalAppend& a : appends_) {
    if (report_.cancelled || !step("Karten hier anlegen")) break;
    std::optional<int32_t> record = cards_.Append(a.values);
    if (!record) return localFailure("Neue Karte nicht gespeichert");
    report_.written.push_back(*record);
    if (!agreeWith(a.entry, *record, a.etag)) return localFailure("Karte nicht lesbar");
    ++report_.fetched;
    if (!saved()) return false;
  }
  for (const LocalDelete& d : localDeletes_) {
    if (report_.cancelled || !step("Karten hier löschen")) break;
    if (!cards_.Delete(d.record)) return localFailure("Karte " + std::to_string(d.record) + " nicht gelöscht");
    dropped_[d.entry] = true;
    report_.deletedHere.push_back(d.record);
    ++report_.deleted;
    if (!saved()) return false;
  }
  cards_.Commit();
  if (report_.cancelled) {
    SaveState(false);
    return false;
  }
  if (!SaveState(false)) return false;

  bool allThrough = true;
  for (const RemotePut& p : puts_) {
    if (!step("Karten hochladen")) break;
    HttpHeaders headers = {{"Content-Type", "text/vcard; charset=utf-8"}};
    if (p.ifMatch.empty()) headers.emplace_back("If-None-Match", "*");
    else headers.emplace_back("If-Match", p.ifMatch);
    HttpResponse r = Send("PUT", Url(next_[p.entry].href), p.vcard, headers);
    if (r.status >= 200 && r.status < 300) {
      bool deleted = false;
      CardValues values;
      if (!cards_.Read(p.record, &deleted, &values)) return localFailure("Karte nicht lesbar");
      next_[p.entry] = EntryFor(next_[p.entry].href, next_[p.entry].uid, p.record, r.Header("ETag"), values, Step::kAgreed);
      ++report_.uploaded;
    } else if (r.status == 412) {
      // Changed on the server meanwhile (or there already from a cut-off run): the next run
      // looks at it again.
      allThrough = false;
      report_.notes.push_back("Karte " + std::to_string(p.record) +
                              " wurde inzwischen auf dem Server geändert; sie wird beim nächsten Abgleich verglichen");
    } else {
      Failed(r, "Karte hochladen");
      SaveState(false);
      return false;
    }
    if (!saved()) return false;
  }
  for (const RemoteDelete& d : remoteDeletes_) {
    if (report_.cancelled || !step("Karten auf dem Server löschen")) break;
    HttpResponse r = Send("DELETE", Url(next_[d.entry].href), "",
                          d.ifMatch.empty() ? HttpHeaders{} : HttpHeaders{{"If-Match", d.ifMatch}});
    if ((r.status >= 200 && r.status < 300) || r.status == 404 || r.status == 410) {
      dropped_[d.entry] = true;
      ++report_.deleted;
    } else if (r.status == 412) {
      allThrough = false;
    } else {
      Failed(r, "Karte auf dem Server löschen");
      SaveState(false);
      return false;
    }
    if (!saved()) return false;
  }
  if (report_.cancelled) {
    SaveState(false);
    return false;
  }
  // A card refused because it changed meanwhile is listed again from the old token.
  if (!unread_.empty()) allThrough = false;
  if (allThrough && !listing_.token.empty() && (!puts_.empty() || !remoteDeletes_.empty())) AdvanceToken();
  return SaveState(allThrough);
}

// The server lists this run's own uploads and deletions as changes since the token the run
// started from. When they are all it lists, the token after them is taken, so the next run
// does not go through them again; anything else there leaves the old token.
void Run::AdvanceToken() {
  HttpResponse r = Send("REPORT", options_.url, SyncCollectionBody(listing_.token), {{"Depth", "0"}});
  Multistatus ms;
  if (r.status != 207 || !ParseMultistatus(r.body, &ms) || ms.syncToken.empty()) return;
  std::map<std::string, std::string> ours;  // path -> etag
  std::set<std::string> deleted;
  for (size_t i = 0; i < next_.size(); ++i) {
    if (dropped_[i]) deleted.insert(HrefPath(next_[i].href));
    else ours[HrefPath(next_[i].href)] = next_[i].etag;
  }
  const std::string self = HrefPath(options_.url);
  for (const DavResource& res : ms.resources) {
    const std::string path = HrefPath(res.href);
    if (path == self || res.collection) continue;
    const bool removed = res.status == 404 || res.status == 410;
    if (removed ? !deleted.count(path) : (ours.count(path) == 0 || ours[path] != res.etag || res.etag.empty())) return;
  }
  listing_.token = ms.syncToken;
}

SyncReport Run::Go() {
  std::string message;
  if (!ReadSyncState(statePath_, &state_, &message)) {
    report_.message = message;
    return report_;
  }
  // Another address book: nothing of the old pairing applies.
  if (!state_.url.empty() && HrefPath(state_.url) != HrefPath(options_.url)) state_ = SyncState{};
  if (state_.url.empty() || state_.url != options_.url) state_.url = options_.url;
  if (!options_.user.empty()) state_.user = options_.user;
  if (!options_.certificate.empty()) state_.certificate = options_.certificate;

  if (!List()) return report_;
  if (!ReadLocal()) return report_;
  const std::vector<std::string> toFetch = PlanFetch();
  if (!FetchAll(toFetch)) return report_;
  Decide();
  report_.ok = Execute();
  if (!report_.ok && report_.message.empty()) report_.message = report_.cancelled ? "Abgebrochen" : "Abgleich nicht beendet";
  return report_;
}

}  // namespace

SyncReport RunSync(LocalCards& cards, Transport& transport, const std::string& statePath, const SyncOptions& options) {
  Run run(cards, transport, statePath, options);
  return run.Go();
}

std::string HttpResponse::Header(const std::string& name) const {
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  for (const auto& [k, v] : headers)
    if (lower(k) == lower(name)) return v;
  return {};
}

}  // namespace carddav
