// The documents that the later steps of a harvest job wait for, asked for as soon as the item
// page is there, so that they travel together with the first pictures instead of one after
// another.
#pragma once

#include <string_view>

#include "jobs/harvest_context.h"

namespace kelvrane {

// Starts fetching the description documents, the location document of the data package and
// the style sheets that the job's steps will fetch for the page text it holds and the item
// address `itemAddress` (as read for the page). Each step still fetches, and reports, its own
// documents: what was fetched ahead only saves the waiting, and a document that a step does
// not ask for after all (the user changed a control meanwhile) is not used.
void PrefetchDocuments(HarvestContext& context, std::string_view itemAddress);

// The documents that PrefetchDocuments starts, for the page text `pageText` (with its
// replacements), the page as it was fetched when that fetch succeeded (else null) and the
// item address, with the controls of `state`.
TextList DocumentsToPrefetch(const WindowState& state, const JobSettings& settings,
                             std::string_view pageText, const Bytes* fetchedPage,
                             std::string_view itemAddress);

}  // namespace kelvrane
