// The check of NetworkReach on a transfer: which requests may go out, and where the last one
// went.
#pragma once

#include "web/fetch_transfer.h"

namespace kelvrane::web_detail {

// Sets `check` up for the transfer of `easy` and has curl ask it before each request goes out.
void CheckNetworkReach(CURL* easy, NetworkReach reach, ReachCheck& check);

// Whether the last request of the transfer went to this computer or its local network.
bool WentToLocalNetwork(const ReachCheck& check);

}  // namespace kelvrane::web_detail
