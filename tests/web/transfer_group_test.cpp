#include "web/transfer_group.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback_server.h"
#include "support/request_counter.h"
#include "web/raw_listener.h"

namespace kelvrane {
namespace {

using test::LoopbackServer;
using test::RawListener;

// Fetches that must succeed get limits that a slow, loaded machine (or wine) never reaches; the
// stalled-server case gives up after a few seconds, long after every healthy fetch has ended.
constexpr FetchLimits kPatientLimits{10, 10};
constexpr FetchLimits kStallLimits{10, 3};

// A server that answers /n/<name> after a short wait, and keeps count of the requests under
// way at once and of the connections (client ports) they came over.
class CountingServer {
 public:
  explicit CountingServer(int delayMs) {
    server_.server().Get(R"(/n/(\w+))", [this, delayMs](const httplib::Request& request,
                                                        httplib::Response& response) {
      {
        const test::RequestCounter::Visit visit(counter_, request);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      }
      if (request.matches[1] == "missing") {
        response.status = 404;
        response.set_content("no such picture", "text/html");
        return;
      }
      response.set_content("body of " + request.matches[1].str(), "image/jpeg");
    });
    server_.server().new_task_queue = [] { return new httplib::ThreadPool(24); };
    server_.server().set_keep_alive_max_count(1000);  // connections end only when idle
    server_.Start();
  }
  std::string Url(const std::string& name) const { return server_.Url("/n/" + name); }
  const test::RequestCounter& Counted() const { return counter_; }

 private:
  test::RequestCounter counter_;
  LoopbackServer server_;
};

// Every ticket's result, once the group has run dry.
std::map<TransferGroup::Ticket, FetchResult> RunDry(TransferGroup& group) {
  std::map<TransferGroup::Ticket, FetchResult> results;
  for (auto ended = group.Wait(); !ended.empty(); ended = group.Wait()) {
    for (auto& one : ended) {
      results.emplace(one.ticket, std::move(one.result));
    }
  }
  EXPECT_EQ(group.Pending(), 0u);
  return results;
}

TEST(TransferGroupTest, EachAnswerReachesItsTicketAsASingleFetchWouldGiveIt) {
  CountingServer server(0);
  TransferGroup group(nullptr, kPatientLimits);
  struct Case {
    std::string address;
    std::string body;
    long status;
    bool succeeded;
  };
  const std::vector<Case> cases = {
      {server.Url("a"), "body of a", 200, true},
      {server.Url("missing"), "no such picture", 404, false},
      {"ftp://127.0.0.1/refused", "", 0, false},
      {"http://127.0.0.1:" + std::to_string(test::UnusedLoopbackPort()) + "/n/x", "", 0, false},
      {server.Url("b"), "body of b", 200, true},
  };
  std::vector<TransferGroup::Ticket> tickets;
  for (const Case& c : cases) {
    tickets.push_back(group.Add(c.address));
  }
  auto results = RunDry(group);
  ASSERT_EQ(results.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const FetchResult& result = results[tickets[i]];
    EXPECT_EQ(result.body.str(), cases[i].body) << cases[i].address;
    EXPECT_EQ(result.status, cases[i].status) << cases[i].address;
    EXPECT_EQ(result.succeeded(), cases[i].succeeded) << cases[i].address;
  }
}

// Thirty fetches to one host never run more than the per-host limit at once, and the groups of
// one pool use the same few connections one after another.
TEST(TransferGroupTest, LimitsHoldAndConnectionsAreReusedAcrossGroups) {
  CountingServer server(20);
  auto pool = std::make_shared<ConnectionPool>();
  for (int round = 0; round < 2; ++round) {
    TransferGroup group(pool, kPatientLimits);
    for (int i = 0; i < 15; ++i) {
      group.Add(server.Url("p" + std::to_string(i)));
    }
    const auto results = RunDry(group);
    ASSERT_EQ(results.size(), 15u);
    for (const auto& [ticket, result] : results) {
      EXPECT_TRUE(result.succeeded());
    }
  }
  EXPECT_LE(server.Counted().MostAtOnce(), kConnectionLimits.perHost);
  EXPECT_GT(server.Counted().MostAtOnce(), 1);
  EXPECT_LE(server.Counted().Connections(), static_cast<std::size_t>(kConnectionLimits.perHost));
}

TEST(TransferGroupTest, SmallerLimitsAreKept) {
  CountingServer server(20);
  TransferGroup group(nullptr, kPatientLimits, ConnectionLimits{2, 3});
  for (int i = 0; i < 8; ++i) {
    group.Add(server.Url("q" + std::to_string(i)));
  }
  EXPECT_EQ(RunDry(group).size(), 8u);
  EXPECT_EQ(server.Counted().MostAtOnce(), 2);
}

// A fetch sent ahead starts before those already waiting, behind one sent ahead earlier.
TEST(TransferGroupTest, FetchSentAheadStartsBeforeTheWaitingOnes) {
  CountingServer server(0);
  TransferGroup group(nullptr, kPatientLimits, ConnectionLimits{1, 1});
  std::vector<TransferGroup::Ticket> added;
  for (const char* name : {"w1", "w2", "w3"}) {
    added.push_back(group.Add(server.Url(name)));
  }
  const TransferGroup::Ticket page = group.Add(server.Url("page"), FetchPriority::Ahead);
  const TransferGroup::Ticket sheet = group.Add(server.Url("sheet"), FetchPriority::Ahead);
  std::vector<TransferGroup::Ticket> order;
  for (auto ended = group.Wait(); !ended.empty(); ended = group.Wait()) {
    for (const auto& one : ended) {
      order.push_back(one.ticket);
    }
  }
  // The first one had started already.
  EXPECT_EQ(order, (std::vector<TransferGroup::Ticket>{added[0], page, sheet, added[1], added[2]}));
}

// A spare fetch waits behind every other one, also behind those added after it, until it is
// promoted: then it goes with the fetches sent ahead.
TEST(TransferGroupTest, SpareFetchWaitsForAFreeConnectionUnlessPromoted) {
  CountingServer server(0);
  TransferGroup group(nullptr, kPatientLimits, ConnectionLimits{1, 1});
  const TransferGroup::Ticket first = group.Add(server.Url("first"));
  const TransferGroup::Ticket spare = group.Add(server.Url("spare"), FetchPriority::Spare);
  const TransferGroup::Ticket promoted = group.Add(server.Url("promoted"), FetchPriority::Spare);
  const TransferGroup::Ticket inTurn = group.Add(server.Url("inturn"));
  const TransferGroup::Ticket ahead = group.Add(server.Url("ahead"), FetchPriority::Ahead);
  group.Promote(promoted);
  group.Promote(first);  // under way already: nothing changes
  std::vector<TransferGroup::Ticket> order;
  for (auto ended = group.Wait(); !ended.empty(); ended = group.Wait()) {
    for (const auto& one : ended) {
      order.push_back(one.ticket);
      EXPECT_TRUE(one.result.succeeded());
    }
  }
  EXPECT_EQ(order, (std::vector<TransferGroup::Ticket>{first, ahead, promoted, inTurn, spare}));
}

// A cancelled fetch, waiting or under way, is never handed over and frees its connection for
// the next one.
TEST(TransferGroupTest, CancelledFetchIsNeverHandedOver) {
  RawListener stalled("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial",
                      RawListener::Ending::kHoldOpen);
  CountingServer server(0);
  TransferGroup group(nullptr, kPatientLimits, ConnectionLimits{1, 1});
  const TransferGroup::Ticket underWay = group.Add(stalled.Url("/slow.jpg"));
  const TransferGroup::Ticket waiting = group.Add(server.Url("waiting"));
  const TransferGroup::Ticket next = group.Add(server.Url("next"));
  EXPECT_TRUE(group.Poll().empty());
  group.Cancel(waiting);
  group.Cancel(underWay);
  EXPECT_EQ(group.Pending(), 1u);
  const auto results = RunDry(group);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results.begin()->first, next);
  EXPECT_EQ(results.begin()->second.body.str(), "body of next");
}

// A server that closes every connection after one answer (HTTP/1.0) serves a group as well.
TEST(TransferGroupTest, ServerWithoutKeepAliveStillServesEveryFetch) {
  RawListener listener("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
  TransferGroup group(nullptr, kPatientLimits);
  for (int i = 0; i < 4; ++i) {
    group.Add(listener.Url("/x" + std::to_string(i)));
  }
  const auto results = RunDry(group);
  ASSERT_EQ(results.size(), 4u);
  for (const auto& [ticket, result] : results) {
    EXPECT_EQ(result.body.str(), "ok");
  }
  EXPECT_EQ(listener.requests().size(), 4u);
  for (const std::string& request : listener.requests()) {
    EXPECT_NE(request.find(" HTTP/1.1\r\n"), std::string::npos) << request;
  }
}

// A stalled server holds up only its own fetch: the others end long before it is given up.
TEST(TransferGroupTest, StalledServerHoldsUpOnlyItsOwnFetch) {
  RawListener stalled("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial",
                      RawListener::Ending::kHoldOpen);
  CountingServer server(0);
  TransferGroup group(nullptr, kStallLimits);
  const TransferGroup::Ticket slow = group.Add(stalled.Url("/slow.jpg"));
  for (int i = 0; i < 20; ++i) {
    group.Add(server.Url("f" + std::to_string(i)));
  }
  std::vector<TransferGroup::Ticket> order;
  std::map<TransferGroup::Ticket, FetchResult> results;
  for (auto ended = group.Wait(); !ended.empty(); ended = group.Wait()) {
    for (auto& one : ended) {
      order.push_back(one.ticket);
      results.emplace(one.ticket, std::move(one.result));
    }
  }
  ASSERT_EQ(order.size(), 21u);
  EXPECT_EQ(order.back(), slow);
  EXPECT_EQ(results[slow].body.str(), "partial");
  EXPECT_FALSE(results[slow].complete);
}

}  // namespace
}  // namespace kelvrane
