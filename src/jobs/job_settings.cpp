#include "jobs/job_settings.h"

#include "base/codepage.h"
#include "jobs/marketplace_hosts.h"
#include "settings.h"

namespace kelvrane {

JobSettings DefaultJobSettings() {
  JobSettings settings;
  settings.itemHost1688 = Utf8ToGbk(settings::k1688ItemHost);
  settings.domain1688 = Utf8ToGbk(settings::k1688Domain);
  settings.tmallTitleSuffix = Utf8ToGbk(settings::kTmallTitleSuffix);
  for (const std::string_view domain : {settings::kTaobaoDomain, settings::kTmallDomain,
                                        settings::k1688Domain, settings::kSignInDomain}) {
    if (!domain.empty()) {
      settings.marketplaceDomains.push_back(Utf8ToGbk(domain));
    }
  }
  settings.fetchLimits = kDefaultFetchLimits;
  settings.connections = std::make_shared<ConnectionPool>();
  settings.itemPagePacer = std::make_shared<RequestPacer>(kDefaultItemPagePace);
  return settings;
}

std::unique_ptr<TransferGroup> MakeJobTransferGroup(const JobSettings& settings) {
  auto group = std::make_unique<TransferGroup>(settings.connections, settings.fetchLimits);
  group->EndWaitsWhen([abandoned = settings.abandoned, interrupted = settings.interrupted] {
    return (abandoned && abandoned->load()) || (interrupted && interrupted());
  });
  return group;
}

FetchResult JobFetchChecked(const JobSettings& settings, std::string_view address) {
  const TextRequest request = MarketplaceRequest(settings, address);
  if (settings.fetch) {
    return settings.fetch(request.address, settings.fetchLimits);
  }
  return FetchChecked(request.address, settings.fetchLimits, request.cookies);
}

FetchResult JobFetchFile(const JobSettings& settings, std::string_view address, BodyKind kind) {
  if (settings.fetch) {
    return settings.fetch(address, settings.fetchLimits);
  }
  return FetchChecked(address, settings.fetchLimits, RequestCookies::Withheld, kind);
}

}  // namespace kelvrane
