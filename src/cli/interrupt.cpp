#include "cli/interrupt.h"

#include <csignal>

namespace kelvrane::cli {

namespace {

// Set by the handler, read by the batch: the one thing a signal handler may safely write.
volatile std::sig_atomic_t interruptRequested = 0;

constexpr int kWatchedSignals[] = {SIGINT, SIGTERM};

extern "C" void OnInterrupt(int) {
  interruptRequested = 1;
}

void Handle(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  ::sigaction(signal, &action, nullptr);
}

}  // namespace

InterruptWatch::InterruptWatch() {
  interruptRequested = 0;
  // Without SA_RESTART a read that waits (an address list on a pipe) ends with EINTR, so the
  // batch sees the interrupt at once; SA_RESETHAND gives the signal back to the system's
  // default, so that the next one ends the program.
  for (const int signal : kWatchedSignals) {
    Handle(signal, OnInterrupt, SA_RESETHAND);
  }
}

InterruptWatch::~InterruptWatch() {
  for (const int signal : kWatchedSignals) {
    Handle(signal, SIG_DFL, 0);
  }
}

bool InterruptWatch::Requested() const {
  return interruptRequested != 0;
}

}  // namespace kelvrane::cli
