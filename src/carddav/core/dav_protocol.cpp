/*
 * Builds the XML bodies of a sync's requests, reads the multistatus answers with expat, and
 * converts between hrefs, URLs and comparable paths. During a parse the three handlers share one
 * Reader: Start opens a level, Text collects characters, and End files them by element and parent
 * before closing the level. Property values wait in the Reader until their propstat ends, since
 * its status decides whether they count.
 */
#include "carddav/core/dav_protocol.h"

#include <expat.h>

#include <cstdlib>

namespace carddav {

namespace {

constexpr const char* kDav = "DAV:";
constexpr const char* kCardDav = "urn:ietf:params:xml:ns:carddav";

// Element names arrive as "namespace local" (the parser splits at a blank).
struct Reader {
  Multistatus* out = nullptr;
  std::vector<std::string> path;  // open elements
  std::string text;
  DavResource current;
  bool inResponse = false;
  // Per propstat: its status, and what it held.
  int propstatStatus = 0;
  std::string propEtag, propData;
  bool propCollection = false;
  bool sawMultistatus = false;
};

// Compares the namespace itself, not its prefix: whether the server writes d:href or D:href, the
// name arrives as "DAV: href".
bool Is(const std::string& name, const char* ns, const char* local) {
  return name == std::string(ns) + " " + local;
}

void XMLCALL Start(void* data, const XML_Char* name, const XML_Char**) {
  auto* r = static_cast<Reader*>(data);
  std::string n = name;
  r->path.push_back(n);
  // Cleared at every start and end, so the indentation between elements cannot run into the next
  // value.
  r->text.clear();
  if (Is(n, kDav, "multistatus")) r->sawMultistatus = true;
  if (Is(n, kDav, "response")) {
    r->current = DavResource{};
    r->inResponse = true;
  } else if (Is(n, kDav, "propstat")) {
    // Each propstat starts empty, so values from one with status 404 cannot pass as those of a
    // later one with 200.
    r->propstatStatus = 0;
    r->propEtag.clear();
    r->propData.clear();
    r->propCollection = false;
  } else if (Is(n, kDav, "collection") && r->path.size() >= 2 && Is(r->path[r->path.size() - 2], kDav, "resourcetype")) {
    r->propCollection = true;
  }
}

void XMLCALL End(void* data, const XML_Char* name) {
  auto* r = static_cast<Reader*>(data);
  std::string n = name;
  const std::string parent = r->path.size() >= 2 ? r->path[r->path.size() - 2] : std::string();
  if (Is(n, kDav, "href") && Is(parent, kDav, "response")) {
    r->current.href = r->text;
  } else if (Is(n, kDav, "status") && Is(parent, kDav, "response")) {
    r->current.status = StatusOfLine(r->text);
  } else if (Is(n, kDav, "status") && Is(parent, kDav, "propstat")) {
    r->propstatStatus = StatusOfLine(r->text);
  } else if (Is(n, kDav, "getetag")) {
    r->propEtag = r->text;
  } else if (Is(n, kCardDav, "address-data")) {
    r->propData = r->text;
  } else if (Is(n, kDav, "propstat")) {
    // Only the properties the server found count; a 404 propstat names what it lacks.
    if (r->propstatStatus >= 200 && r->propstatStatus < 300) {
      if (!r->propEtag.empty()) r->current.etag = r->propEtag;
      if (!r->propData.empty()) r->current.addressData = r->propData;
      if (r->propCollection) r->current.collection = true;
      // Fills in only a missing status. The response's own status wins in either order, because
      // End assigns that one unconditionally.
      if (r->current.status == 0) r->current.status = r->propstatStatus;
    }
  } else if (Is(n, kDav, "response")) {
    // A response with no status of its own and no successful propstat still counts as present: if
    // its only propstat is a 404 for the etag, it is listed with 200 and an empty etag.
    if (r->current.status == 0) r->current.status = 200;
    r->out->resources.push_back(r->current);
    r->inResponse = false;
  } else if (Is(n, kDav, "sync-token") && Is(parent, kDav, "multistatus")) {
    r->out->syncToken = r->text;
  }
  r->path.pop_back();
  r->text.clear();
}

// Appends because expat may deliver one element's text in several calls, for example around an
// entity or a line break.
void XMLCALL Text(void* data, const XML_Char* s, int len) {
  static_cast<Reader*>(data)->text.append(s, static_cast<size_t>(len));
}

std::string Trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "https://host:port" of a URL, empty for a path.
std::string Origin(const std::string& url) {
  size_t scheme = url.find("://");
  if (scheme == std::string::npos) return {};
  size_t slash = url.find('/', scheme + 3);
  return url.substr(0, slash);
}

}  // namespace

// A well-formed document without a multistatus element, such as an error page, also gives false.
// Resources read before a syntax error remain in out, so callers must check the result before
// using them.
bool ParseMultistatus(const std::string& xml, Multistatus* out) {
  *out = Multistatus{};
  XML_Parser parser = XML_ParserCreateNS("UTF-8", ' ');
  if (!parser) return false;
  Reader reader;
  reader.out = out;
  XML_SetUserData(parser, &reader);
  XML_SetElementHandler(parser, Start, End);
  XML_SetCharacterDataHandler(parser, Text);
  const bool ok = XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(parser);
  // Line breaks around these values would spoil comparisons of paths and etags; addressData is
  // left as it came.
  for (DavResource& r : out->resources) {
    r.href = Trimmed(r.href);
    r.etag = Trimmed(r.etag);
  }
  out->syncToken = Trimmed(out->syncToken);
  return ok && reader.sawMultistatus;
}

std::string XmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

std::string PropfindEtagsBody() {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<d:propfind xmlns:d=\"DAV:\"><d:prop><d:getetag/><d:resourcetype/></d:prop></d:propfind>\n";
}

// An empty token is valid: it asks for every member, as a first sync does.
std::string SyncCollectionBody(const std::string& token) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<d:sync-collection xmlns:d=\"DAV:\"><d:sync-token>" +
         XmlEscape(token) +
         "</d:sync-token><d:sync-level>1</d:sync-level><d:prop><d:getetag/></d:prop></d:sync-collection>\n";
}

std::string MultigetBody(const std::vector<std::string>& hrefs) {
  std::string body =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<c:addressbook-multiget xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:carddav\">"
      "<d:prop><d:getetag/><c:address-data/></d:prop>";
  for (const std::string& h : hrefs) body += "<d:href>" + XmlEscape(h) + "</d:href>";
  return body + "</c:addressbook-multiget>\n";
}

int StatusOfLine(const std::string& line) {
  // "HTTP/1.1 200 OK"
  size_t blank = line.find(' ');
  if (blank == std::string::npos) return 0;
  return std::atoi(line.c_str() + blank + 1);
}

std::string HrefPath(const std::string& hrefOrUrl) {
  std::string path = hrefOrUrl;
  if (size_t scheme = path.find("://"); scheme != std::string::npos) {
    size_t slash = path.find('/', scheme + 3);
    path = slash == std::string::npos ? "/" : path.substr(slash);
  }
  // Cut before decoding, so an escaped question mark (%3F) in a file name stays part of the path.
  if (size_t q = path.find_first_of("?#"); q != std::string::npos) path.resize(q);
  // Servers may escape the same name differently; decoding gives one key for both. %7E becomes 7 *
  // 16 + 14 = 126, the same byte as a plain "~". A "%" without two hex digits after it is kept as
  // it is.
  std::string decoded;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%' && i + 2 < path.size() && Hex(path[i + 1]) >= 0 && Hex(path[i + 2]) >= 0) {
      decoded += static_cast<char>(Hex(path[i + 1]) * 16 + Hex(path[i + 2]));
      i += 2;
    } else {
      decoded += path[i];
    }
  }
  while (decoded.size() > 1 && decoded.back() == '/') decoded.pop_back();
  return decoded;
}

std::string ResolveHref(const std::string& collectionUrl, const std::string& href) {
  // Only the path of an absolute href counts: every request goes to the server the user named,
  // so an answer cannot send the password elsewhere.
  if (size_t scheme = href.find("://"); scheme != std::string::npos) {
    size_t slash = href.find('/', scheme + 3);
    return Origin(collectionUrl) + (slash == std::string::npos ? "/" : href.substr(slash));
  }
  // An href that starts with "//" and a host name also ends up here, as a path on the collection's
  // own server.
  if (!href.empty() && href[0] == '/') return Origin(collectionUrl) + href;
  std::string base = collectionUrl;
  // Without the slash, "x.vcf" in "/u/book" would become "/u/bookx.vcf".
  if (base.empty() || base.back() != '/') base += '/';
  return base + href;
}

std::string MemberHref(const std::string& collectionUrl, const std::string& name) {
  std::string path = collectionUrl;
  if (size_t scheme = path.find("://"); scheme != std::string::npos) {
    size_t slash = path.find('/', scheme + 3);
    path = slash == std::string::npos ? "/" : path.substr(slash);
  }
  if (path.empty() || path.back() != '/') path += '/';
  static const char* hex = "0123456789ABCDEF";
  // Unsigned, because isalnum must not get a negative value and the shift must give an index from
  // 0 to 15. A blank (0x20) becomes %20, and ü, two bytes in UTF-8, becomes %C3%BC. A "/" is
  // escaped too, so a name cannot open a further level.
  for (unsigned char c : name) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') path += static_cast<char>(c);
    else path += std::string("%") + hex[c >> 4] + hex[c & 15];
  }
  return path;
}

}  // namespace carddav
