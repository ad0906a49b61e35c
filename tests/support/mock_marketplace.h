// A marketplace on 127.0.0.1 for tests: serves registered bodies at the exact request
// targets that arrive (path and query, undecoded), answers 404 to everything else and keeps
// a record of the targets asked for. Bodies may be changed while it serves.
#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "support/loopback_server.h"

namespace kelvrane::test {

class MockMarketplace {
 public:
  // Starts serving at once.
  MockMarketplace();
  MockMarketplace(const MockMarketplace&) = delete;
  MockMarketplace& operator=(const MockMarketplace&) = delete;

  // "http://127.0.0.1:<port>", without a trailing slash.
  std::string Base() const;
  // "127.0.0.1:<port>"
  std::string Host() const;
  // Base() + target; `target` starts with "/".
  std::string Url(std::string_view target) const;

  // Answers GET `target` with `body` and `status`.
  void Serve(std::string_view target, std::string body, int status = 200,
             std::string contentType = "text/html; charset=GBK");
  // Answers GET `target` with a redirect (`status`, such as 302) to `location`.
  void ServeRedirect(std::string_view target, std::string location, int status = 302);
  // Answers GET `target` with PictureBytes(target).
  void ServePicture(std::string_view target);
  // As ServePicture, after a wait of `delayMs`; when the answer goes out, "answered " + target
  // joins the requests, so that they show what was asked for while it was held.
  void ServePictureLate(std::string_view target, int delayMs);
  // Answers the next GET of `target` (before what Serve registered) with `status` and the
  // header `header`: `value` (Retry-After: 2, Location: ...), with a small body. Several
  // such answers go out in the order given.
  void ServeOnce(std::string_view target, int status, std::string header = {},
                 std::string value = {}, std::string body = "<html>busy</html>");
  // As Serve (with status 200), after a wait of `delayMs`: a slow page.
  void ServeLate(std::string_view target, std::string body, int delayMs);
  // Forgets `target`: it is answered with 404 again.
  void Remove(std::string_view target);

  // The bytes that stand for the picture at `target`: different for every target, holding a
  // NUL byte and bytes above 0x7F like real pictures do.
  static std::string PictureBytes(std::string_view target);
  // The body of every 404 answer.
  static std::string NotFoundBody();

  // Request targets in the order they arrived.
  std::vector<std::string> Requests() const;
  int RequestCount(std::string_view target) const;
  void ClearRequests();

  // Every request as it arrived: its target, the headers that tell who asked, and when.
  struct Arrival {
    std::string target;
    std::string agent;           // User-Agent
    std::string acceptLanguage;  // Accept-Language
    std::string referer;         // Referer
    bool cookie = false;         // a Cookie header came
    std::chrono::steady_clock::time_point when;
  };
  std::vector<Arrival> Arrivals() const;

 private:
  struct Answer {
    std::string body;
    int status = 200;
    std::string contentType;
    int delayMs = 0;
    std::string location;  // a redirect's target; empty for other answers
  };

  struct OnceAnswer {
    int status = 0;
    std::string header;
    std::string value;
    std::string body;
  };

  mutable std::mutex mutex_;
  std::map<std::string, Answer, std::less<>> answers_;
  std::map<std::string, std::deque<OnceAnswer>, std::less<>> onceAnswers_;
  std::vector<std::string> requests_;
  std::vector<Arrival> arrivals_;
  LoopbackServer server_;
};

}  // namespace kelvrane::test
