#include "web/web_client.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <limits>
#include <ostream>
#include <string>
#include <thread>

#include "base/platform.h"
#include "support/loopback_server.h"
#include "web/raw_listener.h"
#include "web/untrusted_server.h"

namespace kelvrane {
namespace {

using test::RawListener;

// Kept short because the stalled-server test has to sit out the limit, while the other listeners
// answer at once.
constexpr FetchLimits kShortLimits{2, 1};

// The length is taken from the body, so an empty body still makes a complete answer with
// "Content-Length: 0". "Connection: close" matches the listener, which closes after each answer.
std::string Answer(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

std::string HostPort(const RawListener& listener) {
  return "127.0.0.1:" + std::to_string(listener.port());
}

// The port in GBK full-width digits (0xA3 0xB0 to 0xA3 0xB9).
std::string FullWidthDigits(int port) {
  std::string out;
  for (const char digit : std::to_string(port)) {
    out += '\xA3';
    // Port 80 becomes A3 B8 A3 B0: each digit's value is added to 0xB0, behind a lead byte of
    // 0xA3.
    out += static_cast<char>(0xB0 + (digit - '0'));
  }
  return out;
}

// The form post exactly as the server receives it.
std::string ExpectedPost(const RawListener& listener, const std::string& path,
                         const std::string& body) {
  // The comparison covers the whole request, so the order and spelling of the headers count, and
  // one extra header such as Accept makes it fail.
  return "POST " + path + " HTTP/1.1\r\n" + "Host: " + HostPort(listener) + "\r\n" +
         "User-Agent: cctv.mtv\r\n" + "Content-Type: application/x-www-form-urlencoded\r\n" +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

struct PostCase {
  const char* name;
  std::string addressBeforeHost;  // written in front of "127.0.0.1:<port>"
  std::string addressAfterHost;   // written after it
  // The path as it must stand in the request line, after the client has rewritten the address.
  std::string expectedPath;
};

void PrintTo(const PostCase& c, std::ostream* out) {
  *out << c.name;
}

class PostFormTest : public testing::TestWithParam<PostCase> {};

TEST_P(PostFormTest, ServerSeesRequestLineHeadersAndBodyAsSent) {
  const PostCase& c = GetParam();
  RawListener listener(Answer("thanks"));
  WebClient client(kShortLimits);
  // Already encoded: the escapes, "+" and "&" must arrive as they are, not encoded a second time.
  const std::string body = "q1=%D6%D0&q2=a+b&note=x";
  const Bytes answer =
      client.PostForm(c.addressBeforeHost + HostPort(listener) + c.addressAfterHost, body);
  EXPECT_EQ(answer.str(), "thanks");
  // The listener stores a request before it answers, so once PostForm has returned the answer the
  // entry is there. The check also guards the index below.
  ASSERT_EQ(listener.requests().size(), 1u);
  EXPECT_EQ(listener.requests()[0], ExpectedPost(listener, c.expectedPath, body));
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, PostFormTest,
    testing::Values(PostCase{"PathAndQuery", "", "/a/b.asp?x=1", "/a/b.asp?x=1"},
                    PostCase{"HostAlonePostsToRoot", "", "", "/"},
                    PostCase{"HttpPrefix", "http://", "/qvbo/qq.asp", "/qvbo/qq.asp"},
                    PostCase{"CapitalPrefix", "HTTP://", "/qvbo/qq.asp", "/qvbo/qq.asp"},
                    PostCase{"Backslashes", "http:\\\\", "\\qvbo\\qq.asp", "/qvbo/qq.asp"},
                    PostCase{"PrefixInsideTheAddressIsRemovedToo", "Http://", "/go?to=http://x/y",
                             "/go?to=x/y"}),
    [](const testing::TestParamInfo<PostCase>& info) { return std::string(info.param.name); });

TEST(WebClientTest, PortIsReadAsANumber) {
  RawListener listener(Answer("ok"));
  WebClient client(kShortLimits);
  EXPECT_EQ(client.PostForm(HostPort(listener) + "/a", "x=1").str(), "ok");
  // A port written with full-width digits is read after folding them.
  EXPECT_EQ(client.PostForm("127.0.0.1:" + FullWidthDigits(listener.port()) + "/a", "x=1").str(),
            "ok");
  // A port with a fraction is cut to its integer part.
  EXPECT_EQ(client.PostForm(HostPort(listener) + ".9/a", "x=1").str(), "ok");
  // All three spellings must have led to this listener's port, each over a connection of its own.
  EXPECT_EQ(listener.connections(), 3);
}

TEST(WebClientTest, AddressesThatCannotBePostedToGiveEmptyBytesWithoutAConnection) {
  RawListener listener(Answer("ok"));
  WebClient client(kShortLimits);
  const std::string hostPort = HostPort(listener);
  // Several rows contain the listener's real port, so a client that accepted them would show up in
  // the connection count. In the last row the line break would end the request line early and turn
  // the rest of the address into a header.
  const std::string addresses[] = {
      hostPort + ":9/x",          // three items: a:b:c/x
      std::string("a:b:c/x"),     //
      std::string(),              // no host
      std::string("/x"),          //
      "127.0.0.1:99999/x",        // port out of range
      "127.0.0.1:-5/x",           //
      "user@" + hostPort + "/x",  // a host that curl would read otherwise
      "127.0.0.1?:" + std::to_string(listener.port()),
      hostPort + "/line\r\nX-Injected: 1",  //
  };
  for (const std::string& address : addresses) {
    SCOPED_TRACE(address);
    EXPECT_TRUE(client.PostForm(address, "x=1").empty());
  }
  EXPECT_EQ(listener.connections(), 0);
}

TEST(WebClientTest, EmptyAnswerGivesEmptyBytes) {
  RawListener listener(Answer(""));
  WebClient client(kShortLimits);
  EXPECT_TRUE(client.PostForm(HostPort(listener), "x=1").empty());
  // Shows that the empty result came from the server's answer and not from a refused address.
  EXPECT_EQ(listener.connections(), 1);
}

TEST(WebClientTest, BodyWithBinaryBytesGoesOutUnchanged) {
  RawListener listener(Answer("ok"));
  WebClient client(kShortLimits);
  // The nine bytes are the eight written out plus the literal's closing NUL, so a body handled as
  // a C string would be cut after "a". With the 5000 "z" the body outgrows the listener's
  // 4096-byte buffer, and the listener reads on until Content-Length is met.
  const std::string body = std::string("a\0b\xff\r\n c", 9) + std::string(5000, 'z');
  EXPECT_EQ(client.PostForm(HostPort(listener) + "/p", body).str(), "ok");
  ASSERT_EQ(listener.requests().size(), 1u);
  EXPECT_EQ(listener.requests()[0], ExpectedPost(listener, "/p", body));
}

// The answer is read in pieces of at most 2048 bytes, with the window's events handled after
// each piece.
TEST(WebClientTest, AnswerIsReadInSmallPiecesWithEventsHandledBetween) {
  const std::string body(10000, 'r');
  RawListener listener(Answer(body));
  std::atomic<int> pumps{0};
  WindowHooks hooks;
  // The hook holds a reference to the local counter, so it must be taken out again before this
  // test returns.
  hooks.pumpEvents = [&pumps] { ++pumps; };
  InstallWindowHooks(hooks);
  WebClient client(kShortLimits);
  const Bytes answer = client.PostForm(HostPort(listener), "x=1");
  InstallWindowHooks({});
  EXPECT_EQ(answer.str(), body);
  // 10000 / 2048 is about 4.9, hence five; smaller reads only raise the count.
  EXPECT_GE(pumps, 5);  // 10000 bytes need at least five pieces
}

TEST(WebClientTest, StalledServerIsGivenUpWithWhatArrived) {
  // Four of the fifty promised bytes are sent and the connection stays open, so neither the length
  // nor a close ends the answer; only the client's limits do.
  RawListener listener("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nhalf",
                       RawListener::Ending::kHoldOpen);
  WebClient client(kShortLimits);
  EXPECT_EQ(client.PostForm(HostPort(listener), "x=1").str(), "half");
}

TEST(WebClientTest, ReleasedClientAndItsCopiesPostNothing) {
  RawListener listener(Answer("ok"));
  WebClient client(kShortLimits);
  const auto copy = client.Copy();
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->PostForm(HostPort(listener), "x=1").str(), "ok");
  // Releasing the original also shuts off the copy made earlier, which had just posted
  // successfully.
  client.Release();
  EXPECT_TRUE(client.PostForm(HostPort(listener), "x=1").empty());
  EXPECT_TRUE(copy->PostForm(HostPort(listener), "x=1").empty());
  EXPECT_TRUE(client.Get("http://" + HostPort(listener) + "/").empty());
  client.Release();  // a second release does nothing
  // The one connection is the copy's post before the release; the later calls never got as far as
  // connecting.
  EXPECT_EQ(listener.connections(), 1);
}

TEST(WebClientTest, GetReadsAnAddressWithBackslashes) {
  RawListener listener(Answer("page"));
  WebClient client(kShortLimits);
  EXPECT_EQ(client.Get("http://" + HostPort(listener) + "\\dir\\file.txt").str(), "page");
  ASSERT_EQ(listener.requests().size(), 1u);
  // Only the request line is compared, as this test makes no claim about the headers a GET
  // carries.
  EXPECT_EQ(listener.requests()[0].substr(0, listener.requests()[0].find("\r\n")),
            "GET /dir/file.txt HTTP/1.1");
  // Unlike PostForm, Get does not accept an address without a scheme.
  EXPECT_TRUE(client.Get(HostPort(listener) + "/no-scheme").empty());
  EXPECT_EQ(listener.connections(), 1);
}

TEST(WebClientTest, SecurePostRefusesPortsInTheAddressAndUntrustedServers) {
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
  GTEST_SKIP() << test::kNoUntrustedServer;
#else
  test::UntrustedServer server("/form");
  const int port = server.port();
  WebClient client(kShortLimits);
  // The port is passed separately here, so the address itself is acceptable and the refusal comes
  // from the server's certificate.
  EXPECT_TRUE(client.PostSecure("https://127.0.0.1/form", "x=1", port).empty());
  // Here the port stands in the address, which PostSecure turns down.
  EXPECT_TRUE(client.PostSecure("127.0.0.1:" + std::to_string(port) + "/form", "x=1").empty());
  // Stopped before the count is read, so that no handler can still be raising it.
  server.Stop();
  EXPECT_EQ(server.Answered(), 0);
#endif
}

// A post goes to the address it names: a redirect, which a 307 or 308 would have re-post the
// form elsewhere, is not followed, and the server it points at sees nothing.
TEST(WebClientTest, PostFollowsNoRedirect) {
  RawListener elsewhere(Answer("taken"));
  for (const char* status :
       {"301 Moved", "302 Found", "307 Temporary Redirect", "308 Permanent Redirect"}) {
    SCOPED_TRACE(status);
    RawListener listener(std::string("HTTP/1.1 ") + status + "\r\nLocation: " +
                         elsewhere.Url("/qvbo/qq.asp") + "\r\nContent-Length: 0\r\n\r\n");
    WebClient client(kShortLimits);
    EXPECT_TRUE(client.PostForm(HostPort(listener) + "/qvbo/qq.asp", "nl=x").empty());
    EXPECT_EQ(listener.requests().size(), 1u);
  }
  EXPECT_EQ(elsewhere.connections(), 0);
}

// An answer is held up to the text limit of the client's limits: an endless one ends there.
TEST(WebClientTest, AnswerStopsAtTheSizeLimit) {
  RawListener listener("HTTP/1.1 200 OK\r\n\r\n",
                       {4096, 0, std::numeric_limits<std::size_t>::max()});
  FetchLimits limits = kShortLimits;
  limits.text = {64, 5};
  WebClient client(limits);
  EXPECT_LE(client.PostForm(HostPort(listener), "x=1").size(), 64u);
  EXPECT_LE(client.Get(listener.Url("/")).size(), 64u);
}

TEST(WebClientTest, FormValuesArePercentEncoded) {
  struct Case {
    std::string value;
    std::string encoded;
  };
  const Case cases[] = {
      {"", ""},
      {"Az09-._~", "Az09-._~"},
      {"a b+c&d=e%f", "a%20b%2Bc%26d%3De%25f"},
      {"\xBA\xC3\xD3\xC3", "%BA%C3%D3%C3"},  // 好用 in GBK
      {std::string("\0\r\n/?#", 6), "%00%0D%0A%2F%3F%23"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormEncoded(c.value), c.encoded) << c.value;
  }
}

}  // namespace
}  // namespace kelvrane
