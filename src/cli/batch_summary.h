// What a batch did, counted as it goes and told at its end.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "jobs/window_state.h"

namespace kelvrane::cli {

struct BatchTally {
  std::int64_t items = 0;     // addresses and lines that are no address, in all
  std::int64_t done = 0;      // items whose job ran to its end
  std::int64_t files = 0;     // files the jobs wrote
  std::int64_t failures = 0;  // what the jobs could not save or fetch, once per address and job
  std::int64_t rejected = 0;  // addresses rejected and lines that are no address
  // UTF-8 as given: the addresses of the items that had failures, in batch order.
  std::vector<std::string> failedAddresses;
  // Items not tried because their marketplace had asked for verification earlier in the run,
  // and the names of the marketplaces that asked, in the order they asked (UTF-8).
  std::int64_t notTried = 0;
  std::vector<std::string> askedForVerification;
  bool interrupted = false;
  std::int64_t notStarted = 0;  // after an interrupt: the items that did not start
  std::string firstNotStarted;  // where they begin: the address and where it stands
  // After an interrupt: where the lines of address files that were not read begin.
  std::vector<std::string> unread;
};

// The lines of the summary for stderr, each ending in "\n".
std::string SummaryText(const BatchTally& tally);

// The name of the item at `address` (UTF-8) for the progress line: its job folder's name when
// the address names an item or offer, else the last part of its path.
std::string ItemName(const std::string& address);

// Counts what one job did, from the end it reports into the window state.
class JobCount {
 public:
  void Observe(const StateChange& change);
  // Starts counting for the next job.
  void Reset();
  std::int64_t files() const;
  std::int64_t failures() const;
  // Whether the job's marketplace asked for verification (AsksForVerification).
  bool askedForVerification() const;

 private:
  mutable std::mutex mutex_;  // jobs write into the state from their fetching threads
  std::int64_t files_ = 0;
  std::int64_t failures_ = 0;
  bool askedForVerification_ = false;
};

}  // namespace kelvrane::cli
