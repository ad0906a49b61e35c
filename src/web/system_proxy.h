// The proxy of Windows' own settings (Internet Options), which libcurl does not read: used by
// the Windows build when the environment names no proxy.
#pragma once

#include <string>
#include <string_view>

namespace kelvrane {

struct ProxyChoice {
  std::string proxy;    // host:port, or empty for no proxy
  std::string noProxy;  // libcurl's list of hosts reached without it, comma-separated
};

// The proxy for an address of `scheme` ("http" or "https") from the settings' two texts: the
// proxy list ("host:port", or per scheme "http=host:port;https=host:port", ';' or blanks
// between entries) and the bypass list ("<local>;*.example.com;10.0.0.1"). The entry of the
// scheme wins over one for every scheme; other schemes' entries (ftp=, socks=) are not used.
// With a proxy, this computer's own names (localhost and the loopback addresses) are always
// reached directly, and the bypass entries that libcurl can take join them: a leading "*."
// matches the domain and its hosts. "<local>" (every name without a dot) and entries with
// other wildcards have no form in libcurl's list and are left out.
ProxyChoice ProxyFromWindowsSettings(std::string_view proxyList, std::string_view bypassList,
                                     std::string_view scheme);

}  // namespace kelvrane
