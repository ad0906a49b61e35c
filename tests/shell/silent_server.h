// A maker's server on the loopback that accepts every request and never answers, until the
// test lets it go. Records the cursor the program showed when each request arrived.
#pragma once

#include <QGuiApplication>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

#include "support/loopback_server.h"

namespace kelvrane::test {

class SilentServer {
 public:
  SilentServer() {
    auto hold = [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      // The window thread sets its cursor before it sends and waits for the answer, so it is
      // not changing it while this reads.
      const QCursor* cursor = QGuiApplication::overrideCursor();
      cursorWhenAsked_ = cursor ? std::optional(cursor->shape()) : std::optional<Qt::CursorShape>();
      released_.wait_for(lock, std::chrono::seconds(30), [this] { return free_; });
      res.set_content("late", "text/plain");
    };
    server_.server().Get(".*", hold);
    server_.server().Post(".*", hold);
    server_.Start();
  }
  ~SilentServer() {
    {
      std::lock_guard lock(mutex_);
      free_ = true;
    }
    released_.notify_all();
  }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  std::string Url(const std::string& path) const { return server_.Url(path); }
  // The override cursor's shape when the last request arrived; none when there was none.
  std::optional<Qt::CursorShape> CursorWhenAsked() {
    std::lock_guard lock(mutex_);
    return cursorWhenAsked_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool free_ = false;
  std::optional<Qt::CursorShape> cursorWhenAsked_;
  // Last, so that it stops (and waits for its handlers) before the members above go away.
  LoopbackServer server_;
};

}  // namespace kelvrane::test
