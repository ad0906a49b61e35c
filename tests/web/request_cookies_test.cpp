// Which requests carry the shared cookie store: a withheld request sends none and keeps none,
// and a cleared store sends nothing more.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "support/loopback_server.h"
#include "web/fetch.h"
#include "web/transfer_group.h"

namespace kelvrane {
namespace {

class RequestCookiesTest : public testing::Test {
 protected:
  void SetUp() override {
    ClearCookies();
    server_.server().Get("/set", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Set-Cookie", "from=answer; Path=/");
      res.set_content("set", "text/plain");
    });
    server_.server().Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
      const std::lock_guard<std::mutex> lock(mutex_);
      cookies_.push_back(req.get_header_value("Cookie"));
      res.set_content("seen", "text/plain");
    });
    server_.Start();
  }
  void TearDown() override { ClearCookies(); }

  std::string LastCookie() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return cookies_.empty() ? "(no request)" : cookies_.back();
  }

  // Imports one session cookie for the loopback host.
  static void ImportLoopbackCookie(const std::string& name, const std::string& value) {
    ASSERT_EQ(ImportCookies("127.0.0.1\tFALSE\t/\tFALSE\t0\t" + name + "\t" + value + "\n"), 1);
  }

  test::LoopbackServer server_;
  std::mutex mutex_;
  std::vector<std::string> cookies_;
};

TEST_F(RequestCookiesTest, WithheldRequestsSendNoCookie) {
  ImportLoopbackCookie("sid", "imported");
  EXPECT_EQ(FetchBytes(server_.Url("/look"), kDefaultFetchLimits, RequestCookies::Withheld).str(),
            "seen");
  EXPECT_EQ(LastCookie(), "");
  EXPECT_EQ(FetchBytes(server_.Url("/look")).str(), "seen");
  EXPECT_EQ(LastCookie(), "sid=imported");

  // The same in a transfer group, where a withheld fetch and a sent one share connections.
  TransferGroup group(nullptr, kDefaultFetchLimits);
  group.Add(server_.Url("/look-withheld"), FetchPriority::InTurn, RequestCookies::Withheld);
  while (group.Pending() != 0) {
    group.Wait();
  }
  EXPECT_EQ(LastCookie(), "");
  group.Add(server_.Url("/look-sent"), FetchPriority::InTurn, RequestCookies::Sent);
  while (group.Pending() != 0) {
    group.Wait();
  }
  EXPECT_EQ(LastCookie(), "sid=imported");
}

TEST_F(RequestCookiesTest, WithheldRequestsKeepNoCookieThatTheirAnswerSets) {
  EXPECT_EQ(FetchBytes(server_.Url("/set"), kDefaultFetchLimits, RequestCookies::Withheld).str(),
            "set");
  EXPECT_EQ(FetchBytes(server_.Url("/look")).str(), "seen");
  EXPECT_EQ(LastCookie(), "");
  EXPECT_EQ(FetchBytes(server_.Url("/set")).str(), "set");
  EXPECT_EQ(FetchBytes(server_.Url("/look")).str(), "seen");
  EXPECT_EQ(LastCookie(), "from=answer");
}

TEST_F(RequestCookiesTest, ClearedStoreSendsNothingMore) {
  ImportLoopbackCookie("sid", "imported");
  EXPECT_EQ(FetchBytes(server_.Url("/set")).str(), "set");
  ClearCookies();
  EXPECT_EQ(FetchBytes(server_.Url("/look")).str(), "seen");
  EXPECT_EQ(LastCookie(), "");
}

}  // namespace
}  // namespace kelvrane
