// The proxy of Windows' settings as libcurl is given it: the entry for the address's scheme or
// the one for every scheme, and the bypass list in libcurl's form.
#include <gtest/gtest.h>

#include "web/system_proxy.h"

namespace kelvrane {
namespace {

TEST(SystemProxy, SettingsBecomeTheProxyAndItsBypassList) {
  constexpr const char* kOwn = "localhost,127.0.0.1,::1";
  const struct {
    const char* name;
    const char* proxyList;
    const char* bypassList;
    const char* scheme;
    std::string proxy;
    std::string noProxy;
  } cases[] = {
      {"one proxy for every scheme", "proxy.corp:8080", "", "https", "proxy.corp:8080", kOwn},
      {"per scheme, https", "http=web.corp:80;https=tls.corp:443", "", "https", "tls.corp:443",
       kOwn},
      {"per scheme, http", "http=web.corp:80;https=tls.corp:443", "", "http", "web.corp:80", kOwn},
      {"the scheme's entry wins", "all.corp:1 https=tls.corp:443", "", "https", "tls.corp:443",
       kOwn},
      {"no entry for the scheme", "ftp=files.corp:21;socks=s.corp:1080", "", "http", "", ""},
      {"nothing set", "", "<local>", "https", "", ""},
      {"bypass list", "proxy.corp:8080", "<local>;*.corp.example;10.1.2.3; intranet", "http",
       "proxy.corp:8080", std::string(kOwn) + ",.corp.example,10.1.2.3,intranet"},
      {"wildcards libcurl cannot take", "proxy.corp:8080", "10.*;*;192.168.*.1", "http",
       "proxy.corp:8080", kOwn},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProxyChoice choice = ProxyFromWindowsSettings(c.proxyList, c.bypassList, c.scheme);
    EXPECT_EQ(choice.proxy, c.proxy);
    EXPECT_EQ(choice.noProxy, c.noProxy);
  }
}

}  // namespace
}  // namespace kelvrane
