// What a fetch of an address talks to, read with the same parser as the fetch itself, so
// that a caller's choice about a host holds for the host that the request really reaches.
#pragma once

#include <string>
#include <string_view>

namespace kelvrane {

// The host that a fetch of `address` connects to, in lower case; empty when the fetch would
// refuse the address.
std::string RequestHost(std::string_view address);

// `address` with "https://" in place of its "http://" (in any letter case) when it names no
// port of its own; any other address as it is.
std::string SecureAddress(std::string_view address);

}  // namespace kelvrane
