// A bare TCP listener on 127.0.0.1 for tests that must see a request byte for byte, or that
// need a server misbehaving in ways an HTTP library will not (stalling, breaking off).
#pragma once

#include <atomic>
#include <cctype>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/system.h"

namespace kelvrane::test {

class RawListener {
 public:
  // How the listener answers each connection after reading the request.
  enum class Ending {
    kClose,     // send the answer, then close
    kHoldOpen,  // send the answer, then keep the connection open and silent until stopped
  };

  // After the answer, a piece of `pieceBytes` bytes of "x" (or `piece` itself, when given) at
  // once and then one every `everyMs` milliseconds until `totalBytes` have gone out or the
  // client has gone; then the connection closes.
  struct Trickle {
    std::size_t pieceBytes = 0;
    int everyMs = 0;
    std::size_t totalBytes = 0;
    std::string piece = {};
  };

  explicit RawListener(std::string answer, Ending ending = Ending::kClose)
      : RawListener(std::move(answer), ending, Trickle{}) {}
  RawListener(std::string answer, Trickle trickle)
      : RawListener(std::move(answer), Ending::kClose, trickle) {}

 private:
  RawListener(std::string answer, Ending ending, Trickle trickle)
      : answer_(std::move(answer)), ending_(ending), trickle_(trickle) {
    listenFd_ = OpenTcpSocket();
    if (listenFd_ == kNoSocket) {
      throw std::runtime_error("socket failed");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listenFd_, 8) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      CloseSocket(listenFd_);
      throw std::runtime_error("listener could not bind");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }

 public:
  ~RawListener() {
    stopping_ = true;
    thread_.join();
    CloseSocket(listenFd_);
  }

  RawListener(const RawListener&) = delete;
  RawListener& operator=(const RawListener&) = delete;

  int port() const { return port_; }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int connections() const { return connections_; }

  // The requests received so far, each as the bytes that arrived.
  std::vector<std::string> requests() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

 private:
  // Waits up to `ms` for the socket to become readable; false when stopping or timed out.
  bool WaitReadable(NativeSocket fd, int ms) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stopping_ && std::chrono::steady_clock::now() < deadline) {
      if (SocketReadable(fd, std::chrono::milliseconds(20))) {
        return true;
      }
    }
    return false;
  }

  static std::size_t ContentLength(const std::string& head) {
    std::string lower = head;
    for (char& c : lower) {
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const std::size_t at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos) {
      return 0;
    }
    return std::stoul(lower.substr(at + 17));
  }

  std::string ReadRequest(NativeSocket fd) const {
    std::string request;
    char buffer[4096];
    std::size_t wanted = std::string::npos;
    while (request.size() < wanted && WaitReadable(fd, 5000)) {
      const long got = Receive(fd, buffer, sizeof(buffer));
      if (got <= 0) {
        break;
      }
      request.append(buffer, static_cast<std::size_t>(got));
      const std::size_t headEnd = request.find("\r\n\r\n");
      if (wanted == std::string::npos && headEnd != std::string::npos) {
        wanted = headEnd + 4 + ContentLength(request.substr(0, headEnd + 2));
      }
    }
    return request;
  }

  void SendTrickle(NativeSocket fd) const {
    const std::string piece =
        trickle_.piece.empty() ? std::string(trickle_.pieceBytes, 'x') : trickle_.piece;
    for (std::size_t sent = 0; !piece.empty() && sent < trickle_.totalBytes && !stopping_;
         sent += piece.size()) {
      if (sent > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(trickle_.everyMs));
      }
      if (!SendAll(fd, piece)) {
        return;
      }
    }
  }

  void Serve() {
    while (!stopping_) {
      if (!WaitReadable(listenFd_, 100)) {
        continue;
      }
      const NativeSocket fd = ::accept(listenFd_, nullptr, nullptr);
      if (fd == kNoSocket) {
        continue;
      }
      ++connections_;
      std::string request = ReadRequest(fd);
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(std::move(request));
      }
      SendAll(fd, answer_);
      SendTrickle(fd);
      if (ending_ == Ending::kHoldOpen) {
        while (!stopping_) {
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
      }
      CloseSocket(fd);
    }
  }

  const std::string answer_;
  const Ending ending_;
  const Trickle trickle_;
  NativeSocket listenFd_ = kNoSocket;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace kelvrane::test
