// Counts what a loopback server's handlers answer at the same time: the most requests under way
// at once and the client connections (ports) they came over. A handler holds a Visit for as
// long as its request counts as under way.
#pragma once

#include <httplib.h>

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <set>

namespace kelvrane::test {

class RequestCounter {
 public:
  // One request under way, from construction to destruction.
  class Visit {
   public:
    Visit(RequestCounter& counter, const httplib::Request& request) : counter_(counter) {
      std::lock_guard<std::mutex> lock(counter_.mutex_);
      counter_.most_ = std::max(counter_.most_, ++counter_.now_);
      counter_.ports_.insert(request.remote_port);
    }
    ~Visit() {
      std::lock_guard<std::mutex> lock(counter_.mutex_);
      --counter_.now_;
    }
    Visit(const Visit&) = delete;
    Visit& operator=(const Visit&) = delete;

   private:
    RequestCounter& counter_;
  };

  int MostAtOnce() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return most_;
  }
  std::size_t Connections() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ports_.size();
  }

 private:
  mutable std::mutex mutex_;
  int now_ = 0;
  int most_ = 0;
  std::set<int> ports_;
};

}  // namespace kelvrane::test
