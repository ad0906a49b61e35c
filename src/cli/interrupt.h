// Ctrl-C and SIGTERM during a batch: the batch takes no new item, and a second one ends the
// program at once, as if nothing had been watching.
#pragma once

namespace kelvrane::cli {

// Watches for SIGINT and SIGTERM for as long as it lives. The handler only sets a flag and
// gives the signal back to the system's default, so that the next one ends the program; on
// Linux a read that waits for it is not restarted, so that it ends at once.
class InterruptWatch {
 public:
  InterruptWatch();
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  // Whether a signal came since the watch began.
  bool Requested() const;
};

}  // namespace kelvrane::cli
