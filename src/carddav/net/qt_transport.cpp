/*
 * Makes Qt's asynchronous HTTP look like a blocking call: Send checks the cancel flag and the
 * address, starts the request and spins a local event loop until the reply has finished. Other
 * events are handled meanwhile, so Cancel can arrive in the middle of Send and abort the reply. A
 * certificate that is not the accepted one lets the request fail and leaves its details for the
 * caller to read afterwards. Cancelling is final for the object, so a new run needs a new
 * transport.
 */
#include "carddav/net/qt_transport.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslError>
#include <QUrl>

namespace carddav {

namespace {

// The result is compared as plain text with the stored fingerprint, so the form (upper case,
// colons between the bytes, as in 0A:FF) must stay the same or accepted certificates no longer
// match.
std::string CertificateFingerprint(const QSslCertificate& cert) {
  return cert.digest(QCryptographicHash::Sha256).toHex(':').toUpper().toStdString();
}

// The transport's own reasons, in German.
std::string NetworkText(QNetworkReply::NetworkError error, const QString& qtText) {
  switch (error) {
    case QNetworkReply::ConnectionRefusedError: return "Verbindung abgelehnt (läuft der Server?)";
    case QNetworkReply::RemoteHostClosedError: return "Der Server hat die Verbindung getrennt";
    case QNetworkReply::HostNotFoundError: return "Server nicht gefunden";
    case QNetworkReply::TimeoutError: return "Zeitüberschreitung";
    case QNetworkReply::OperationCanceledError: return "Abgebrochen";
    case QNetworkReply::SslHandshakeFailedError: return "Das Zertifikat des Servers ist nicht vertrauenswürdig";
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError: return "Das Netzwerk ist nicht erreichbar";
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError: return "Der Proxy ist nicht erreichbar";
    default: break;
  }
  return "Netzwerkfehler: " + qtText.toStdString();
}

bool IsThisMachine(const QString& host) {
  return host == "127.0.0.1" || host == "::1" || host.compare("localhost", Qt::CaseInsensitive) == 0;
}

}  // namespace

bool UrlIsSafe(const std::string& url, std::string* why) {
  const QUrl u(QString::fromStdString(url));
  // A password in the address would be kept with the card file and shown in messages.
  if (!u.userInfo().isEmpty()) {
    *why = "Benutzer und Kennwort gehören nicht in die Adresse; bitte den Benutzer und das Kennwort in "
           "ihren eigenen Feldern angeben";
    return false;
  }
  // An address without a scheme, such as server.example/dav, parses as a relative path with no
  // host and ends here.
  if (!u.isValid() || u.host().isEmpty()) {
    *why = "Keine gültige Adresse: " + url;
    return false;
  }
  if (u.scheme() == "https") return true;
  if (u.scheme() == "http" && IsThisMachine(u.host())) return true;
  if (u.scheme() == "http") {
    *why = "Unverschlüsselt (http) nur zum eigenen Rechner; für " + u.host().toStdString() +
           " bitte https:// verwenden, damit das Kennwort nicht lesbar über das Netz geht";
    return false;
  }
  *why = "Die Adresse muss mit https:// beginnen: " + url;
  return false;
}

QtTransport::QtTransport(std::string user, std::string password, std::string acceptedCertificate)
    : user_(std::move(user)),
      password_(std::move(password)),
      accepted_(std::move(acceptedCertificate)),
      manager_(std::make_unique<QNetworkAccessManager>()) {
  // No disk cache and no cookie jar of our own: nothing of the answers stays behind.
  // Redirects only on the same server: the password goes nowhere else.
  manager_->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

// Defined here because the unique_ptr needs the complete QNetworkAccessManager to delete it, and
// the header only declares that class.
QtTransport::~QtTransport() = default;

// Between requests running_ is null and only the flag is set, which makes the next Send return
// before it reaches the network.
void QtTransport::Cancel() {
  cancelled_ = true;
  if (running_) running_->abort();
}

HttpResponse QtTransport::Send(const HttpRequest& request) {
  HttpResponse out;
  if (cancelled_) {
    out.cancelled = true;
    out.reason = "Abgebrochen";
    return out;
  }
  std::string why;
  if (!UrlIsSafe(request.url, &why)) {
    out.reason = why;
    return out;
  }
  QNetworkRequest req{QUrl(QString::fromStdString(request.url))};
  // In milliseconds: two minutes without any data moving, not a limit on the whole transfer.
  req.setTransferTimeout(120000);
  for (const auto& [name, value] : request.headers)
    req.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
  if (!user_.empty()) {
    const QByteArray pair = QByteArray::fromStdString(user_ + ":" + password_);
    req.setRawHeader("Authorization", "Basic " + pair.toBase64());
  }
  QNetworkReply* reply =
      manager_->sendCustomRequest(req, QByteArray::fromStdString(request.method), QByteArray::fromStdString(request.body));
  running_ = reply;
  // Runs inside the event loop below, during the TLS handshake and so before the request with its
  // Authorization header goes out. Returning without ignoreSslErrors makes the handshake fail, and
  // the reply finishes with an error.
  QObject::connect(reply, &QNetworkReply::sslErrors, reply, [this, reply](const QList<QSslError>& errors) {
    const QSslCertificate cert = reply->sslConfiguration().peerCertificate();
    const std::string fingerprint = CertificateFingerprint(cert);
    if (!accepted_.empty() && fingerprint == accepted_) {
      // Only this one certificate, and only for the errors it causes.
      reply->ignoreSslErrors(errors);
      return;
    }
    CertificateProblem p;
    p.fingerprint = fingerprint;
    std::string what;
    for (const QSslError& e : errors) what += (what.empty() ? "" : "; ") + e.errorString().toStdString();
    p.description = "Ausgestellt für: " + cert.subjectDisplayName().toStdString() +
                    "\nAusgestellt von: " + cert.issuerDisplayName().toStdString() + "\nGültig bis: " +
                    cert.expiryDate().toString("dd.MM.yyyy").toStdString() + "\nFehler: " + what;
    problem_ = p;
  });
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // If the reply has already finished, its signal is past and exec() would wait for a quit that
  // never comes.
  if (!reply->isFinished()) loop.exec();
  running_ = nullptr;
  // Without an HTTP answer the attribute is empty and toInt() gives 0, the "no answer" status.
  out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  out.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().toStdString();
  for (const auto& [name, value] : reply->rawHeaderPairs()) out.headers.emplace_back(name.toStdString(), value.toStdString());
  out.body = reply->readAll().toStdString();
  // Both are checked, since an answer that was complete before Cancel came is still a valid
  // answer.
  if (reply->error() == QNetworkReply::OperationCanceledError && cancelled_) out.cancelled = true;
  // Qt reports an error for a status such as 404 too; there the server's own reason phrase is
  // kept.
  if (out.status == 0) out.reason = NetworkText(reply->error(), reply->errorString());
  // Deleted later, from the event loop, because Qt may still have work pending on a reply that has
  // just finished.
  reply->deleteLater();
  return out;
}

}  // namespace carddav
