// HTTP for the sync over Qt Network: one request at a time, waited for in a local event loop
// (the windows stay painted and Abbrechen reachable). HTTPS checks the server's certificate;
// a self-signed one passes only when its SHA-256 is the one the user accepted for this card
// file. Plain http is refused for any host but this machine, since the password would cross
// the network readable. The password lives only in memory here.
#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "carddav/core/transport.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace carddav {

struct CertificateProblem {
  std::string fingerprint;  // SHA-256 of the server's certificate, hex pairs with ":"
  std::string description;  // German: who it names, who issued it, what is wrong
};

class QtTransport : public Transport {
 public:
  // acceptedCertificate: the fingerprint stored for this card file, or empty.
  QtTransport(std::string user, std::string password, std::string acceptedCertificate);
  ~QtTransport() override;

  HttpResponse Send(const HttpRequest& request) override;
  // Stops the request under way; every later one answers "cancelled" at once.
  void Cancel();
  // Set when a request failed because the certificate is not trusted.
  const std::optional<CertificateProblem>& certificateProblem() const { return problem_; }

 private:
  std::string user_, password_, accepted_;
  std::unique_ptr<QNetworkAccessManager> manager_;
  QNetworkReply* running_ = nullptr;
  bool cancelled_ = false;
  std::optional<CertificateProblem> problem_;
};

// Whether the URL may carry a password: https, or http to this machine only; else a German
// reason.
bool UrlIsSafe(const std::string& url, std::string* why);

}  // namespace carddav
