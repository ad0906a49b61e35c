#include "jobs/item_look_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "job_test_support.h"
#include "jobs/harvest_context.h"
#include "jobs/job_fetcher.h"

namespace kelvrane::test {
namespace {

class ItemLookAheadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shop_.Serve("/item.htm?id=123&ns=1", FillTemplate(Fixture("taobao_item.html"), shop_.Base()));
    ServeTaobaoItemParts(shop_);
    state_.SetTicked(TickControl::选择框1, true);
    state_.SetTicked(TickControl::选择框3, true);
  }

  // Runs the group dry, handing every end to the look-ahead, as the job that drives the group
  // does with the ends it did not ask for.
  static void RunDry(ItemLookAhead& ahead) {
    for (auto ended = ahead.Group().Wait(); !ended.empty(); ended = ahead.Group().Wait()) {
      for (auto& one : ended) {
        ahead.Arrived(std::move(one));
      }
    }
  }

  std::set<std::string> Requested() const {
    const std::vector<std::string> requests = shop_.Requests();
    return {requests.begin(), requests.end()};
  }

  Text Box(const std::string& target) const { return Utf8ToGbk(shop_.Url(target)); }

  MockMarketplace shop_;
  WindowState state_;
  JobSettings settings_ = QuickSettings();
};

// The item page, then what its job fetches ahead once it has the page: the description and the
// style sheet; nothing past a login page, no document when the item's own pictures are not
// wanted, and nothing at all for an address that names one picture.
TEST_F(ItemLookAheadTest, FetchesThePageAndTheDocumentsItsJobWillAskFor) {
  const std::string login =
      "<html><form id=\"login-form\"><input id=\"fm-login-id\"></form>"
      "<link rel=\"stylesheet\" href=\"" +
      shop_.Url("/css/item.css") + "\"></html>";
  shop_.Serve("/login.htm?id=1", login);
  struct Case {
    const char* name;
    std::string target;
    bool pagePictures;
    std::set<std::string> requested;
  };
  const std::vector<Case> cases = {
      {"item page",
       "/item.htm?id=123&ns=1",
       true,
       {"/item.htm?id=123&ns=1", "/desc/tb.js", "/css/item.css"}},
      {"item page, no page pictures", "/item.htm?id=123&ns=1", false, {"/item.htm?id=123&ns=1"}},
      {"login page", "/login.htm?id=1", true, {"/login.htm?id=1"}},
      {"one picture", "/img/main1.jpg", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shop_.ClearRequests();
    state_.SetTicked(TickControl::选择框1, c.pagePictures);
    ItemLookAhead ahead(state_, settings_);
    ahead.Add(Box(c.target));
    RunDry(ahead);
    EXPECT_EQ(Requested(), c.requested);
  }
}

// A job takes only the texts of the item at the front, each once; those of the next item wait
// for its turn, and what an item did not take goes when it is done.
TEST_F(ItemLookAheadTest, JobTakesTheTextsOfItsOwnItemOnce) {
  ItemLookAhead ahead(state_, settings_);
  ahead.Add(Box("/item.htm?id=123&ns=1"));
  ahead.Add(Box("/css/item.css"));  // a second item, named by an address the first one fetches
  RunDry(ahead);

  const std::optional<ItemLookAhead::Claim> page = ahead.Take(Box("/item.htm?id=123&ns=1"));
  ASSERT_TRUE(page && page->answer);
  EXPECT_TRUE(page->answer->succeeded());
  EXPECT_EQ(page->answer->body.view(), FillTemplate(Fixture("taobao_item.html"), shop_.Base()));
  EXPECT_FALSE(ahead.Take(Box("/item.htm?id=123&ns=1")));
  EXPECT_FALSE(ahead.Take(shop_.Url("/no-such-text")));
  EXPECT_TRUE(ahead.Expect(Box("/desc/tb.js")));

  const std::optional<ItemLookAhead::Claim> sheet = ahead.Take(Box("/css/item.css"));
  ASSERT_TRUE(sheet && sheet->answer);
  EXPECT_EQ(sheet->answer->body.view(), FillTemplate(Fixture("item.css"), shop_.Base()));
  ahead.Done();
  EXPECT_EQ(ahead.Queued(), 1u);
  EXPECT_FALSE(ahead.Take(Box("/desc/tb.js")));  // the first item's, gone with it
  const std::optional<ItemLookAhead::Claim> second = ahead.Take(Box("/css/item.css"));
  ASSERT_TRUE(second && second->answer);
  EXPECT_EQ(second->answer->body.view(), sheet->answer->body.view());
}

// A job whose text is still on its way takes the fetch over and waits for it in the group it
// shares with the look-ahead; the answer is fetched once.
TEST_F(ItemLookAheadTest, JobWaitsForATextStillOnItsWay) {
  JobSettings settings = settings_;
  settings.lookAhead = std::make_shared<ItemLookAhead>(state_, settings_);
  const Text address = Box("/item.htm?id=123&ns=1");
  settings.lookAhead->Add(address);
  {
    JobFetcher fetcher(settings);
    const FetchResult answer = fetcher.FetchTextChecked(address);
    EXPECT_TRUE(answer.succeeded());
    EXPECT_EQ(answer.body.view(), FillTemplate(Fixture("taobao_item.html"), shop_.Base()));
  }
  EXPECT_EQ(shop_.RequestCount("/item.htm?id=123&ns=1"), 1);
}

// Everything fetched ahead stays within the byte budget: with each fetch under way counted at
// the text limit and each answer held at its size, ten items of large pages are not all
// fetched at once; the rest follow, each once, as the jobs take theirs.
TEST_F(ItemLookAheadTest, FetchesAheadWithinItsByteBudget) {
  constexpr std::size_t kPageBytes = 40 * 1024;
  constexpr std::uint64_t kBudget = 256 * 1024;
  JobSettings settings = settings_;
  settings.fetchLimits.text.maxBytes = 64 * 1024;
  constexpr int kItems = 10;
  for (int i = 0; i < kItems; ++i) {
    shop_.Serve("/big.htm?id=" + std::to_string(i), std::string(kPageBytes, 'a' + i));
  }
  ItemLookAhead ahead(state_, settings, kBudget);
  for (int i = 0; i < kItems; ++i) {
    ahead.Add(Box("/big.htm?id=" + std::to_string(i)));
  }
  RunDry(ahead);
  const std::size_t fetchedAtOnce = shop_.Requests().size();
  EXPECT_GE(fetchedAtOnce, 1u);
  EXPECT_LE(fetchedAtOnce * kPageBytes, kBudget);
  for (int i = 0; i < kItems; ++i) {
    SCOPED_TRACE(i);
    const std::optional<ItemLookAhead::Claim> page =
        ahead.Take(Box("/big.htm?id=" + std::to_string(i)));
    ASSERT_TRUE(page && page->answer);
    EXPECT_EQ(page->answer->body.view(), std::string(kPageBytes, 'a' + i));
    ahead.Done();
    RunDry(ahead);
  }
  for (int i = 0; i < kItems; ++i) {
    EXPECT_EQ(shop_.RequestCount("/big.htm?id=" + std::to_string(i)), 1);
  }
}

// A text that still waits for room is the job's to fetch: neither taken nor expected from the
// look-ahead, which then never fetches it.
TEST_F(ItemLookAheadTest, TextWaitingForRoomIsLeftToTheJob) {
  JobSettings settings = settings_;
  settings.fetchLimits.text.maxBytes = 64 * 1024;
  shop_.Serve("/b.htm", "second");
  ItemLookAhead ahead(state_, settings, 64 * 1024);  // room for one fetch at a time
  ahead.Add(Box("/item.htm?id=123&ns=1"));
  ahead.Add(Box("/b.htm"));
  RunDry(ahead);  // the page arrived; no room is left for its documents
  EXPECT_EQ(Requested(), std::set<std::string>{"/item.htm?id=123&ns=1"});
  EXPECT_FALSE(ahead.Take(Box("/desc/tb.js")));
  EXPECT_FALSE(ahead.Expect(Box("/css/item.css")));
  const std::optional<ItemLookAhead::Claim> page = ahead.Take(Box("/item.htm?id=123&ns=1"));
  ASSERT_TRUE(page && page->answer);
  EXPECT_TRUE(page->answer->succeeded());
  ahead.Done();
  RunDry(ahead);
  const std::optional<ItemLookAhead::Claim> second = ahead.Take(Box("/b.htm"));
  ASSERT_TRUE(second && second->answer);
  EXPECT_EQ(second->answer->body.view(), "second");
  EXPECT_EQ(Requested(), (std::set<std::string>{"/item.htm?id=123&ns=1", "/b.htm"}));
}

}  // namespace
}  // namespace kelvrane::test

namespace kelvrane::test {
namespace {

// The item pages fetched ahead keep their marketplace's pace, with documents named after them
// carrying the item page as Referer; after a check page, nothing more of its marketplace is
// fetched ahead, and what waited for it is dropped.
TEST_F(ItemLookAheadTest, ItemPagesAheadKeepThePaceAndStopAtACheck) {
  constexpr std::chrono::milliseconds kPace(600);
  settings_.marketplaceDomains = {"127.0.0.1"};  // the loopback shop counts as a marketplace here
  settings_.secureMarketplaceHosts = false;
  settings_.itemPagePacer = std::make_shared<RequestPacer>(kPace);
  const std::string page = FillTemplate(Fixture("taobao_item.html"), shop_.Base());
  for (const char* target : {"/item.htm?id=1", "/item.htm?id=2", "/item.htm?id=4"}) {
    shop_.Serve(target, page);
  }
  shop_.Serve("/item.htm?id=3", "<div id=\"nc_1_wrapper\"></div>");
  ItemLookAhead ahead(state_, settings_);
  for (const char* target : {"/item.htm?id=1", "/item.htm?id=2", "/item.htm?id=3"}) {
    ahead.Add(Box(target));
  }
  RunDry(ahead);
  ahead.Add(Box("/item.htm?id=4"));  // behind the check: not fetched
  RunDry(ahead);
  std::vector<MockMarketplace::Arrival> pages;
  for (const auto& arrival : shop_.Arrivals()) {
    if (arrival.target.starts_with("/item.htm")) {
      pages.push_back(arrival);
    } else {
      EXPECT_EQ(arrival.referer.rfind(shop_.Url("/item.htm?id="), 0), 0u) << arrival.target;
    }
  }
  ASSERT_EQ(pages.size(), 3u);
  for (std::size_t i = 1; i < pages.size(); ++i) {
    // The server sees each request a little after it starts.
    EXPECT_GE(pages[i].when - pages[i - 1].when, kPace - std::chrono::milliseconds(250));
  }
  EXPECT_EQ(shop_.RequestCount("/item.htm?id=4"), 0);
}

}  // namespace
}  // namespace kelvrane::test
