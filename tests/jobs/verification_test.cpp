// A harvest job meets the marketplace's sign-in page or its check (on the item page, after a
// redirect, on a later text), a busy answer to wait for, and sends what a browser sends.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "job_test_support.h"
#include "jobs/harvest_context.h"
#include "settings.h"
#include "support/mock_marketplace.h"
#include "support/test_environment.h"

namespace kelvrane::test {
namespace {

namespace fs = std::filesystem;

constexpr char kItem[] = "/item.htm?id=123&ns=1";

class VerificationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = MakeTempFolder("verify");
    state_.SetText(TextControl::编辑框2, Utf8ToGbk(root_));
    state_.SetTicked(TickControl::选择框3, false);
    ServeTaobaoItemParts(shop_);
  }

  void ServePage() { shop_.Serve(kItem, FillTemplate(Fixture("taobao_item.html"), shop_.Base())); }

  // Runs the job and gives the failures it listed at its end.
  std::vector<SaveFailure> Run() {
    std::vector<SaveFailure> listed;
    state_.AddListener([&listed](const StateChange& change) {
      if (change.what == Changed::JobEnd) {
        listed = change.failures;
      }
    });
    state_.SetText(TextControl::编辑框4, Utf8ToGbk(shop_.Url(kItem)));
    RunHarvestJob(state_, settings_);
    return listed;
  }

  std::string root_;
  MockMarketplace shop_;
  JobSettings settings_ = QuickSettings();
  WindowState state_;
};

// Each answer in place of the item ends the job as 需要登录 or 需要验证 of the item page, not as a
// network failure, and nothing more is asked of the marketplace: no picture, no style sheet.
TEST_F(VerificationTest, AnItemPageThatAsksEndsTheJobSayingWhat) {
  struct Case {
    const char* name;
    int status;
    std::string header;  // of a first answer that redirects, when not empty
    std::string body;
    std::string reason;
  };
  const std::string signIn =
      "<html><form id=\"login-form\"><input id=\"fm-login-id\"></form>"
      "<img src=\"" +
      shop_.Url("/img/main1.jpg") + "\"></html>";
  const std::vector<Case> cases = {
      {"slider page", 200, "", "<div id=\"nc_1_wrapper\"></div><script src=\"x.js\"></script>",
       "需要验证"},
      {"deny answer with an error status", 403, "", "{\"rgv587_flag\":\"sm\"}", "需要验证"},
      {"title of the check", 200, "", Utf8ToGbk("<title>安全验证</title>"), "需要验证"},
      {"redirect to the sign-in page", 302, "/member/login.jhtml?redirectURL=x", signIn,
       "需要登录"},
      {"redirect to the punish page", 302, "/item.htm/_____tmd_____/punish?x5secdata=1",
       "<html></html>", "需要验证"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shop_.ClearRequests();
    if (c.header.empty()) {
      shop_.Serve(kItem, c.body, c.status);
    } else {
      shop_.ServeOnce(kItem, c.status, "Location", shop_.Url(c.header));
      shop_.Serve(c.header, c.body);
    }
    const std::vector<SaveFailure> failures = Run();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].kind, FailureKind::LoginPage);
    EXPECT_EQ(GbkToUtf8(failures[0].reason), c.reason);
    EXPECT_EQ(GbkToUtf8(failures[0].address), shop_.Url(kItem));
    EXPECT_EQ(shop_.RequestCount("/img/main1.jpg"), 0);
    EXPECT_EQ(shop_.RequestCount("/css/item.css"), 0);
  }
}

// A description document that comes back as a deny answer is reported as the check; the job
// makes nothing of it and starts no style-sheet phase after it.
TEST_F(VerificationTest, ALaterTextThatAsksIsReportedAsTheCheck) {
  ServePage();
  shop_.Serve("/desc/tb.js", "{\"ret\":[\"FAIL_SYS_USER_VALIDATE::哎哟喂,被挤爆啦\"]}", 200,
              "application/json");
  const std::vector<SaveFailure> failures = Run();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].kind, FailureKind::LoginPage);
  EXPECT_EQ(GbkToUtf8(failures[0].reason), "需要验证");
  EXPECT_EQ(GbkToUtf8(failures[0].address), shop_.Url("/desc/tb.js"));
  EXPECT_EQ(shop_.RequestCount("/s/x1.png"), 0);
  EXPECT_EQ(shop_.RequestCount(kItem), 1);
  // No 详情.html was made of the deny answer.
  EXPECT_FALSE(fs::exists(PathFromUtf8(root_ + "/123_Vantoq/宝贝描述/详情.html")));
}

// An item page answered 429 with Retry-After is asked again after the wait, and the job goes
// through as if it had come at once.
TEST_F(VerificationTest, ABusyItemPageIsAskedAgainAfterItsWait) {
  ServePage();
  shop_.ServeOnce(kItem, 429, "Retry-After", "1");
  const std::vector<SaveFailure> failures = Run();
  EXPECT_TRUE(failures.empty());
  EXPECT_EQ(shop_.RequestCount(kItem), 2);
  EXPECT_TRUE(fs::exists(PathFromUtf8(root_ + "/123_Vantoq/宝贝描述/详情.html")));
  const auto arrivals = shop_.Arrivals();
  ASSERT_GE(arrivals.size(), 2u);
  EXPECT_GE(arrivals[1].when - arrivals[0].when, std::chrono::milliseconds(900));
}

// Every request of the job speaks as the browser, in Chinese; every one after the item page
// names it as the Referer, pictures included; pictures carry no cookie.
TEST_F(VerificationTest, EveryRequestSaysWhatABrowserSays) {
  ServePage();
  EXPECT_TRUE(Run().empty());
  const auto arrivals = shop_.Arrivals();
  ASSERT_GT(arrivals.size(), 5u);
  EXPECT_EQ(arrivals[0].target, kItem);
  EXPECT_EQ(arrivals[0].referer, "");
  for (std::size_t i = 0; i < arrivals.size(); ++i) {
    SCOPED_TRACE(arrivals[i].target);
    EXPECT_EQ(arrivals[i].agent, settings::kBrowserAgent);
    EXPECT_EQ(arrivals[i].acceptLanguage, "zh-CN,zh;q=0.9");
    if (i > 0) {
      EXPECT_EQ(arrivals[i].referer, shop_.Url(kItem));
    }
  }
}

}  // namespace
}  // namespace kelvrane::test
