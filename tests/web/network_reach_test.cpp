// Fetches kept off this computer and its local network: refused before the request goes out,
// at once or at a redirect, whatever name leads there. The internet is played by a proxy on
// the loopback address, which every request of the process goes through while it is named
// in the environment: what a request asks for then is a host name of its own choosing.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "support/internet_proxy.h"
#include "support/loopback_server.h"
#include "web/fetch.h"
#include "web/transfer_group.h"

namespace kelvrane {
namespace {

constexpr FetchLimits kQuick{2, 2};

// A server on 127.0.0.1 that counts the requests that reach it.
class CountingServer {
 public:
  CountingServer() {
    server_.server().Get(".*", [this](const httplib::Request&, httplib::Response& res) {
      ++requests_;
      res.set_content("local secret", "text/plain");
    });
    server_.Start();
  }
  std::string Url(std::string_view path) const { return server_.Url(path); }
  int port() const { return server_.port(); }
  int Requests() const { return requests_; }

 private:
  std::atomic<int> requests_{0};
  test::LoopbackServer server_;
};

TEST(NetworkReachTest, InternetOnlyFetchesNeverAskThisComputer) {
  CountingServer local;
  const std::string addresses[] = {
      local.Url("/a"),
      "http://localhost:" + std::to_string(local.port()) + "/b",
  };
  for (const std::string& address : addresses) {
    SCOPED_TRACE(address);
    const FetchResult alone =
        FetchChecked(address, kQuick, RequestCookies::Withheld, BodyKind::Picture,
                     RequestAgent::Browser, NetworkReach::InternetOnly);
    EXPECT_TRUE(alone.refusedLocalNetwork);
    EXPECT_FALSE(alone.succeeded());
    EXPECT_TRUE(alone.body.empty());

    TransferGroup group(nullptr, kQuick);
    group.Add(address, FetchPriority::InTurn, RequestCookies::Withheld, BodyKind::Picture, {}, {},
              NetworkReach::InternetOnly);
    const std::vector<TransferGroup::Ended> ended = group.Wait();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_TRUE(ended[0].result.refusedLocalNetwork);
    EXPECT_TRUE(ended[0].result.body.empty());
  }
  EXPECT_EQ(local.Requests(), 0);

  // The same fetch that may go anywhere, or whose first request decides, gets its answer and
  // says where it came from.
  for (const NetworkReach reach : {NetworkReach::Anywhere, NetworkReach::AsFirstRequest}) {
    const FetchResult answer = FetchChecked(local.Url("/d"), kQuick, RequestCookies::Withheld,
                                            BodyKind::Text, RequestAgent::Browser, reach);
    EXPECT_TRUE(answer.succeeded());
    EXPECT_EQ(answer.body.str(), "local secret");
    EXPECT_TRUE(answer.localNetwork);
    EXPECT_FALSE(answer.refusedLocalNetwork);
  }
  EXPECT_EQ(local.Requests(), 2);
}

// A redirect from the internet to this computer is refused before it is followed, for a fetch
// kept on the internet and for one whose first request went there; the proxy itself, on the
// loopback address, does not count as where the answers come from.
TEST(NetworkReachTest, RedirectsFromTheInternetToThisComputerAreRefused) {
  CountingServer local;
  const test::InternetProxy internet;
  const auto proxy = internet.Use();

  for (const NetworkReach reach : {NetworkReach::InternetOnly, NetworkReach::AsFirstRequest}) {
    const FetchResult page =
        FetchChecked(test::InternetProxy::Url("/page"), kQuick, RequestCookies::Withheld,
                     BodyKind::Text, RequestAgent::Browser, reach);
    EXPECT_TRUE(page.succeeded());
    EXPECT_EQ(page.body.str(), "from the internet: /page");
    EXPECT_FALSE(page.localNetwork);

    for (const std::string& target :
         {local.Url("/secret"), "http://localhost:" + std::to_string(local.port()) + "/secret",
          std::string("http://192.168.1.1/admin"), std::string("http://[fe80::1]/")}) {
      SCOPED_TRACE(target);
      const FetchResult redirected =
          FetchChecked(test::InternetProxy::Url("/to?") + target, kQuick, RequestCookies::Withheld,
                       BodyKind::Text, RequestAgent::Browser, reach);
      EXPECT_TRUE(redirected.refusedLocalNetwork);
      EXPECT_FALSE(redirected.succeeded());
    }
  }
  EXPECT_EQ(local.Requests(), 0);
  for (const std::string& asked : internet.Asked()) {
    EXPECT_TRUE(asked.starts_with("http://public.example/")) << asked;
  }
}

}  // namespace
}  // namespace kelvrane
