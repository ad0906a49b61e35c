/*
 * Fills the jobs' settings from the compiled-in values and sends each fetch either to the
 * replacement function in the settings or to the network, under the same limits.
 */
#include "jobs/job_settings.h"

#include "base/codepage.h"
#include "settings.h"

namespace kelvrane {

JobSettings DefaultJobSettings() {
  JobSettings settings;
  settings.itemHost1688 = Utf8ToGbk(settings::k1688ItemHost);
  settings.domain1688 = Utf8ToGbk(settings::k1688Domain);
  settings.tmallTitleSuffix = Utf8ToGbk(settings::kTmallTitleSuffix);
  settings.fetchLimits = kDefaultFetchLimits;
  // Copies of the settings copy this pointer, so they all share the one pool.
  settings.connections = std::make_shared<ConnectionPool>();
  return settings;
}

Bytes JobFetchBytes(const JobSettings& settings, std::string_view address) {
  // Only the body is passed on; a caller that needs the status uses JobFetchChecked.
  if (settings.fetch)
    return settings.fetch(address, settings.fetchLimits).body;
  return FetchBytes(address, settings.fetchLimits);
}

FetchResult JobFetchChecked(const JobSettings& settings, std::string_view address) {
  if (settings.fetch)
    return settings.fetch(address, settings.fetchLimits);
  return FetchChecked(address, settings.fetchLimits);
}

}  // namespace kelvrane
