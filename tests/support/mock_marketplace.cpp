/*
 * One catch-all GET handler answers from two maps that the Serve methods fill, all under mutex_,
 * so a test can change answers while requests come in. A request is recorded first, then takes the
 * next queued one-time answer, else the registered answer, else a 404. The handler runs on the
 * server's threads; server_ is the last member, so it is destroyed, and its thread joined, before
 * the maps and the mutex go.
 */
#include "support/mock_marketplace.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace kelvrane::test {

MockMarketplace::MockMarketplace() {
  server_.server().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    std::unique_lock lock(mutex_);
    // Recorded before an answer is looked up, so requests that end in a 404 are counted too.
    requests_.push_back(request.target);
    arrivals_.push_back({request.target, request.get_header_value("User-Agent"),
                         request.get_header_value("Accept-Language"),
                         request.get_header_value("Referer"), request.has_header("Cookie"),
                         std::chrono::steady_clock::now()});
    // A used-up queue stays in the map, hence the test for empty as well as for a missing entry.
    if (const auto once = onceAnswers_.find(request.target);
        once != onceAnswers_.end() && !once->second.empty()) {
      const OnceAnswer answer = std::move(once->second.front());
      once->second.pop_front();
      response.status = answer.status;
      if (!answer.header.empty()) {
        response.set_header(answer.header, answer.value);
      }
      response.set_content(answer.body, "text/html");
      return;
    }
    const auto found = answers_.find(request.target);
    if (found == answers_.end()) {
      response.status = 404;
      response.set_content(NotFoundBody(), "text/html");
      return;
    }
    // A copy, because the wait below releases the lock and Serve or Remove may change the entry
    // meanwhile.
    const Answer answer = found->second;
    if (answer.delayMs > 0) {
      // Holding the lock while sleeping would stall other requests and the test's own calls.
      lock.unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(answer.delayMs));
      lock.lock();
      requests_.push_back("answered " + request.target);
    }
    response.status = answer.status;
    if (!answer.location.empty()) {
      response.set_header("Location", answer.location);
    }
    response.set_content(answer.body, answer.contentType.c_str());
  });
  server_.Start();
}

std::string MockMarketplace::Base() const {
  return "http://" + Host();
}

std::string MockMarketplace::Host() const {
  return "127.0.0.1:" + std::to_string(server_.port());
}

std::string MockMarketplace::Url(std::string_view target) const {
  return Base() + std::string(target);
}

void MockMarketplace::Serve(std::string_view target, std::string body, int status,
                            std::string contentType) {
  std::lock_guard lock(mutex_);
  // Replaces the whole entry, so an earlier delay or redirect for the target is gone; queued
  // one-time answers stay and still go first.
  answers_[std::string(target)] = Answer{std::move(body), status, std::move(contentType), 0, {}};
}

void MockMarketplace::ServeRedirect(std::string_view target, std::string location, int status) {
  std::lock_guard lock(mutex_);
  answers_[std::string(target)] = Answer{"", status, "text/html", 0, std::move(location)};
}

void MockMarketplace::ServePicture(std::string_view target) {
  // Serve takes the lock itself; mutex_ is not recursive, so it must not be held here.
  Serve(target, PictureBytes(target), 200, "image/jpeg");
}

void MockMarketplace::ServePictureLate(std::string_view target, int delayMs) {
  std::lock_guard lock(mutex_);
  answers_[std::string(target)] = Answer{PictureBytes(target), 200, "image/jpeg", delayMs, {}};
}

void MockMarketplace::ServeOnce(std::string_view target, int status, std::string header,
                                std::string value, std::string body) {
  std::lock_guard lock(mutex_);
  // Appends to the queue: a 503 and then a 429 for one target go out in that order, and the third
  // request falls through to answers_.
  onceAnswers_[std::string(target)].push_back(
      OnceAnswer{status, std::move(header), std::move(value), std::move(body)});
}

void MockMarketplace::ServeLate(std::string_view target, std::string body, int delayMs) {
  std::lock_guard lock(mutex_);
  answers_[std::string(target)] =
      Answer{std::move(body), 200, "text/html; charset=GBK", delayMs, {}};
}

void MockMarketplace::Remove(std::string_view target) {
  std::lock_guard lock(mutex_);
  if (const auto found = answers_.find(target); found != answers_.end()) {
    answers_.erase(found);
  }
}

std::string MockMarketplace::PictureBytes(std::string_view target) {
  // The lengths are given because the last literal starts with a NUL, where a plain C string would
  // end. For "/a" the result has 4 + 1 + 8 + 2 + 4 = 19 bytes.
  std::string bytes("\xFF\xD8\xFF\xE0", 4);
  bytes.push_back('\0');
  bytes += "picture:";
  bytes += target;
  bytes += std::string("\x00\x80\xFE\n", 4);
  return bytes;
}

std::string MockMarketplace::NotFoundBody() {
  return "<html>404 Not Found</html>";
}

std::vector<std::string> MockMarketplace::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

int MockMarketplace::RequestCount(std::string_view target) const {
  std::lock_guard lock(mutex_);
  // Compares whole entries, so "answered /a" does not count towards "/a", nor does "/a?x=1".
  return static_cast<int>(std::count(requests_.begin(), requests_.end(), target));
}

void MockMarketplace::ClearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
  arrivals_.clear();
}

std::vector<MockMarketplace::Arrival> MockMarketplace::Arrivals() const {
  std::lock_guard lock(mutex_);
  return arrivals_;
}

}  // namespace kelvrane::test
