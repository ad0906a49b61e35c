// The marketplaces of a batch that asked for verification (a sign-in page, a slider, a deny
// answer): from then on the batch asks them for no further item page, so that a list of 300 items
// does not become 300 refusals and a longer block; the items of other sites go on.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "base/types.h"
#include "jobs/job_settings.h"
#include "jobs/window_state.h"

namespace kelvrane {

// Where an item address's verification holds: its marketplace (by its block) or, for another
// site, its host; with the name a message gives it (淘宝, 天猫, 1688 or the host, UTF-8).
struct VerificationScope {
  std::string key;
  std::string name;
};

VerificationScope VerificationScopeOf(const JobSettings& settings, std::string_view itemAddress);

// Whether a job's failure says that the marketplace asked for verification.
bool AsksForVerification(const SaveFailure& failure);

class VerificationPause {
 public:
  explicit VerificationPause(JobSettings settings) : settings_(std::move(settings)) {}

  // Whether the marketplace of the item address (GBK or UTF-8 as the caller keeps it) asked.
  bool Paused(std::string_view itemAddress) const;
  // Marks the marketplace of the item address as asking; its scope when it had not asked yet.
  std::optional<VerificationScope> Pause(std::string_view itemAddress);
  // Lets every marketplace be asked again (继续 after the seller verified).
  void Resume() { paused_.clear(); }
  bool Any() const { return !paused_.empty(); }

 private:
  JobSettings settings_;
  std::set<std::string> paused_;
};

// What kelvrane-cli says when a marketplace asks (UTF-8).
std::string CliPauseLine(const VerificationScope& scope);
// What the batch window says, in its status line and its message (UTF-8).
std::string BatchPauseText(const VerificationScope& scope);

}  // namespace kelvrane
