// Linux adds nothing to a request: libcurl reads the proxy from the environment itself, and
// the desktop has no proxy setting of its own that every program shares.
#include "web/curl_support.h"

namespace kelvrane::web_detail {

void SetPlatformTransport(CURL* /*easy*/, bool /*secure*/) {}

}  // namespace kelvrane::web_detail
