// What a sync needs from HTTP: one request at a time, answered in full. The desktop program
// and korvendb speak through Qt Network (sync/net); tests put a counting or failing transport
// between the sync and the server.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace carddav {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method;  // GET, PUT, DELETE, PROPFIND, REPORT
  std::string url;     // absolute
  HttpHeaders headers;
  std::string body;
};

struct HttpResponse {
  int status = 0;            // 0: no answer (network error, cancelled)
  std::string reason;        // the server's reason phrase, or the transport's German text
  HttpHeaders headers;
  std::string body;
  bool cancelled = false;    // the user stopped the run

  // A header's value (name without regard to case), empty when absent.
  std::string Header(const std::string& name) const;
};

class Transport {
 public:
  virtual ~Transport() = default;
  // Sends the request and waits for the whole answer. The transport adds the credentials.
  virtual HttpResponse Send(const HttpRequest& request) = 0;
};

}  // namespace carddav
