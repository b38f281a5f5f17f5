// A real Radicale CardDAV server on 127.0.0.1 for the sync tests: its own storage and user file
// in a directory, one user ("anna", password "geheim") with one address book "adressen".
// Stop() and Start() again keep the port and the storage, as a server that went away does.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

// The constructor only prepares files and the port; Start() forks the server and Stop() ends it.
// pid_ is above zero exactly while there is a child still to be collected, and both methods decide
// by it.
class RadicaleServer {
 public:
  static bool Available() {
    for (const char* dir : {"/usr/bin", "/usr/local/bin"})
      if (access((std::string(dir) + "/radicale").c_str(), X_OK) == 0) return true;
    return false;
  }

  // tls: https with a self-signed certificate made for 127.0.0.1 (certificate() names it).
  explicit RadicaleServer(std::string dir, bool tls = false) : dir_(std::move(dir)), tls_(tls) {
    std::filesystem::create_directories(BookDir());
    // This file marks the directory as an address book. The temporary stream closes at the end of
    // the statement, so the content is on file before a server starts.
    std::ofstream(BookDir() + "/.Radicale.props") << "{\"tag\": \"VADDRESSBOOK\"}";
    std::ofstream(dir_ + "/users") << "anna:geheim\n";
    // Chosen once and kept, so url() stays the same over a restart.
    port_ = FreePort();
    if (tls_)
      tlsMade_ = std::system(("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -keyout " + dir_ +
                              "/key.pem -out " + dir_ + "/cert.pem >/dev/null 2>&1")
                                 .c_str()) == 0;
  }
  std::string certificate() const { return dir_ + "/cert.pem"; }
  ~RadicaleServer() { Stop(); }

  // Returns true once the server takes connections. A second call while it runs starts nothing
  // new.
  bool Start() {
    if (pid_ > 0) return true;
    // Without a certificate the server could not serve https, so no process is started.
    if (tls_ && !tlsMade_) return false;
    const std::string log = dir_ + "/radicale.log";
    pid_ = fork();
    if (pid_ == 0) {
      // Appending keeps the output of earlier runs when the server is started again.
      FILE* f = std::freopen(log.c_str(), "a", stdout);
      (void)f;
      dup2(fileno(stdout), fileno(stderr));
      const std::string hosts = "127.0.0.1:" + std::to_string(port_);
      const std::string store = dir_ + "/store", users = dir_ + "/users";
      const std::string cert = dir_ + "/cert.pem", key = dir_ + "/key.pem";
      // With owner_only a user reaches only the collections below their own name, which is why the
      // book lies under /anna/. The argument list must end with a null pointer of type char*.
      if (tls_)
        execlp("radicale", "radicale", "--config", "", "--storage-filesystem-folder", store.c_str(), "--server-hosts",
               hosts.c_str(), "--auth-type", "htpasswd", "--auth-htpasswd-filename", users.c_str(),
               "--auth-htpasswd-encryption", "plain", "--rights-type", "owner_only", "--server-ssl",
               "--server-certificate", cert.c_str(), "--server-key", key.c_str(), static_cast<char*>(nullptr));
      else
        execlp("radicale", "radicale", "--config", "", "--storage-filesystem-folder", store.c_str(), "--server-hosts",
               hosts.c_str(), "--auth-type", "htpasswd", "--auth-htpasswd-filename", users.c_str(),
               "--auth-htpasswd-encryption", "plain", "--rights-type", "owner_only", static_cast<char*>(nullptr));
      // Reached only when execlp failed. _exit skips the exit handlers and buffered output copied
      // from the test process; the parent then sees the child end and returns false.
      _exit(127);
    }
    // Ready when the port takes a connection; a server that ended is no server.
    for (int tries = 0; tries < 6000; ++tries) {
      if (Accepts()) return true;
      int status = 0;
      // WNOHANG gives 0 while the child runs and its pid once it has ended. That call also
      // collects it, so pid_ is reset and Stop() will not signal a stale number.
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // About a minute has passed, 6000 tries with 10 ms between them. pid_ is kept, so Stop() can
    // still end the child.
    return false;
  }

  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    // Waits until the process is gone, so a following Start() does not meet the old server on the
    // same port.
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  pid_t pid() const { return pid_; }
  std::string url() const { return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + "/anna/adressen/"; }
  std::string BookDir() const { return dir_ + "/store/collection-root/anna/adressen"; }
  std::string StoreDir() const { return dir_ + "/store"; }

  // The vCards the server holds, as stored.
  std::vector<std::string> Cards() const {
    std::vector<std::string> cards;
    // The order of the directory entries is unspecified, so callers cannot rely on the position of
    // a card.
    for (const auto& e : std::filesystem::directory_iterator(BookDir())) {
      // Passes over the properties file, which lies in the same directory.
      if (e.path().extension() != ".vcf") continue;
      std::ifstream in(e.path(), std::ios::binary);
      cards.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return cards;
  }

 private:
  // Binding to port 0 lets the system pick a free one, and getsockname() reads which. The socket
  // is closed again so that the server can take that port.
  static int FreePort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
  }

  // Tests the TCP connection alone, before any TLS or HTTP, so it works the same for both kinds of
  // server.
  bool Accepts() const {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port_));
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
  }

  std::string dir_;
  bool tls_ = false, tlsMade_ = false;
  int port_ = 0;
  pid_t pid_ = -1;
};
