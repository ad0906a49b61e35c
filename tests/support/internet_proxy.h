// The internet, for tests of what may reach this computer: a web proxy on 127.0.0.1 that every
// request of the process goes through while it is named in the environment (Use()), so that a
// request can ask for a host that is not this computer. It answers for the host
// "public.example": "/to?<address>" with a redirect to the address, any other target from the
// mock marketplace behind it (the same target), or, without one, with a text naming the target.
#pragma once

#include <httplib.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "support/loopback_server.h"
#include "support/mock_marketplace.h"
#include "support/system.h"

namespace kelvrane::test {

class InternetProxy {
 public:
  static constexpr std::string_view kHost = "http://public.example";

  explicit InternetProxy(const MockMarketplace* behind = nullptr) : behind_(behind) {
    server_.server().Get(
        ".*", [this](const httplib::Request& req, httplib::Response& res) { Answer(req, res); });
    server_.Start();
    address_ = "http://127.0.0.1:" + std::to_string(server_.port());
  }

  // Sends every plain http request of the process through the proxy while the result lives.
  std::unique_ptr<EnvironmentChange> Use() const {
    return std::make_unique<EnvironmentChange>("http_proxy", address_.c_str());
  }

  // kHost + target
  static std::string Url(std::string_view target) {
    return std::string(kHost) + std::string(target);
  }

  // The whole addresses asked for, in the order they came.
  std::vector<std::string> Asked() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return asked_;
  }

 private:
  void Answer(const httplib::Request& req, httplib::Response& res) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      asked_.push_back(req.target);
    }
    const std::string redirect = Url("/to?");
    if (req.target.starts_with(redirect)) {
      res.set_redirect(req.target.substr(redirect.size()));
      return;
    }
    if (!req.target.starts_with(Url("/"))) {
      res.status = 502;  // only this one host is on this internet
      return;
    }
    const std::string target = req.target.substr(kHost.size());
    if (behind_ == nullptr) {
      res.set_content("from the internet: " + target, "text/plain");
      return;
    }
    httplib::Client client(behind_->Host());
    const httplib::Result answer = client.Get(target);
    if (!answer) {
      res.status = 502;
      return;
    }
    res.status = answer->status;
    res.set_content(answer->body, answer->get_header_value("Content-Type"));
  }

  const MockMarketplace* behind_;
  mutable std::mutex mutex_;
  std::vector<std::string> asked_;
  std::string address_;
  LoopbackServer server_;
};

}  // namespace kelvrane::test
