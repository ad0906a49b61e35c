// Rules of the address box 编辑框4 that the window and the command-line program share: every
// entry of an address is read with ReadItemAddress (pages/item_address.h) and the build's hosts.
#pragma once

#include <string_view>

#include "base/types.h"
#include "jobs/job_settings.h"
#include "pages/item_address.h"

namespace kelvrane {

// The hint the box shows while empty (GBK).
Text AddressPlaceholder();

// The hosts of the build (and of a test) that take part in reading an address; it points into
// `settings`, which must outlive it.
AddressSettings AddressSettingsOf(const JobSettings& settings);

// What an entry's text (GBK) names, with the hosts of `settings`.
ItemAddress ReadEntry(std::string_view text, const JobSettings& settings);

// The addresses of a text that holds several (AddressesIn with the hosts of `settings`).
TextList EntryAddresses(std::string_view text, const JobSettings& settings);

// The box's text after it loses the focus: the placeholder when empty, the placeholder itself
// unchanged, an address as ReadEntry cleans it, and a text that names nothing with the box's
// old rule: every "http://" (any letter case) removed and one put in front, unless that uncovers
// a leading "https://", which is kept as it is.
Text AddressAfterLeave(std::string_view text, const JobSettings& settings);

}  // namespace kelvrane
