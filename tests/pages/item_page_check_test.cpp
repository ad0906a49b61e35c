// Which fetched pages are item pages, login or verification pages, or pages without an item.
#include "pages/item_page_check.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvrane {
namespace {

TEST(ItemPageCheckTest, TellsItemLoginAndEmptyPagesApart) {
  struct Case {
    const char* name;
    std::string page;
    ItemPageVerdict verdict;
  };
  const std::string description = "<script>g_config.dynamicScript(\"//d.test/desc.js\")</script>";
  const Case cases[] = {
      {"description address", description, ItemPageVerdict::Item},
      {"pictures only", "<img src=\"//img.test/a.png\">", ItemPageVerdict::Item},
      {"login form", "<form id=\"login-form\"><input id=\"fm-login-id\"><img src=\"//a/l.jpg\">",
       ItemPageVerdict::LoginPage},
      {"slider check", "<script>x5secdata='1';</script>", ItemPageVerdict::LoginPage},
      {"verification path", "location='//h.test/_____tmd_____/punish?x=1'",
       ItemPageVerdict::LoginPage},
      // An item page may carry a login box of its own; its description makes it an item page.
      {"item page with a login box", description + "<form id=\"login-form\"></form>",
       ItemPageVerdict::Item},
      {"shop front", "<html><body>shop</body></html>", ItemPageVerdict::NoItem},
      {"empty", "", ItemPageVerdict::NoItem},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckItemPage(c.page, "https://item.taobao.com/item.htm?id=1"), c.verdict) << c.name;
  }
}

}  // namespace
}  // namespace kelvrane
