// Which addresses belong to this computer or the network it stands in, as browsers tell them
// apart from the internet: a page that came from the internet may not make the program ask
// anything of a router, a printer or a service on this computer.
#pragma once

#include <string_view>

namespace kelvrane {

// Whether an IP address written out (IPv4 "a.b.c.d", IPv6 with or without its brackets and
// zone) lies on this computer or its local network: loopback (127/8, ::1), unspecified (0/8,
// ::), private (10/8, 172.16/12, 192.168/16, the shared 100.64/10, fc00::/7, the old
// fec0::/10), link-local (169.254/16, fe80::/10), and any of the IPv4 ones written as IPv6
// (::ffff:a.b.c.d, ::a.b.c.d). False for anything that is no IP address.
bool IsLocalNetworkAddress(std::string_view ip);

// Whether a host name names this computer or its local network by itself: "localhost", a name
// below ".localhost", or an IP address that IsLocalNetworkAddress takes; letter case and a
// final "." do not count.
bool IsLocalNetworkHost(std::string_view host);

}  // namespace kelvrane
