// An HTTP server on 127.0.0.1 at a free port, for tests. Register handlers on server()
// before Start(); the server stops when the object goes away.
#pragma once

#include <httplib.h>

#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace kelvrane::test {

class LoopbackServer {
 public:
  LoopbackServer() : server_(std::make_unique<httplib::Server>()) {}
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
  // An https server with the given certificate and key files (where the server library has
  // TLS: it needs OpenSSL, which the Windows build does not have).
  LoopbackServer(const char* certificatePath, const char* keyPath)
      : server_(std::make_unique<httplib::SSLServer>(certificatePath, keyPath)) {}
#endif
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  httplib::Server& server() {
    return *server_;
  }
  // Binds to a free port and serves on a background thread; returns once it accepts.
  void Start();
  void Stop();
  int port() const {
    return port_;
  }
  // "http://127.0.0.1:<port>" + path ("https://" for a secure server)
  std::string Url(std::string_view path = "/") const;

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
};

// A port on 127.0.0.1 where nothing listens (bound once, then released).
int UnusedLoopbackPort();

}  // namespace kelvrane::test
