// The second document that a 淘宝 page names for its location: fetched only when the page
// names one, and read as GBK whatever character set it declares.
#include "jobs/package/location_document.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/codepage.h"
#include "pages/item_facts.h"

namespace kelvrane {
namespace {

TEST(LocationDocumentTest, FetchedOnlyWhenThePageNamesOne) {
  std::vector<std::string> asked;
  DocumentFetch fetch = [&](std::string_view address) {
    asked.emplace_back(address);
    FetchResult result;
    result.status = 200;
    result.complete = true;
    result.body = Bytes(Gbk("jsonp({location:'广东 深圳',x:1})"));
    return result;
  };
  const std::string page = "x{var b=\"http://a.test/loc.js?id=1\";}";
  EXPECT_EQ(FetchLocationDocument(fetch, page, PageKind::Tmall), "");
  EXPECT_EQ(FetchLocationDocument(fetch, page, PageKind::Alibaba1688), "");
  EXPECT_TRUE(asked.empty());

  EXPECT_EQ(FetchLocationDocument(fetch, page, PageKind::Taobao),
            Gbk("jsonp({location:'广东 深圳',x:1})"));
  EXPECT_EQ(asked, std::vector<std::string>{"http://a.test/loc.js?id=1"});

  // No address: nothing is fetched.
  asked.clear();
  EXPECT_EQ(FetchLocationDocument(fetch, "no address", PageKind::Taobao), "");
  EXPECT_TRUE(asked.empty());

  // A failed fetch: no document, so no location.
  fetch = [](std::string_view) { return FetchResult{}; };
  const Text failed = FetchLocationDocument(fetch, "{var b=\"http://a.test/\"", PageKind::Taobao);
  EXPECT_EQ(failed, "");
  EXPECT_EQ(ItemLocation("{var b=\"http://a.test/\"", PageKind::Taobao, failed), "");
}

TEST(LocationDocumentTest, DeclaredUtf8BecomesGbk) {
  // The second document of a 淘宝 page, declared UTF-8 or not.
  const std::string page = "<script>{var b=\"http://l.test/loc.js\"}</script>";
  const std::vector<std::pair<FetchResult, std::string>> documents = {
      {{.body = Bytes("location:'浙江金华',"),
        .status = 200,
        .complete = true,
        .contentType = "text/javascript; charset=utf-8"},
       "浙江金华"},
      {{.body = Bytes(Gbk("location:'浙江金华',")),
        .status = 200,
        .complete = true,
        .contentType = "text/javascript; charset=GBK"},
       "浙江金华"},
  };
  for (const auto& [document, location] : documents) {
    const DocumentFetch fetch = [&document](std::string_view) { return document; };
    EXPECT_EQ(
        ItemLocation(page, PageKind::Taobao, FetchLocationDocument(fetch, page, PageKind::Taobao)),
        Gbk(location))
        << document.contentType;
  }
}

}  // namespace
}  // namespace kelvrane
