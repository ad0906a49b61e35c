// A marketplace's short link (m.tb.cn, e.tb.cn, qr.1688.com), which the apps' share texts hold:
// fetched once, through the job's fetcher and within its limits, to find the item it leads to.
#pragma once

#include <string_view>

#include "base/types.h"
#include "jobs/job_fetcher.h"
#include "jobs/job_settings.h"

namespace kelvrane {

// The address of the item page that the short link at `address` leads to, as ReadEntry gives it
// (a marketplace's desktop item page): where its redirects land, or else what the script of its
// page names (`var url = '…'`). Empty when it leads to no item page.
Text ShortLinkItemAddress(JobFetcher& fetcher, std::string_view address,
                          const JobSettings& settings);

}  // namespace kelvrane
