// The build settings that the jobs use, passed in so that tests can point them elsewhere.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "base/types.h"
#include "web/fetch.h"
#include "web/transfer_group.h"

namespace kelvrane {

// Answers one address; stands in for the network where a caller needs that (benchmarks).
using FetchFunction =
    std::function<FetchResult(std::string_view address, const FetchLimits& limits)>;

struct JobSettings {
  Text itemHost1688;      // GBK
  Text domain1688;        // GBK
  Text tmallTitleSuffix;  // GBK
  FetchLimits fetchLimits;
  FetchFunction fetch;  // empty: FetchBytes / FetchChecked over the network
  // Connections kept open from one job to the next of those that share these settings; null:
  // each job opens its own.
  std::shared_ptr<ConnectionPool> connections;
};

// The values compiled into this build.
JobSettings DefaultJobSettings();

// FetchBytes / FetchChecked with the settings' limits, through `settings.fetch` when it is set.
Bytes JobFetchBytes(const JobSettings& settings, std::string_view address);
FetchResult JobFetchChecked(const JobSettings& settings, std::string_view address);

}  // namespace kelvrane
