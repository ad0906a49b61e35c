/*
 * Tables of literal texts and the expected answer drive two checks: whether an IP address lies on
 * this computer or its local network, and whether a host name leads there. Each test walks its
 * table and adds the entry to a failure message, so one wrong row does not hide the others. The
 * address check takes only IP literals, so "localhost" is false there and true in the host check.
 */
#include "web/local_network.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvrane {
namespace {

TEST(LocalNetworkTest, AddressesOfThisComputerAndItsNetwork) {
  struct Case {
    std::string ip;
    bool local;
  };
  const Case cases[] = {
      // IPv4
      {"127.0.0.1", true},
      {"127.255.10.3", true},
      {"0.0.0.0", true},
      {"10.1.2.3", true},
      {"172.16.0.1", true},
      {"172.31.255.255", true},
      {"172.15.0.1", false},
      {"172.32.0.1", false},
      {"192.168.1.1", true},
      {"192.169.1.1", false},
      {"169.254.169.254", true},
      {"100.64.0.1", true},
      {"100.127.255.255", true},
      {"100.128.0.1", false},
      {"8.8.8.8", false},
      {"140.205.94.189", false},
      // IPv6
      {"::1", true},
      {"[::1]", true},
      {"::", true},
      {"0:0:0:0:0:0:0:1", true},
      {"fe80::1", true},
      {"fe80::1%eth0", true},
      {"[fe80::1%25eth0]", true},
      {"febf::1", true},
      {"fec0::1", true},
      {"fc00::1", true},
      {"fd12:3456:789a::1", true},
      {"::ffff:127.0.0.1", true},
      {"::ffff:7f00:1", true},
      {"::FFFF:192.168.0.1", true},
      {"::ffff:8.8.8.8", false},
      {"::127.0.0.1", true},
      {"2001:db8::1", false},
      {"2400:3200::1", false},
      {"ff02::1", false},
      // not IP addresses
      {"", false},
      {"localhost", false},
      {"127.0.0", false},
      {"127.0.0.1.5", false},
      {"127.0.0.256", false},
      {"1::2::3", false},
      {"1:2:3:4:5:6:7:8:9", false},
      {"::1:", false},
      {"12345::1", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsLocalNetworkAddress(c.ip), c.local) << c.ip;
  }
}

TEST(LocalNetworkTest, HostNamesThatNameThisComputerOrItsNetwork) {
  struct Case {
    std::string host;
    bool local;
  };
  // Case and a final dot make no difference, and "localhost" counts only as the whole last label:
  // "shop.localhost" matches, "notlocalhost" and "localhost.example" do not.
  const Case cases[] = {
      {"localhost", true},      {"LOCALHOST", true},        {"localhost.", true},
      {"shop.localhost", true}, {"127.0.0.1", true},        {"[::1]", true},
      {"192.168.0.10", true},   {"item.taobao.com", false}, {"localhost.example", false},
      {"notlocalhost", false},  {"8.8.8.8", false},         {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsLocalNetworkHost(c.host), c.local) << c.host;
  }
}

}  // namespace
}  // namespace kelvrane
