#include "web/local_network.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/text.h"

namespace kelvrane {

namespace {

using Ipv4 = std::array<std::uint8_t, 4>;
using Ipv6 = std::array<std::uint8_t, 16>;

// "a.b.c.d" with four decimal parts of at most 255 each, nothing around them.
std::optional<Ipv4> ParseIpv4(std::string_view text) {
  Ipv4 bytes{};
  std::size_t part = 0;
  std::size_t at = 0;
  while (part < bytes.size()) {
    unsigned value = 0;
    std::size_t digits = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 3) {
      value = value * 10 + static_cast<unsigned>(text[at] - '0');
      ++at;
      ++digits;
    }
    if (digits == 0 || value > 255) {
      return std::nullopt;
    }
    bytes[part++] = static_cast<std::uint8_t>(value);
    if (part < bytes.size()) {
      if (at >= text.size() || text[at] != '.') {
        return std::nullopt;
      }
      ++at;
    }
  }
  if (at != text.size()) {
    return std::nullopt;
  }
  return bytes;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  const char lower = AsciiLower(c);
  if (lower >= 'a' && lower <= 'f') {
    return lower - 'a' + 10;
  }
  return -1;
}

// An IPv6 address as RFC 4291 writes it: eight groups of up to four hex digits, one "::" for a
// run of zero groups, and an IPv4 address in place of the last two groups.
std::optional<Ipv6> ParseIpv6(std::string_view text) {
  std::array<std::uint16_t, 8> groups{};
  std::size_t count = 0;
  std::optional<std::size_t> gap;  // where "::" stands, in groups
  std::size_t at = 0;
  if (text.starts_with("::")) {
    gap = 0;
    at = 2;
  }
  while (at < text.size()) {
    if (count == groups.size()) {
      return std::nullopt;
    }
    const std::size_t start = at;
    unsigned value = 0;
    while (at < text.size() && at - start < 4 && HexValue(text[at]) >= 0) {
      value = value * 16 + static_cast<unsigned>(HexValue(text[at]));
      ++at;
    }
    if (at < text.size() && text[at] == '.') {
      // The last 32 bits as an IPv4 address.
      const std::optional<Ipv4> tail = ParseIpv4(text.substr(start));
      if (!tail || count + 2 > groups.size()) {
        return std::nullopt;
      }
      groups[count++] = static_cast<std::uint16_t>((*tail)[0] << 8 | (*tail)[1]);
      groups[count++] = static_cast<std::uint16_t>((*tail)[2] << 8 | (*tail)[3]);
      at = text.size();
      break;
    }
    if (at == start) {
      return std::nullopt;
    }
    groups[count++] = static_cast<std::uint16_t>(value);
    if (at == text.size()) {
      break;
    }
    if (text[at] != ':') {
      return std::nullopt;
    }
    ++at;
    if (at < text.size() && text[at] == ':') {
      if (gap) {
        return std::nullopt;
      }
      gap = count;
      ++at;
    } else if (at == text.size()) {
      return std::nullopt;  // a single ":" at the end
    }
  }
  if (gap ? count == groups.size() : count != groups.size()) {
    return std::nullopt;
  }
  Ipv6 bytes{};
  const std::size_t zeros = groups.size() - count;
  for (std::size_t i = 0, out = 0; i < count; ++i, ++out) {
    if (gap && i == *gap) {
      out += zeros;
    }
    bytes[2 * out] = static_cast<std::uint8_t>(groups[i] >> 8);
    bytes[2 * out + 1] = static_cast<std::uint8_t>(groups[i] & 0xFF);
  }
  return bytes;
}

bool IsLocalIpv4(const Ipv4& a) {
  return a[0] == 0 || a[0] == 127 || a[0] == 10 || (a[0] == 172 && (a[1] & 0xF0) == 16) ||
         (a[0] == 192 && a[1] == 168) || (a[0] == 169 && a[1] == 254) ||
         (a[0] == 100 && (a[1] & 0xC0) == 64);
}

bool IsLocalIpv6(const Ipv6& a) {
  bool zeroTo10 = true;  // the first ten bytes are zero
  for (std::size_t i = 0; i < 10; ++i) {
    zeroTo10 = zeroTo10 && a[i] == 0;
  }
  if (zeroTo10 && ((a[10] == 0xFF && a[11] == 0xFF) || (a[10] == 0 && a[11] == 0))) {
    // ::ffff:a.b.c.d and ::a.b.c.d carry an IPv4 address; :: and ::1 are among the latter,
    // as 0.0.0.0 and 0.0.0.1.
    return IsLocalIpv4({a[12], a[13], a[14], a[15]});
  }
  return (a[0] & 0xFE) == 0xFC || (a[0] == 0xFE && (a[1] & 0x80) == 0x80);
}

}  // namespace

bool IsLocalNetworkAddress(std::string_view ip) {
  if (ip.starts_with('[') && ip.ends_with(']')) {
    ip = ip.substr(1, ip.size() - 2);
  }
  if (const std::optional<Ipv4> v4 = ParseIpv4(ip)) {
    return IsLocalIpv4(*v4);
  }
  ip = ip.substr(0, ip.find('%'));  // the zone of a link-local address
  const std::optional<Ipv6> v6 = ParseIpv6(ip);
  return v6 && IsLocalIpv6(*v6);
}

bool IsLocalNetworkHost(std::string_view host) {
  if (host.ends_with('.')) {
    host.remove_suffix(1);
  }
  constexpr std::string_view kLocalhost = "localhost";
  if (SameIgnoringCase(host, kLocalhost)) {
    return true;
  }
  if (host.size() > kLocalhost.size() + 1 &&
      SameIgnoringCase(host.substr(host.size() - kLocalhost.size() - 1), ".localhost")) {
    return true;
  }
  return IsLocalNetworkAddress(host);
}

}  // namespace kelvrane
