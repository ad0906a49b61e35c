// The build settings that the jobs use, passed in so that tests can point them elsewhere.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "base/types.h"
#include "web/fetch.h"
#include "web/request_pacer.h"
#include "web/transfer_group.h"

namespace kelvrane {

class ItemLookAhead;

// Answers one address; stands in for the network where a caller needs that (benchmarks).
using FetchFunction =
    std::function<FetchResult(std::string_view address, const FetchLimits& limits)>;

// What one job may take, so that a page that names endless pictures cannot fill the disk. A
// picture that a budget leaves out is not fetched or not written, and is reported as a failure.
struct JobBudgets {
  // Pictures saved by one phase of a job (main pictures, description, data package, style
  // sheets), main videos counted with them; a picture already on disk does not count.
  std::size_t picturesPerPhase = 1000;
  // Bytes of pictures and videos written by one job, counted as they arrive.
  std::uint64_t bytesPerJob = std::uint64_t{4} << 30;
  // Free space that must be left on the save folder's disk after each picture is written; empty:
  // no check.
  std::optional<std::uint64_t> keepFreeBytes = std::uint64_t{64} << 20;
};

// The least time between two item pages (or short links) of one marketplace, unless set
// otherwise (kelvrane-cli --pace, the batch window's 间隔); a little random extra is added.
inline constexpr std::chrono::milliseconds kDefaultItemPagePace{1500};

struct JobSettings {
  Text itemHost1688;      // GBK
  Text domain1688;        // GBK
  Text tmallTitleSuffix;  // GBK
  // The domains of the marketplaces and of their sign-in pages. Only cookies for hosts in them
  // are imported, only the page-like texts fetched from such a host carry cookies, and those
  // texts are fetched over https when `secureMarketplaceHosts` holds.
  TextList marketplaceDomains;
  bool secureMarketplaceHosts = true;
  // Hosts whose addresses are short links besides the marketplaces' own (a test's own server):
  // their answer names the item that the job harvests.
  TextList shortLinkHosts;
  FetchLimits fetchLimits;
  JobBudgets budgets;
  // Whether the main-picture phase also saves the item's main videos (主图视频).
  bool mainVideos = true;
  FetchFunction fetch;  // empty: FetchBytes / FetchChecked over the network
  // Connections kept open from one job to the next of those that share these settings; null:
  // each job opens its own.
  std::shared_ptr<ConnectionPool> connections;
  // Holds true once the job was abandoned (停止 of a batch): a harvest starts no further phase
  // and ends as a job. Null: never.
  std::shared_ptr<const std::atomic<bool>> abandoned;
  // Keeps the item pages of one marketplace apart, across the jobs of a run; null: no pacing.
  // Only hosts in `marketplaceDomains` are paced, one pace for each domain.
  std::shared_ptr<RequestPacer> itemPagePacer;
  // Holds once the run is to end at once (Ctrl-C); empty: never. A fetch that waits to be asked
  // again after 429 or 503 then waits no longer, and neither does one of an abandoned job.
  std::function<bool()> interrupted;
  // The batch's look-ahead (jobs/item_look_ahead.h), whose transfer group the jobs then share
  // and whose texts they take; null: each job fetches alone. Only for jobs that run one after
  // another on one thread.
  std::shared_ptr<ItemLookAhead> lookAhead;
  // The job is an item of a batch: its end is reported as such (StateChange::batchItem).
  bool batchItem = false;
};

// The values compiled into this build.
JobSettings DefaultJobSettings();

// Whether the job that runs with `settings` was abandoned (JobSettings::abandoned).
inline bool IsAbandoned(const JobSettings& settings) {
  return settings.abandoned && settings.abandoned->load();
}

// A transfer group for the fetches of jobs with `settings`: their connections and limits, its
// retries' waits ended by an abandoned job or an interrupt.
std::unique_ptr<TransferGroup> MakeJobTransferGroup(const JobSettings& settings);

// FetchChecked of a page-like text (MarketplaceRequest) with the settings' limits, through
// `settings.fetch` when it is set.
FetchResult JobFetchChecked(const JobSettings& settings, std::string_view address);
// FetchChecked of a picture or a main video (`kind`): as the address says, with no cookie,
// within the limits of its kind.
FetchResult JobFetchFile(const JobSettings& settings, std::string_view address, BodyKind kind);

}  // namespace kelvrane
