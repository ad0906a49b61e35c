// An https server on 127.0.0.1 whose certificate (fixtures/loopback-cert.pem) nobody vouches
// for. It answers GET and POST at one path with "secret" and counts the requests that reach it.
// The server library has TLS only with OpenSSL, which the Windows build does not have: there
// the tests that need it skip, saying kNoUntrustedServer.
#pragma once

#include <httplib.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <string_view>

#include "support/loopback_server.h"

namespace kelvrane::test {

inline constexpr const char* kNoUntrustedServer =
    "the TLS test server needs OpenSSL, which the Windows build has none of; and under wine, "
    "Schannel accepts any certificate unless given a CA file";

#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
class UntrustedServer {
 public:
  explicit UntrustedServer(const std::string& path)
      : server_(KELVRANE_TEST_DATA "/loopback-cert.pem", KELVRANE_TEST_DATA "/loopback-key.pem") {
    if (!server_.server().is_valid()) {
      throw std::runtime_error("the loopback certificate or key did not load");
    }
    const auto answer = [this](const httplib::Request&, httplib::Response& res) {
      ++answered_;
      res.set_content("secret", "text/plain");
    };
    server_.server().Get(path, answer);
    server_.server().Post(path, answer);
    server_.Start();
  }

  std::string Url(std::string_view path) const { return server_.Url(path); }
  int port() const { return server_.port(); }
  void Stop() { server_.Stop(); }
  int Answered() const { return answered_; }

 private:
  std::atomic<int> answered_{0};
  LoopbackServer server_;
};
#endif

}  // namespace kelvrane::test
