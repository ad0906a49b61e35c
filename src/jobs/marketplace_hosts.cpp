/*
 * Matches a host against the configured domains; the pacing of an item page and the cookies and
 * scheme of a text request both follow from that match. The first matching domain in list order
 * wins.
 */
#include "jobs/marketplace_hosts.h"

#include "base/text.h"
#include "web/request_address.h"

namespace kelvrane {

std::string MarketplaceDomainOf(const TextList& domains, std::string_view host) {
  if (host.starts_with('.')) {
    host.remove_prefix(1);
  }
  if (host.empty()) {
    return {};
  }
  for (std::string_view domain : domains) {
    if (domain.starts_with('.')) {
      domain.remove_prefix(1);
    }
    if (domain.empty() || host.size() < domain.size()) {
      continue;
    }
    // For item.taobao.com and taobao.com the cut is 15 - 10 = 5 and host[4] is the dot, a match;
    // nottaobao.com gives 3, and host[2] is a t. Testing cut == 0 first keeps the index in range.
    const std::size_t cut = host.size() - domain.size();
    if (SameIgnoringCase(host.substr(cut), domain) && (cut == 0 || host[cut - 1] == '.')) {
      std::string lower(domain);
      for (char& c : lower) {
        c = AsciiLower(c);
      }
      return lower;
    }
  }
  return {};
}

bool IsMarketplaceHost(const TextList& domains, std::string_view host) {
  return !MarketplaceDomainOf(domains, host).empty();
}

FetchCourtesy ItemPageCourtesy(const JobSettings& settings, std::string_view address) {
  FetchCourtesy courtesy;
  std::string domain = MarketplaceDomainOf(settings.marketplaceDomains, RequestHost(address));
  if (settings.itemPagePacer && !domain.empty()) {
    // Hosts below one domain share its lower-case name as their key, however the address spells
    // them.
    courtesy.pacer = settings.itemPagePacer;
    courtesy.paceKey = std::move(domain);
  }
  return courtesy;
}

TextRequest MarketplaceRequest(const JobSettings& settings, std::string_view address) {
  if (!IsMarketplaceHost(settings.marketplaceDomains, RequestHost(address))) {
    return {Text(address), RequestCookies::Withheld};
  }
  return {settings.secureMarketplaceHosts ? SecureAddress(address) : Text(address),
          RequestCookies::Sent};
}

}  // namespace kelvrane
