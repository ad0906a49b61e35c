#include "cli/interrupt.h"

#include <csignal>

namespace kelvrane::cli {

namespace {

// Windows runs the handler on a thread of its own; the batch sees the flag between its steps.
// Set by the handler, read by the batch: the one thing a signal handler may safely write.
volatile std::sig_atomic_t interruptRequested = 0;

extern "C" void OnInterrupt(int signal) {
  interruptRequested = 1;
  // Setting the default again for the signal being handled is safe in a handler.
  std::signal(signal, SIG_DFL);
}

}  // namespace

InterruptWatch::InterruptWatch() {
  interruptRequested = 0;
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
}

InterruptWatch::~InterruptWatch() {
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
}

bool InterruptWatch::Requested() const {
  return interruptRequested != 0;
}

}  // namespace kelvrane::cli
