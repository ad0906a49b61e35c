// Cookies stay home: only a job's page-like texts at the marketplaces' hosts carry them, over
// https, and no picture carries them. Every host is routed through the proxy variables to
// listeners on 127.0.0.1, which record the requests as they arrive.
#include "jobs/marketplace_hosts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "jobs/cookies_file.h"
#include "jobs/job_fetcher.h"
#include "support/system.h"
#include "support/test_environment.h"
#include "web/raw_listener.h"

namespace kelvrane::test {
namespace {

// Checks which hosts count as marketplaces, what address and cookie choice a text request gets,
// and what then goes out on the wire. The first tests call the matching and request functions
// directly. The routed ones import cookies, run a JobFetcher and read back what two local
// listeners received: plain http arrives at one as a full request, https at the other as a
// CONNECT. Imported cookies outlast a fetcher, so the fixture clears them before and after each
// test, and a test imports before it fetches.
const TextList kDomains = {"taobao.com", ".tmall.com", "1688.com"};

// A match has to begin at a label boundary: "nottaobao.com" ends with a listed domain but has no
// dot before it, and "taobao.com.other.test" merely starts with one. Case is ignored, and a
// leading dot is accepted in the list as well as in the host.
TEST(MarketplaceHostTest, HostsAtOrBelowTheDomains) {
  const struct {
    std::string host;
    bool marketplace;
  } cases[] = {
      {"taobao.com", true},
      {"item.taobao.com", true},
      {".taobao.com", true},
      {"ITEM.TaoBao.COM", true},
      {"detail.tmall.com", true},
      {"tmall.com", true},
      {"a.b.1688.com", true},
      {"nottaobao.com", false},
      {"taobao.com.other.test", false},
      {"taobao.co", false},
      {"aobao.com", false},
      {"com", false},
      {"", false},
      {".", false},
      {"127.0.0.1", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsMarketplaceHost(kDomains, c.host), c.marketplace) << c.host;
  }
  // With no domains configured, no host is a marketplace.
  EXPECT_FALSE(IsMarketplaceHost({}, "item.taobao.com"));
}

TEST(MarketplaceRequestTest, MarketplaceTextsCarryCookiesOverHttps) {
  JobSettings settings;
  settings.marketplaceDomains = kDomains;
  const struct {
    std::string address;
    std::string fetched;
    RequestCookies cookies;
  } cases[] = {
      {"http://item.taobao.com/item.htm?id=1", "https://item.taobao.com/item.htm?id=1",
       RequestCookies::Sent},
      {"https://detail.tmall.com/item.htm", "https://detail.tmall.com/item.htm",
       RequestCookies::Sent},
      {"http://item.taobao.com:8080/x", "http://item.taobao.com:8080/x", RequestCookies::Sent},
      {"http://item.taobao.com@other.test/x", "http://item.taobao.com@other.test/x",
       RequestCookies::Withheld},
      {"http://desc.other.test/d.js", "http://desc.other.test/d.js", RequestCookies::Withheld},
      {"http://127.0.0.1:1/item.htm", "http://127.0.0.1:1/item.htm", RequestCookies::Withheld},
      {"not an address", "not an address", RequestCookies::Withheld},
  };
  for (const auto& c : cases) {
    const TextRequest request = MarketplaceRequest(settings, c.address);
    EXPECT_EQ(request.address, c.fetched) << c.address;
    EXPECT_EQ(request.cookies, c.cookies) << c.address;
  }
  // With the switch off, the same kind of address keeps plain http.
  settings.secureMarketplaceHosts = false;
  EXPECT_EQ(MarketplaceRequest(settings, "http://item.taobao.com/x").address,
            "http://item.taobao.com/x");
}

TEST(DefaultJobSettingsTest, MarketplaceDomainsComeFromTheBuildSettings) {
  const JobSettings settings = DefaultJobSettings();
  // The lists are compared whole, so a domain added to, removed from or reordered in the build
  // settings fails here.
  EXPECT_EQ(settings.marketplaceDomains,
            (TextList{"taobao.com", "tmall.com", "1688.com", "alibaba.com"}));
  EXPECT_TRUE(settings.secureMarketplaceHosts);
}

// The request line and the Cookie header of each request a listener received.
struct Seen {
  std::string line;
  std::string cookie;  // "(none)" when the request had no Cookie header
  bool operator==(const Seen&) const = default;
};

// Reduces each raw request to the two parts the tests compare, in the order the listener holds
// them.
std::vector<Seen> SeenRequests(const RawListener& listener) {
  std::vector<Seen> seen;
  for (const std::string& request : listener.requests()) {
    Seen one{request.substr(0, request.find("\r\n")), "(none)"};
    const std::size_t at = request.find("\r\nCookie: ");
    if (at != std::string::npos) {
      // Ten is the length of the searched text, line break and trailing space included, so the
      // value starts right after it and runs to the next line break.
      const std::size_t from = at + 10;
      one.cookie = request.substr(from, request.find("\r\n", from) - from);
    }
    seen.push_back(one);
  }
  return seen;
}

// GoogleTest finds this by argument lookup and prints readable requests when a comparison fails.
void PrintTo(const Seen& seen, std::ostream* out) {
  *out << seen.line << " [" << seen.cookie << "]";
}

// The fields are separated by tabs, and an expiry of 0 means a session cookie. Just the first line
// belongs to a domain in kDomains; the other two must be left out on import.
constexpr const char* kCookiesFile =
    "# Netscape HTTP Cookie File\n"
    ".taobao.com\tTRUE\t/\tFALSE\t0\tsid\thome-secret\n"
    ".other.test\tTRUE\t/\tFALSE\t0\tforeign\tnot-for-pictures\n"
    "victim.other.test\tFALSE\t/\tFALSE\t0\tvictim\tnot-for-anyone\n";

// Member order matters: the listeners are declared before the environment changes, because the
// proxy variables are built from their ports.
class RoutedJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearCookies();
    folder_ = MakeTempFolder("routed");
    settings_.marketplaceDomains = kDomains;
    settings_.fetchLimits = FetchLimits{5, 5};
  }
  void TearDown() override { ClearCookies(); }

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }

  std::string folder_;
  JobSettings settings_;
  RawListener plain_{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok"};
  // Refusing the CONNECT ends an https fetch before any TLS handshake, so no certificate is needed
  // and the tunnel request is all that arrives.
  RawListener secure_{"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"};
  EnvironmentChange httpProxy_{"http_proxy",
                               ("http://127.0.0.1:" + std::to_string(plain_.port())).c_str()};
  EnvironmentChange httpsProxy_{"https_proxy",
                                ("http://127.0.0.1:" + std::to_string(secure_.port())).c_str()};
};

TEST_F(RoutedJobTest, ForeignCookiesAreLeftOutAndOnlyMarketplaceTextsCarryCookies) {
  settings_.secureMarketplaceHosts = false;  // over plain http, where the listener can read it
  const CookiesImport import = ImportCookiesText(kCookiesFile, settings_, 1000);
  EXPECT_EQ(import.outcome, CookiesOutcome::Loaded);
  // Of the three lines, one is kept and two are dropped for their foreign domains.
  EXPECT_EQ(import.cookies, 1);
  EXPECT_EQ(import.leftOut, 2);

  {
    JobFetcher fetcher(settings_);
    EXPECT_EQ(fetcher.FetchText("http://item.taobao.com/item.htm?id=1").str(), "ok");
    EXPECT_EQ(fetcher.FetchText("http://victim.other.test/desc.js").str(), "ok");
    fetcher.SavePicture("http://img.taobao.com/a.jpg", folder_, Path("a.jpg"));
    // Finishing after each picture keeps the two picture requests in the order expected below.
    fetcher.Finish();
    fetcher.SavePicture("http://victim.other.test/b.jpg", folder_, Path("b.jpg"));
    fetcher.Finish();
  }
  // The picture at img.taobao.com has no cookie although the imported one covers that host, so the
  // kind of request decides, not the host alone.
  EXPECT_EQ(SeenRequests(plain_),
            (std::vector<Seen>{
                {"GET http://item.taobao.com/item.htm?id=1 HTTP/1.1", "sid=home-secret"},
                {"GET http://victim.other.test/desc.js HTTP/1.1", "(none)"},
                {"GET http://img.taobao.com/a.jpg HTTP/1.1", "(none)"},
                {"GET http://victim.other.test/b.jpg HTTP/1.1", "(none)"},
            }));
  EXPECT_TRUE(SeenRequests(secure_).empty());
}

TEST_F(RoutedJobTest, MarketplaceTextsGoOverHttpsAndPlainPictureHostsStayPlain) {
  ASSERT_EQ(ImportCookiesText(kCookiesFile, settings_, 1000).outcome, CookiesOutcome::Loaded);
  {
    JobFetcher fetcher(settings_);
    // The fetch must fail, since the listener refuses the tunnel; a success would mean the text
    // had gone over plain http.
    EXPECT_FALSE(fetcher.FetchTextChecked("http://item.taobao.com/item.htm?id=1").succeeded());
    fetcher.SavePicture("http://img.other.test/p.jpg", folder_, Path("p.jpg"));
    fetcher.Finish();
  }
  const std::vector<Seen> tunnels = SeenRequests(secure_);
  // The number of tunnel attempts is left open, but without at least one the loop below would
  // check nothing.
  ASSERT_FALSE(tunnels.empty());
  for (const Seen& tunnel : tunnels) {
    EXPECT_EQ(tunnel.line, "CONNECT item.taobao.com:443 HTTP/1.1");
    EXPECT_EQ(tunnel.cookie, "(none)");  // the cookies travel inside the tunnel only
  }
  // The item page must not show up here, neither as a first try nor as a fallback after the
  // refused tunnel.
  EXPECT_EQ(SeenRequests(plain_),
            (std::vector<Seen>{{"GET http://img.other.test/p.jpg HTTP/1.1", "(none)"}}));
}

// Where the marketplaces are fetched over https, the imported cookies are for https only: a
// text that still goes over plain http (an address with a port of its own, or a redirect to
// http) carries none of them.
TEST_F(RoutedJobTest, ImportedCookiesNeverGoOverPlainHttp) {
  ASSERT_EQ(ImportCookiesText(kCookiesFile, settings_, 1000).outcome, CookiesOutcome::Loaded);
  // The request itself asks for cookies, so their absence below comes from how they were imported
  // and not from the host check.
  ASSERT_EQ(MarketplaceRequest(settings_, "http://item.taobao.com:8080/item.htm").cookies,
            RequestCookies::Sent);
  {
    JobFetcher fetcher(settings_);
    EXPECT_EQ(fetcher.FetchText("http://item.taobao.com:8080/item.htm").str(), "ok");
  }
  EXPECT_EQ(SeenRequests(plain_),
            (std::vector<Seen>{{"GET http://item.taobao.com:8080/item.htm HTTP/1.1", "(none)"}}));
}

// A file whose cookies have all expired changes nothing: the live cookie of the same name is
// still sent. A file with live and expired lines brings only the live ones.
TEST_F(RoutedJobTest, ExpiredLinesNeverRemoveALiveCookie) {
  settings_.secureMarketplaceHosts = false;
  // The real clock is needed, because the live cookies must still be valid when the fetch below
  // sends them.
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  const auto line = [](const char* name, std::int64_t expiry, const char* value) {
    return std::string(".taobao.com\tTRUE\t/\tFALSE\t") + std::to_string(expiry) + "\t" + name +
           "\t" + value + "\n";
  };
  ASSERT_EQ(ImportCookiesText(line("sid", 0, "live-one"), settings_, now).outcome,
            CookiesOutcome::Loaded);
  // The second line expires exactly at now and counts as expired too, which makes two.
  const CookiesImport expired = ImportCookiesText(
      line("sid", now - 3600, "stale") + line("tk", now, "stale"), settings_, now);
  EXPECT_EQ(expired.outcome, CookiesOutcome::AllExpired);
  EXPECT_EQ(expired.cookies, 0);
  EXPECT_EQ(expired.expired, 2);
  // The expired "sid" line is skipped rather than applied, as applying it would delete the live
  // cookie of that name.
  const CookiesImport mixed = ImportCookiesText(
      line("sid", now - 3600, "stale") + line("fresh", now + 3600, "new-one"), settings_, now);
  EXPECT_EQ(mixed.outcome, CookiesOutcome::Loaded);
  EXPECT_EQ(mixed.cookies, 1);
  EXPECT_EQ(mixed.expired, 1);
  {
    JobFetcher fetcher(settings_);
    EXPECT_EQ(fetcher.FetchText("http://item.taobao.com/item.htm?id=2").str(), "ok");
  }
  const std::vector<Seen> seen = SeenRequests(plain_);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].line, "GET http://item.taobao.com/item.htm?id=2 HTTP/1.1");
  // Each cookie is searched for separately, so the test does not depend on their order in the
  // header.
  EXPECT_NE(seen[0].cookie.find("sid=live-one"), std::string::npos) << seen[0].cookie;
  EXPECT_NE(seen[0].cookie.find("fresh=new-one"), std::string::npos) << seen[0].cookie;
  EXPECT_EQ(seen[0].cookie.find("stale"), std::string::npos) << seen[0].cookie;
}

}  // namespace
}  // namespace kelvrane::test
