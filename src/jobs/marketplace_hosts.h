// Which hosts belong to the marketplaces: the only ones that the imported cookies are for,
// and the only ones that a job's page-like texts carry cookies to, over https.
#pragma once

#include <string>
#include <string_view>

#include "base/types.h"
#include "jobs/job_settings.h"
#include "web/fetch.h"
#include "web/transfer_group.h"

namespace kelvrane {

// Whether `host` is one of `domains` or lies below one of them ("item.taobao.com" below
// "taobao.com", not "nottaobao.com"); letter case does not count. A leading "." of the host
// (as a cookie's domain may have) is no part of it.
bool IsMarketplaceHost(const TextList& domains, std::string_view host);

// The one of `domains` that `host` is or lies below, in lower case; empty for any other host.
std::string MarketplaceDomainOf(const TextList& domains, std::string_view host);

// How the item page (or short link) at `address` waits for its turn: the settings' item-page
// pacer, one pace for each marketplace domain; nothing for another host, such as a loopback
// server's.
FetchCourtesy ItemPageCourtesy(const JobSettings& settings, std::string_view address);

// How a page-like text (an item page, a description, a style sheet) is fetched.
struct TextRequest {
  Text address;
  RequestCookies cookies = RequestCookies::Withheld;
};

// A text at a marketplace host is fetched with the cookies, over https when the settings ask
// for it and the address names no port of its own; any other text as its address says, with
// no cookie.
TextRequest MarketplaceRequest(const JobSettings& settings, std::string_view address);

}  // namespace kelvrane
