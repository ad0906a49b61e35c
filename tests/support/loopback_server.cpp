/*
 * Runs an httplib server on a thread of its own. Start() binds on the caller's thread, so the port
 * is known and a failed bind can throw there, and only then hands the accept loop to the thread.
 * Stop() ends the loop before joining, and the destructor relies on it.
 */
#include "support/loopback_server.h"

#include <chrono>
#include <stdexcept>

#include "support/system.h"

namespace kelvrane::test {

LoopbackServer::~LoopbackServer() {
  Stop();
}

void LoopbackServer::Start() {
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) {
    throw std::runtime_error("loopback server could not bind");
  }
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // The listening loop sets is_running() once it accepts connections; the socket is bound
  // already, so a client that comes earlier waits in the backlog.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server_->is_running() && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void LoopbackServer::Stop() {
  // False before Start() and after an earlier Stop(), so the destructor may follow an explicit
  // Stop().
  if (thread_.joinable()) {
    server_->stop();
    thread_.join();
  }
}

std::string LoopbackServer::Url(std::string_view path) const {
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
  // The scheme follows from the server object's real type; no separate flag has to be kept in
  // step.
  const bool secure = dynamic_cast<const httplib::SSLServer*>(server_.get()) != nullptr;
#else
  const bool secure = false;
#endif
  return std::string(secure ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) +
         std::string(path);
}

int UnusedLoopbackPort() {
  const NativeSocket fd = OpenTcpSocket();
  if (fd == kNoSocket) {
    return 9;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free one, which getsockname then reads back; if a step fails,
  // the result stays 9.
  address.sin_port = 0;
  socklen_t length = sizeof(address);
  int port = 9;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  CloseSocket(fd);
  return port;
}

}  // namespace kelvrane::test
