// The WebDAV and CardDAV words a sync speaks (RFC 4918, 6352, 6578): the request bodies, and
// the multistatus answers of PROPFIND and REPORT read into plain values.
#pragma once

#include <string>
#include <vector>

namespace carddav {

// One <response> of a multistatus answer.
struct DavResource {
  std::string href;         // as the server wrote it (percent-encoded path or URL)
  int status = 0;           // the response's own status, else that of the propstat with the etag
  std::string etag;         // with its quotes, as the server gives it
  std::string addressData;  // the vCard, for a multiget
  bool collection = false;  // resourcetype holds <collection/>
};

struct Multistatus {
  std::vector<DavResource> resources;
  std::string syncToken;  // sync-collection: the new token
};

// false when the text is no well-formed multistatus answer.
bool ParseMultistatus(const std::string& xml, Multistatus* out);

// Request bodies.
std::string PropfindEtagsBody();                            // Depth 1: every member's etag
std::string SyncCollectionBody(const std::string& token);  // REPORT sync-collection, level 1
std::string MultigetBody(const std::vector<std::string>& hrefs);  // REPORT addressbook-multiget

// "HTTP/1.1 404 Not Found" -> 404; 0 when unreadable.
int StatusOfLine(const std::string& line);

// The path of a URL or href, percent-decoded, without a trailing "/" ("/u/book/x.vcf").
std::string HrefPath(const std::string& hrefOrUrl);
// The absolute URL of an href seen from the collection URL: always on the collection's server
// (scheme, host and port are the collection's, also for an href that names another server).
std::string ResolveHref(const std::string& collectionUrl, const std::string& href);
// The href of a new member of the collection: its path, "/", the name percent-encoded.
std::string MemberHref(const std::string& collectionUrl, const std::string& name);
// Text for an XML element's content.
std::string XmlEscape(const std::string& text);

}  // namespace carddav
