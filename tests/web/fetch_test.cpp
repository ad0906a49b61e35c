/*
 * Runs FetchBytes() and FetchChecked() against servers on the loopback address and checks the
 * bytes, the status and the flags that come back. FetchTest starts an HTTP server with a fixed set
 * of paths; its catch-all handler stores the last request in seen_ under mutex_, for the test to
 * read once its fetch has returned. Most other tests use a RawListener, which sends exact bytes,
 * stalls or trickles, and records the requests and connections it got.
 */
#include "web/fetch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/codepage.h"
#include "base/convert.h"
#include "settings.h"
#include "support/loopback_server.h"
#include "web/raw_listener.h"
#include "web/untrusted_server.h"

namespace kelvrane {
namespace {

using test::LoopbackServer;
using test::RawListener;

// A short limit so that tests of a silent server end quickly.
constexpr FetchLimits kShortLimits{2, 1};

// A body of several megabytes with every byte value in it.
std::string LargeBody() {
  // The extra 7 bytes make the size odd, 5242887, so it is no multiple of an even buffer size.
  std::string body(5 * 1024 * 1024 + 7, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) {
    // 131 is odd, so any 256 bytes in a row hold every value once.
    body[i] = static_cast<char>(i * 131 % 256);
  }
  return body;
}

// What the loopback server saw of the last request to its echoing handlers.
struct SeenRequest {
  // As it stood on the request line, still percent-encoded.
  std::string target;
  // Empty when the request carried no Cookie header.
  std::string cookie;
};

// GoogleTest makes a new object for each test, so each has a server of its own; the cookies belong
// to the process and outlast it.
class FetchTest : public testing::Test {
 protected:
  void SetUp() override {
    // httplib tries the handlers in the order they were added, so the catch-all has to stay the
    // last one.
    auto& s = server_.server();
    s.Get("/page", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(Gbk("<html><title>宝贝详情</title></html>"), "text/html; charset=gbk");
    });
    s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content(Gbk("<html>页面不存在</html>"), "text/html; charset=gbk");
    });
    s.Get("/moved",
          [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/page", 302); });
    s.Get("/to-ftp", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("ftp://127.0.0.1/file", 302);
    });
    s.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
      // The provider is called again with the offset reached so far: 0 gives 10000 times 'a',
      // 10000 gives 'b', 20000 gives 'c', and at 30000 it ends the body.
      res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
        if (offset >= 30000) {
          sink.done();
          return true;
        }
        const std::string piece(10000, static_cast<char>('a' + offset / 10000));
        return sink.write(piece.data(), piece.size());
      });
    });
    s.Get("/close-delimited", [](const httplib::Request&, httplib::Response& res) {
      // With neither a length nor chunks, only the closing of the connection marks the end, here
      // after five pieces of 5000 bytes.
      res.set_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
        if (offset >= 25000) {
          sink.done();
          return true;
        }
        const std::string piece(5000, 'z');
        return sink.write(piece.data(), piece.size());
      });
    });
    s.Get("/large", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(LargeBody(), "application/octet-stream");
    });
    s.Get("/nul", [](const httplib::Request&, httplib::Response& res) {
      // 6 + 1 + 5 = 12 bytes; without the length the string would end at the NUL.
      res.set_content(std::string("before\0after", 12), "application/octet-stream");
    });
    s.Get("/cookie-jar/set", [](const httplib::Request&, httplib::Response& res) {
      // The path keeps the cookie out of the other tests' requests, which ask for nothing under
      // /cookie-jar.
      res.set_header("Set-Cookie", "jar=filled; Path=/cookie-jar");
      res.set_content("set", "text/plain");
    });
    s.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
      // The handler runs on a thread of the server, while seen() is called from the test's own.
      const std::lock_guard<std::mutex> lock(mutex_);
      seen_.target = req.target;
      seen_.cookie = req.get_header_value("Cookie");
      res.set_content("seen", "text/plain");
    });
    server_.Start();
  }

  // Gives a copy made under the lock, so the caller holds nothing that a later request can change.
  SeenRequest seen() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }

  LoopbackServer server_;
  std::mutex mutex_;
  SeenRequest seen_;
};

// The page is sent in GBK and compared as GBK bytes, so a conversion to another encoding would
// show.
TEST_F(FetchTest, PageComesBackAsSentWithoutConversion) {
  const FetchResult result = FetchChecked(server_.Url("/page"));
  EXPECT_EQ(result.body.str(), Gbk("<html><title>宝贝详情</title></html>"));
  EXPECT_EQ(result.status, 200);
  EXPECT_TRUE(result.complete);
  EXPECT_TRUE(result.succeeded());
}

TEST_F(FetchTest, ErrorAnswerBodyIsReturnedAndReportedAsFailure) {
  // FetchBytes() gives the body alone, which does not tell an error page from a good one; the
  // status and succeeded() of FetchChecked() do.
  EXPECT_EQ(FetchBytes(server_.Url("/missing")).str(), Gbk("<html>页面不存在</html>"));
  const FetchResult result = FetchChecked(server_.Url("/missing"));
  EXPECT_EQ(result.status, 404);
  EXPECT_FALSE(result.succeeded());
  EXPECT_EQ(result.body.str(), Gbk("<html>页面不存在</html>"));
}

TEST_F(FetchTest, FragmentIsNotSent) {
  EXPECT_EQ(FetchBytes(server_.Url("/echo?id=5#part")).str(), "seen");
  EXPECT_EQ(seen().target, "/echo?id=5");
  // The address is cut at the first '#', so the second one goes with the fragment.
  EXPECT_EQ(FetchBytes(server_.Url("/echo#a#b")).str(), "seen");
  EXPECT_EQ(seen().target, "/echo");
}

// A raw space cannot stand in a request line, so spaces and bytes outside ASCII go out
// percent-encoded; what is encoded already stays as it is.
TEST_F(FetchTest, SpacesAndNonAsciiBytesArePercentEncoded) {
  // The encoding goes byte by byte: the two GBK characters of the second row are four bytes and
  // become four escapes, in lower-case hex.
  const struct {
    std::string path;
    std::string target;
  } cases[] = {
      {"/a b/c.jpg", "/a%20b/c.jpg"},
      {"/" + Gbk("宝贝") + ".jpg", "/%b1%a6%b1%b4.jpg"},
      {"/q?name=" + Gbk("中"), "/q?name=%d6%d0"},
      {"/already%20encoded", "/already%20encoded"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // "seen" shows that the catch-all answered, so the target read next is that of this request.
    EXPECT_EQ(FetchBytes(server_.Url(c.path)).str(), "seen");
    EXPECT_EQ(seen().target, c.target);
  }
}

TEST_F(FetchTest, BodiesWithoutContentLengthAreReadToTheEnd) {
  const std::string chunked = FetchBytes(server_.Url("/chunked")).str();
  EXPECT_EQ(chunked, std::string(10000, 'a') + std::string(10000, 'b') + std::string(10000, 'c'));
  EXPECT_EQ(FetchBytes(server_.Url("/close-delimited")).str(), std::string(25000, 'z'));
}

TEST_F(FetchTest, RedirectIsFollowedOverHttpOnly) {
  const FetchResult moved = FetchChecked(server_.Url("/moved"));
  EXPECT_EQ(moved.body.str(), Gbk("<html><title>宝贝详情</title></html>"));
  EXPECT_EQ(moved.status, 200);
  const FetchResult toFtp = FetchChecked(server_.Url("/to-ftp"));
  EXPECT_FALSE(toFtp.succeeded());
  EXPECT_EQ(toFtp.status, 302);  // the last answer that came, not the refused next hop
  EXPECT_FALSE(toFtp.complete);
  EXPECT_TRUE(toFtp.body.empty());
}

TEST_F(FetchTest, CookieSetByOneFetchIsSentByTheNext) {
  // The cookie has to be set first. The paths asked after it fall to the catch-all, which records
  // the Cookie header they came with.
  EXPECT_EQ(FetchBytes(server_.Url("/cookie-jar/set")).str(), "set");
  EXPECT_EQ(FetchBytes(server_.Url("/cookie-jar/look")).str(), "seen");
  EXPECT_EQ(seen().cookie, "jar=filled");
  // The cookie is one of the process, so a fetch from another thread carries it too.
  std::thread([this] { FetchBytes(server_.Url("/cookie-jar/other-thread")); }).join();
  EXPECT_EQ(seen().cookie, "jar=filled");
}

TEST_F(FetchTest, LargeBodyArrivesWhole) {
  const FetchResult result = FetchChecked(server_.Url("/large"));
  EXPECT_TRUE(result.succeeded());
  EXPECT_TRUE(result.body.str() == LargeBody());  // not printed when different: 5 MB
}

TEST_F(FetchTest, NulBytesStayInTheBody) {
  const Bytes body = FetchBytes(server_.Url("/nul"));
  // The size counts the NUL and what follows it, while AsText() stops at the NUL.
  EXPECT_EQ(body.size(), 12u);
  EXPECT_EQ(body.str(), std::string("before\0after", 12));
  EXPECT_EQ(AsText(body), "before");
}

TEST_F(FetchTest, ManyThreadsFetchAtOnce) {
  std::vector<std::thread> threads;
  // Atomic because four threads add to it. With three fetches each, 12 means that every one came
  // back right.
  std::atomic<int> good{0};
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([this, &good] {
      for (int j = 0; j < 3; ++j) {
        if (FetchBytes(server_.Url("/page")).str() == Gbk("<html><title>宝贝详情</title></html>")) {
          ++good;
        }
      }
    });
  }
  for (auto& t : threads) {
    t.join();
  }
  EXPECT_EQ(good, 12);
}

// HTTP/1.1, so that connections can stay open for the fetches that follow; the marketplaces
// are asked as a browser asks them, the maker's server as the program always asked it.
TEST(FetchRequestTest, RequestGoesOutAsHttp11WithTheBrowserAgent) {
  struct Case {
    RequestAgent agent;
    std::string headers;
  };
  // The whole request is compared, so a header added, missing or in another order fails the test.
  const Case cases[] = {
      {RequestAgent::Browser, "User-Agent: " + std::string(settings::kBrowserAgent) +
                                  "\r\nAccept: */*\r\nAccept-Language: zh-CN,zh;q=0.9\r\n"},
      {RequestAgent::Program,
       "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\r\nAccept: */*\r\n"},
  };
  for (const Case& c : cases) {
    // One listener for each agent, so that requests() holds this request alone.
    RawListener listener("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
    EXPECT_EQ(FetchChecked(listener.Url("/item.htm?id=1"), kDefaultFetchLimits,
                           RequestCookies::Sent, BodyKind::Text, c.agent)
                  .body.str(),
              "ok");
    // Ends the test when the count is wrong, because requests()[0] below needs an entry.
    ASSERT_EQ(listener.requests().size(), 1u);
    EXPECT_EQ(listener.requests()[0],
              "GET /item.htm?id=1 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(listener.port()) +
                  "\r\n" + c.headers + "\r\n");
  }
}

TEST(FetchRequestTest, SchemeIsAcceptedInAnyLetterCase) {
  RawListener listener("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
  // Put together by hand to get the scheme in capitals.
  EXPECT_EQ(FetchBytes("HTTP://127.0.0.1:" + std::to_string(listener.port()) + "/x").str(), "ok");
}

TEST(FetchRequestTest, BodyThatBreaksOffKeepsWhatArrived) {
  // 7 of the announced 100 bytes arrive. Status 200 alone does not make a success; the body has to
  // be complete as well.
  RawListener listener("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\npartial");
  const FetchResult result = FetchChecked(listener.Url("/picture.jpg"), kShortLimits);
  EXPECT_EQ(result.body.str(), "partial");
  EXPECT_EQ(result.status, 200);
  EXPECT_FALSE(result.complete);
  EXPECT_FALSE(result.succeeded());
}

// A server that announces far more than it sends (within the size limit, past which the
// answer is refused): the room set aside is given back.
TEST(FetchRequestTest, ShortAnswerToALargeAnnouncementKeepsLittleRoom) {
  RawListener listener("HTTP/1.0 200 OK\r\nContent-Length: 15000000\r\n\r\npartial");
  const FetchResult result = FetchChecked(listener.Url("/big.jpg"), kShortLimits);
  EXPECT_EQ(result.body.str(), "partial");
  // The capacity shows the memory still held, which the size of 7 would not; the bound is far
  // below the 15 MB announced.
  EXPECT_LT(result.body.str().capacity(), 2u * 1024 * 1024);
}

TEST(FetchRequestTest, StalledServerIsGivenUpWithWhatArrived) {
  // The connection stays open after the 7 bytes, so only the client's own limit can end the wait.
  RawListener listener("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\npartial",
                       RawListener::Ending::kHoldOpen);
  EXPECT_EQ(FetchBytes(listener.Url("/slow.jpg"), kShortLimits).str(), "partial");
}

TEST(FetchRequestTest, SilentServerIsGivenUp) {
  RawListener listener("", RawListener::Ending::kHoldOpen);
  const FetchResult result = FetchChecked(listener.Url("/silent"), kShortLimits);
  EXPECT_TRUE(result.body.empty());
  // Status 0 means that no answer came at all, as for the refused addresses and the refused port
  // below.
  EXPECT_EQ(result.status, 0);
}

// A server that keeps a transfer going with a few bytes at a time cannot stretch it: what
// averages under the minimum speed over the averaging span is given up as failed, steadily
// slow or in bursts that reset a check of the current speed alone.
TEST(FetchRequestTest, TransferSlowerThanTheMinimumAverageIsGivenUp) {
  constexpr FetchLimits kLimits{2, 10, 1000, 2};
  struct Case {
    const char* name;
    RawListener::Trickle trickle;
    bool givenUp;
  };
  // Measured against a minimum of 1000 bytes a second: 100 bytes every 200 ms make 500 a second,
  // 1200 every 1500 ms make 800, and 600 every 200 ms make 3000, which is done after 9000 / 3000 =
  // 3 s. A burst of 1200 bytes looks fast while it lasts, so only the average gives the second row
  // away.
  const Case cases[] = {
      {"steady 500 bytes a second", {100, 200, 20000}, true},
      {"bursts of 1200 bytes every 1.5 s", {1200, 1500, 12000}, true},
      {"steady 3000 bytes a second for 3 s", {600, 200, 9000}, false},
  };
  std::vector<std::future<FetchResult>> results;
  // Held by pointer, so that a listener stays where it is when the vector grows while a fetch is
  // using it.
  std::vector<std::unique_ptr<RawListener>> listeners;
  for (const Case& c : cases) {
    listeners.push_back(std::make_unique<RawListener>(
        "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(c.trickle.totalBytes) + "\r\n\r\n",
        c.trickle));
    // The cases run side by side, so the test takes about as long as its slowest one and not the
    // sum of them.
    results.push_back(std::async(std::launch::async, [&listener = *listeners.back(), kLimits] {
      return FetchChecked(listener.Url("/trickle.jpg"), kLimits);
    }));
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const FetchResult result = results[i].get();
    EXPECT_EQ(result.complete, !cases[i].givenUp);
    EXPECT_EQ(result.timedOut, cases[i].givenUp);
    EXPECT_EQ(result.succeeded(), !cases[i].givenUp);
    if (cases[i].givenUp) {
      // How much arrives before the fetch gives up depends on timing, so only the bound is
      // checked.
      EXPECT_LT(result.body.size(), cases[i].trickle.totalBytes);
    } else {
      EXPECT_EQ(result.body.size(), cases[i].trickle.totalBytes);
    }
  }
}

// Addresses refused before any connection is tried.
TEST(FetchRefusalTest, UnusableAddressesGiveEmptyBytesWithoutAConnection) {
  // This server would answer, so an address that was let through would show in connections().
  RawListener listener("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
  const std::string hostPort = "127.0.0.1:" + std::to_string(listener.port());
  // Three rows are too long in one part: a host of 257 characters, a path of 1 + 2048 and a user
  // name of 129. The row with a NUL states its length, 4 + 1 + 4 = 9, so that the string does not
  // end there.
  const std::string cases[] = {
      "",
      hostPort + "/no-scheme",
      "//" + hostPort + "/no-scheme",
      "ftp://" + hostPort + "/file",
      "file:///etc/passwd",
      "http:/" + hostPort + "/one-slash",
      "http:///path-only",
      "http://" + std::string(257, 'h') + "/",
      "http://" + hostPort + "/" + std::string(2048, 'o'),
      "http://" + std::string(129, 'u') + "@" + hostPort + "/",
      "http://" + hostPort + "/line\r\nX-Injected: 1",
      "http://" + hostPort + std::string("/nul\0byte", 9),
      "http://[::1/unclosed",
      "#http://" + hostPort + "/",
  };
  for (const auto& address : cases) {
    // Cut short, because the longest address has over 2000 characters.
    SCOPED_TRACE(address.substr(0, 80));
    const FetchResult result = FetchChecked(address);
    EXPECT_TRUE(result.body.empty());
    EXPECT_EQ(result.status, 0);
  }
  EXPECT_EQ(listener.connections(), 0);
  // Right at the limits the address is still fetched.
  EXPECT_EQ(FetchBytes("http://" + hostPort + "/" + std::string(2047, 'o')).str(), "ok");
  // The slash and 2047 characters make a path of 2048, which still passes, while the row above
  // with 2049 does not. The count also shows that the listener was reachable all along.
  EXPECT_EQ(listener.connections(), 1);
}

// The address is well formed here, so a connection is tried and fails; the result looks the same
// as for an address refused beforehand.
TEST(FetchRefusalTest, RefusedPortGivesEmptyBytes) {
  const FetchResult result =
      FetchChecked("http://127.0.0.1:" + std::to_string(test::UnusedLoopbackPort()) + "/");
  EXPECT_TRUE(result.body.empty());
  EXPECT_EQ(result.status, 0);
}

// A server whose certificate nobody vouches for is not trusted.
TEST(FetchSecureTest, UntrustedCertificateGivesEmptyBytes) {
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
  // The HTTPS server needs httplib with OpenSSL; without it the test is reported as skipped, not
  // as passed.
  GTEST_SKIP() << test::kNoUntrustedServer;
#else
  test::UntrustedServer server("/");
  const FetchResult result = FetchChecked(server.Url("/"));
  EXPECT_TRUE(result.body.empty());
  EXPECT_EQ(result.status, 0);
  // The certificate is checked during the TLS handshake, so the transfer ends before a request
  // goes out and the server has none to answer.
  EXPECT_EQ(server.Answered(), 0);
#endif
}

}  // namespace
}  // namespace kelvrane
