// Which fetched pages are item pages, sign-in or check pages, or pages without an item; and which
// other answers are the marketplaces' sign-in pages or checks.
#include "pages/item_page_check.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/codepage.h"
#include "pages/marketplaces.h"

namespace kelvrane {
namespace {

constexpr const char* kItem = "https://item.taobao.com/item.htm?id=1";

TEST(ItemPageCheckTest, TellsItemSignInCheckAndEmptyPagesApart) {
  struct Case {
    const char* name;
    std::string page;
    ItemPageVerdict verdict;
    std::string answerAddress = {};
  };
  const std::string description = "<script>g_config.dynamicScript(\"//d.test/desc.js\")</script>";
  const Case cases[] = {
      {"description address", description, ItemPageVerdict::Item},
      {"pictures only", "<img src=\"//img.test/a.png\">", ItemPageVerdict::Item},
      {"login form", "<form id=\"login-form\"><input id=\"fm-login-id\"><img src=\"//a/l.jpg\">",
       ItemPageVerdict::SignInPage},
      {"slider check", "<script>x5secdata='1';</script>", ItemPageVerdict::CheckPage},
      {"verification path", "location='//h.test/_____tmd_____/punish?x=1'",
       ItemPageVerdict::CheckPage},
      {"slider box", "<div id=\"nc_1_wrapper\"><img src=\"//a/s.png\"></div>",
       ItemPageVerdict::CheckPage},
      {"baxia dialog", "<div class=\"baxia-dialog\"></div>", ItemPageVerdict::CheckPage},
      {"check title in GBK", Utf8ToGbk("<html><title>安全验证</title><img src=\"//a/b.png\">"),
       ItemPageVerdict::CheckPage},
      {"slider title", "<title>滑块验证</title>", ItemPageVerdict::CheckPage},
      {"deny answer", "{\"ret\":[\"FAIL_SYS_USER_VALIDATE::x\"]}", ItemPageVerdict::CheckPage},
      {"crowded answer", Utf8ToGbk("{\"msg\":\"哎哟喂,被挤爆啦,请稍后重试\"}"),
       ItemPageVerdict::CheckPage},
      {"redirected to sign in", "<html><img src=\"//a/logo.png\"></html>",
       ItemPageVerdict::SignInPage, "https://login.taobao.com/member/login.jhtml?redirect=x"},
      {"redirected to the check", "<html></html>", ItemPageVerdict::CheckPage,
       "https://item.taobao.com/item.htm/_____tmd_____/punish?x5secdata=1"},
      // An item page carries a login box and the check's address in its scripts of its own;
      // its description makes it an item page.
      {"item page with a login box", description + "<form id=\"login-form\"></form>",
       ItemPageVerdict::Item},
      {"item page naming the check",
       description + "<iframe src=\"//login.test/mini?u=/_____tmd_____/punish\">",
       ItemPageVerdict::Item},
      // The title words count only in the title.
      {"check words in the text", "<title>宝贝</title><p>安全验证</p><img src=\"//a/b.png\">",
       ItemPageVerdict::Item},
      {"shop front", "<html><body>shop</body></html>", ItemPageVerdict::NoItem},
      {"empty", "", ItemPageVerdict::NoItem},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckItemPage(c.page, kItem, c.answerAddress), c.verdict) << c.name;
  }
}

TEST(ItemPageCheckTest, OtherAnswersAskForWhatTheyCarry) {
  struct Case {
    const char* name;
    std::string text;
    std::string answerAddress;
    std::optional<VerificationAsk> ask;
  };
  const Case cases[] = {
      {"description document", "var desc='<img src=\"//img.test/d.jpg\">';",
       "https://desc.test/d.js", std::nullopt},
      {"style sheet", ".a{background:url(//img.test/a.png)}", "https://css.test/a.css",
       std::nullopt},
      {"deny answer", "{\"rgv587_flag\":\"sm\",\"url\":\"//h.test/x\"}", "https://desc.test/d.js",
       VerificationAsk::Check},
      {"upper-case deny", "{\"ret\":[\"RGV587_ERROR::SM\"]}", "https://desc.test/d.js",
       VerificationAsk::Check},
      {"mobile deny", "deny_h5", "https://h5api.test/x", VerificationAsk::Check},
      {"escaped crowd", "{\"msg\":\"\\u54ce\\u54df\\u5582,\\u88ab\\u6324\\u7206\\u5566\"}",
       "https://desc.test/d.js", VerificationAsk::Check},
      {"sign-in form", "<input name=\"fm-login-password\">", "https://desc.test/d.js",
       VerificationAsk::SignIn},
      {"sign-in host of 天猫", "", "https://login.tmall.com/", VerificationAsk::SignIn},
      {"sign-in host of 1688", "<html></html>", "https://login.1688.com/member/signin.htm",
       VerificationAsk::SignIn},
      {"a host that only looks like one", "", "https://login.taobao.com.test/", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VerificationAnswer(c.text, c.answerAddress), c.ask) << c.name;
  }
}

// Each block names its own sign-in hosts and has the check's markers.
TEST(ItemPageCheckTest, EveryBlockHasVerificationMarkers) {
  for (const Marketplace* marketplace : Marketplaces()) {
    EXPECT_FALSE(marketplace->verification.signInHosts.empty()) << marketplace->name;
    EXPECT_FALSE(marketplace->verification.checkPage.empty()) << marketplace->name;
    EXPECT_FALSE(marketplace->verification.checkTitles.empty()) << marketplace->name;
  }
}

TEST(ItemPageCheckTest, ErrorAnswersAreReadForTheCheckOnly) {
  // A 403 deny answer asks for the check; a 404 page that names pictures is no item page, but
  // asks for nothing either.
  EXPECT_EQ(ItemPageAsk("<script>x5secdata='1'</script>", kItem, kItem, false),
            VerificationAsk::Check);
  EXPECT_EQ(ItemPageAsk("<img src=\"//a/404.png\">", kItem, kItem, false), std::nullopt);
  EXPECT_EQ(ItemPageAsk("<form id=\"login-form\">", kItem, kItem, true), VerificationAsk::SignIn);
}

}  // namespace
}  // namespace kelvrane
