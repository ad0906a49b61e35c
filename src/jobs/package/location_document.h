// The second document that a 淘宝 item page names for the item's location, fetched for the
// fact reader that needs it.
#pragma once

#include <string_view>

#include "base/types.h"
#include "jobs/job_settings.h"
#include "pages/marketplaces.h"

namespace kelvrane {

// The text of the location document that the page names (LocationDocumentAddress), fetched
// through the settings (JobFetchChecked) and made GBK Text as the page was (PageText); empty
// when the page names none, without fetching anything.
Text FetchLocationDocument(const JobSettings& settings, std::string_view pageText, PageKind kind);

}  // namespace kelvrane
