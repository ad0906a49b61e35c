// The second document that a 淘宝 item page names for the item's location, fetched for the
// fact reader that needs it.
#pragma once

#include <functional>
#include <string_view>

#include "base/types.h"
#include "pages/marketplaces.h"
#include "web/fetch.h"

namespace kelvrane {

// Fetches one document by the address the page gives (the job's fetcher, which finds it among
// what it fetched ahead under that address).
using DocumentFetch = std::function<FetchResult(std::string_view address)>;

// The text of the location document that the page names (LocationDocumentAddress), fetched
// with `fetch` and made GBK Text as the page was (PageText); empty when the page names none,
// without fetching anything.
Text FetchLocationDocument(const DocumentFetch& fetch, std::string_view pageText, PageKind kind);

}  // namespace kelvrane
