// How requests present themselves and wait: the browser's agent text and language, the Referer,
// the retry after 429 and 503, and the pace of the fetches that a pacer keeps apart.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "settings.h"
#include "support/mock_marketplace.h"
#include "web/fetch.h"
#include "web/request_pacer.h"
#include "web/transfer_group.h"

namespace kelvrane {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr FetchLimits kPatientLimits{10, 10};

// Every ticket's result, once the group has run dry.
std::map<TransferGroup::Ticket, FetchResult> RunDry(TransferGroup& group) {
  std::map<TransferGroup::Ticket, FetchResult> results;
  for (auto ended = group.Wait(); !ended.empty(); ended = group.Wait()) {
    for (TransferGroup::Ended& one : ended) {
      results[one.ticket] = std::move(one.result);
    }
  }
  return results;
}

// An HTTP date `seconds` from now.
std::string HttpDateIn(int seconds) {
  namespace chrono = std::chrono;
  constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const auto when =
      chrono::floor<chrono::seconds>(chrono::system_clock::now()) + chrono::seconds(seconds);
  const auto day = chrono::floor<chrono::days>(when);
  const chrono::year_month_day date(day);
  const chrono::hh_mm_ss time(when - day);
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02u %s %d %02d:%02d:%02d GMT",
                kDays[chrono::weekday(day).c_encoding()], static_cast<unsigned>(date.day()),
                kMonths[static_cast<unsigned>(date.month()) - 1], static_cast<int>(date.year()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

class RequestCourtesyTest : public ::testing::Test {
 protected:
  test::MockMarketplace shop_;
};

TEST_F(RequestCourtesyTest, GroupFetchesSpeakAsABrowserWithTheirReferer) {
  shop_.Serve("/item.htm?id=1", "<html>item</html>");
  shop_.ServePicture("/a.jpg");
  TransferGroup group(nullptr, kPatientLimits);
  group.Add(shop_.Url("/item.htm?id=1"));
  group.Add(shop_.Url("/a.jpg"), FetchPriority::InTurn, RequestCookies::Withheld, BodyKind::Picture,
            {}, FetchCourtesy{shop_.Url("/item.htm?id=1"), nullptr, {}});
  RunDry(group);
  const std::vector<test::MockMarketplace::Arrival> arrivals = shop_.Arrivals();
  ASSERT_EQ(arrivals.size(), 2u);
  for (const auto& arrival : arrivals) {
    SCOPED_TRACE(arrival.target);
    EXPECT_EQ(arrival.agent, settings::kBrowserAgent);
    EXPECT_NE(arrival.agent.find("Chrome/"), std::string::npos);
    EXPECT_EQ(arrival.acceptLanguage, "zh-CN,zh;q=0.9");
  }
  // The two fetches run side by side, so they may arrive in either order.
  for (const auto& arrival : arrivals) {
    const bool picture = arrival.target == "/a.jpg";
    EXPECT_EQ(arrival.referer, picture ? shop_.Url("/item.htm?id=1") : "") << arrival.target;
  }
}

TEST_F(RequestCourtesyTest, TheProgramsOwnRequestsKeepTheirAgent) {
  shop_.Serve("/var.txt", "6.1");
  FetchChecked(shop_.Url("/var.txt"), kPatientLimits, RequestCookies::Withheld, BodyKind::Text,
               RequestAgent::Program);
  FetchChecked(shop_.Url("/var.txt"));
  const auto arrivals = shop_.Arrivals();
  ASSERT_EQ(arrivals.size(), 2u);
  EXPECT_EQ(arrivals[0].agent, AgentText(RequestAgent::Program));
  EXPECT_EQ(arrivals[0].agent.find("Chrome/"), std::string::npos);
  EXPECT_EQ(arrivals[0].acceptLanguage, "");
  EXPECT_EQ(arrivals[1].agent, settings::kBrowserAgent);
}

// 429 and 503 are asked again once, after what Retry-After says (seconds or a date), or after a
// short backoff when it says nothing; a longer wait than a job has, or a second refusal, is the
// answer.
TEST_F(RequestCourtesyTest, BusyAnswersAreAskedAgainOnceAfterTheirWait) {
  struct Case {
    const char* name;
    std::vector<int> statuses;  // the refusals before the page
    std::string retryAfter;
    long finalStatus;
    int requests;
    milliseconds atLeast;  // between the first request and the second
  };
  const std::vector<Case> cases = {
      {"429 after seconds", {429}, "1", 200, 2, milliseconds(900)},
      {"503 after a date", {503}, HttpDateIn(2), 200, 2, milliseconds(900)},
      {"503 without a time", {503}, "", 200, 2, kRetryBackoff - milliseconds(100)},
      {"a wait too long", {429}, "3600", 429, 1, milliseconds(0)},
      {"refused twice", {429, 429}, "1", 429, 2, milliseconds(900)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shop_.ClearRequests();
    const std::string target = std::string("/busy-") + std::to_string(&c - cases.data());
    shop_.Serve(target, "<html>the page</html>");
    for (const int status : c.statuses) {
      shop_.ServeOnce(target, status, c.retryAfter.empty() ? "" : "Retry-After", c.retryAfter);
    }
    TransferGroup group(nullptr, kPatientLimits);
    const TransferGroup::Ticket ticket = group.Add(shop_.Url(target));
    auto results = RunDry(group);
    ASSERT_EQ(results.count(ticket), 1u);
    EXPECT_EQ(results[ticket].status, c.finalStatus);
    const auto arrivals = shop_.Arrivals();
    ASSERT_EQ(static_cast<int>(arrivals.size()), c.requests);
    if (c.requests == 2) {
      EXPECT_GE(arrivals[1].when - arrivals[0].when, c.atLeast);
    }
  }
}

TEST_F(RequestCourtesyTest, AStopEndsTheWaitForARetry) {
  shop_.Serve("/busy", "<html>the page</html>");
  shop_.ServeOnce("/busy", 429, "Retry-After", "60");
  std::atomic<bool> stop{false};
  TransferGroup group(nullptr, kPatientLimits);
  group.EndWaitsWhen([&stop] { return stop.load(); });
  const TransferGroup::Ticket ticket = group.Add(shop_.Url("/busy"));
  // The refusal arrives and its retry waits; then the stop comes.
  EXPECT_TRUE(group.WaitFor(1500).empty());
  stop = true;
  const Clock::time_point stopped = Clock::now();
  const auto ended = group.Wait();
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].ticket, ticket);
  EXPECT_EQ(ended[0].result.status, 429);
  EXPECT_LT(Clock::now() - stopped, std::chrono::seconds(10));
  EXPECT_EQ(shop_.RequestCount("/busy"), 1);
}

TEST_F(RequestCourtesyTest, CancelEndsAWaitingRetry) {
  shop_.ServeOnce("/busy", 503, "Retry-After", "60");
  TransferGroup group(nullptr, kPatientLimits);
  const TransferGroup::Ticket ticket = group.Add(shop_.Url("/busy"));
  EXPECT_TRUE(group.WaitFor(1500).empty());
  EXPECT_EQ(group.Pending(), 1u);
  group.Cancel(ticket);
  EXPECT_EQ(group.Pending(), 0u);
  EXPECT_TRUE(group.Wait().empty());
}

// Paced fetches of one key start at least the interval apart, whichever group starts them;
// fetches of another key and unpaced ones do not wait for them.
TEST_F(RequestCourtesyTest, PacedFetchesKeepTheirInterval) {
  constexpr milliseconds kInterval(800);
  // The server sees the requests a little after they start, each after its own delay.
  constexpr milliseconds kArrivalNoise(300);
  const auto pacer = std::make_shared<RequestPacer>(kInterval);
  for (const char* target : {"/p1", "/p2", "/p3", "/q1", "/free"}) {
    shop_.Serve(target, "<html>page</html>");
  }
  const auto paced = [&pacer](const char* key) { return FetchCourtesy{{}, pacer, key}; };
  TransferGroup first(nullptr, kPatientLimits);
  TransferGroup second(nullptr, kPatientLimits);
  first.Add(shop_.Url("/p1"), FetchPriority::InTurn, RequestCookies::Sent, BodyKind::Text, {},
            paced("shop.test"));
  RunDry(first);
  second.Add(shop_.Url("/p2"), FetchPriority::InTurn, RequestCookies::Sent, BodyKind::Text, {},
             paced("shop.test"));
  second.Add(shop_.Url("/q1"), FetchPriority::InTurn, RequestCookies::Sent, BodyKind::Text, {},
             paced("other.test"));
  second.Add(shop_.Url("/free"));
  RunDry(second);  // p2 waits for p1's interval, the others do not
  first.Add(shop_.Url("/p3"), FetchPriority::InTurn, RequestCookies::Sent, BodyKind::Text, {},
            paced("shop.test"));
  RunDry(first);
  std::map<std::string, Clock::time_point> when;
  for (const auto& arrival : shop_.Arrivals()) {
    when[arrival.target] = arrival.when;
  }
  ASSERT_EQ(when.size(), 5u);
  EXPECT_GE(when["/p2"] - when["/p1"], kInterval - kArrivalNoise);
  EXPECT_GE(when["/p3"] - when["/p2"], kInterval - kArrivalNoise);
  // Neither the other key nor the unpaced fetch waited for p2 and p3.
  EXPECT_LT(when["/q1"], when["/p2"]);
  EXPECT_LT(when["/free"], when["/p2"]);
}

}  // namespace
}  // namespace kelvrane
