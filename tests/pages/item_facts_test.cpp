// Reading the item facts out of page texts: the cut, the page kinds and every fact's
// clean-up, each as a table of small pages. Pages and expectations are written in UTF-8 and
// compared as GBK, the way the pages arrive.
#include "pages/item_facts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/codepage.h"

namespace kelvrane {
namespace {

struct CutCase {
  std::string text;
  std::string start;
  std::string end;
  std::string expected;
};

TEST(CutTest, TakesTheTextBetweenTheMarkers) {
  const std::vector<CutCase> cases = {
      {"xAyBz", "A", "B", "y"},
      {"AyB", "A", "B", "y"},
      {"xAyz", "A", "B", "yz"},    // no end: to the end of the text
      {"xAyAzB", "A", "B", "y"},   // the next start comes first
      {"xAyBAzB", "A", "B", "y"},  // only the first start counts
      {"<title>t</title>", "<title>", "</title>", "t"},
      {"ab1cab2", "ab", "cab", "1c"},  // an end that runs into the next start is no end
      {"xABy", "A", "B", ""},          // end right after start
      {"xA", "A", "B", ""},            // start ends the text
      {"xAAyB", "A", "B", ""},         // start right after start
      {"nothing here", "A", "B", ""},  // no start
      {"", "A", "B", ""},
      {"xAyB", "", "B", ""},              // no start marker
      {"\xB0\xA1xyB", "\xA1x", "B", ""},  // a start on a second byte is no start
      {"\xB0\xA1"
       "AyB",
       "A", "B", "y"},
      {"A\xB0"
       "B"
       "cB",
       "A", "B",
       "\xB0"
       "Bc"},  // an end on a second byte is no end
  };
  for (const CutCase& c : cases) {
    EXPECT_EQ(Cut(c.text, c.start, c.end), c.expected)
        << "cut(" << c.text << ", " << c.start << ", " << c.end << ")";
  }
}

TEST(PageKindTest, TmallBeforeTaobaoBefore1688) {
  const std::vector<std::pair<std::string, PageKind>> cases = {
      {"x descUrl x", PageKind::Tmall},
      {"g_config.dynamicScript(\"a\"", PageKind::Taobao},
      {"g_config.dynamicScript( descUrl", PageKind::Tmall},
      {"descurl g_config.dynamicscript(", PageKind::Alibaba1688},
      {"g_config.dynamicScript", PageKind::Alibaba1688},
      {"", PageKind::Alibaba1688},
  };
  for (const auto& [page, kind] : cases) {
    EXPECT_EQ(PageKindOf(page), kind) << page;
  }
}

TEST(ItemTitleTest, DropsSuffixesAndATrailingEllipsisKeepsHyphens) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"<title>Foo-Bar 新款-淘宝网</title>", "Foo-Bar 新款"},
      {"<title>跑鞋 884445-500-淘宝网</title>", "跑鞋 884445-500"},
      {"<title>连衣裙...</title>", "连衣裙"},
      {"<title>a...b</title>", "a...b"},
      {"<title>连衣裙-tmall.com天猫</title>", "连衣裙"},
      {"<title>a-b-tmall.com天猫-淘宝网</title>", "a-b"},
      {"<title>2..3....</title>", "2..3."},
      {"<title></title>", ""},
      {"<html>no title</html>", ""},
      {"<title>cut off-", "cut off-"},
      {"<title>a</title><title>b</title>", "a"},
  };
  const Text suffix = Gbk("-tmall.com天猫");
  for (const auto& [page, title] : cases) {
    EXPECT_EQ(ItemTitle(Gbk(page), suffix), Gbk(title)) << page;
  }
  // A page that is not in GBK keeps the (UTF-8) marketplace suffix; its hyphen still goes.
  EXPECT_EQ(ItemTitle("<title>Foo-淘宝网 </title>", suffix), "Foo-淘宝网 ");
}

TEST(CategoryAndShopTest, CutOnTmallAndTaobaoZeroOn1688) {
  const std::string page = "a.htm?cat=5f1623&x shopId=57301; more";
  for (PageKind kind : {PageKind::Tmall, PageKind::Taobao}) {
    const CategoryAndShop facts = ItemCategoryAndShop(page, kind);
    EXPECT_EQ(facts.category, "1623");
    EXPECT_EQ(facts.shopId, "57301");
  }
  const CategoryAndShop alibaba = ItemCategoryAndShop(page, PageKind::Alibaba1688);
  EXPECT_EQ(alibaba.category, "0");
  EXPECT_EQ(alibaba.shopId, "0");
  const CategoryAndShop missing = ItemCategoryAndShop("<html>", PageKind::Tmall);
  EXPECT_EQ(missing.category, "");
  EXPECT_EQ(missing.shopId, "");
}

TEST(ItemLocationTest, EachMarketplaceItsWay) {
  const Text document = Gbk("jsonp({location:'广东 深圳',x:1})");
  // 天猫 and 1688 pages state the location themselves; a document handed in is not read.
  for (const Text& handedIn : {Text(), document}) {
    EXPECT_EQ(ItemLocation(Gbk("<input name=\"region\" value=\"浙江杭州\" />"), PageKind::Tmall,
                           handedIn),
              Gbk("浙江杭州"));
    EXPECT_EQ(ItemLocation(Gbk("<span class=\"delivery-addr\">浙江 杭 州</span>"),
                           PageKind::Alibaba1688, handedIn),
              Gbk("浙江杭州"));
  }
  // A 淘宝 page names a second document, whose text its caller hands in.
  EXPECT_EQ(ItemLocation("x{var b=\"http://a.test/loc.js?id=1\";}", PageKind::Taobao, document),
            Gbk("广东 深圳"));
  EXPECT_EQ(ItemLocation("no address", PageKind::Taobao, ""), "");
  // A failed second fetch hands in nothing: no location.
  EXPECT_EQ(ItemLocation("{var b=\"http://a.test/\"", PageKind::Taobao, ""), "");
}

TEST(LocationDocumentAddressTest, OnlyTaobaoPagesNameOne) {
  const std::string page = "x{var b=\"http://a.test/loc.js?id=1\";}";
  EXPECT_EQ(LocationDocumentAddress(page, PageKind::Taobao), "http://a.test/loc.js?id=1");
  EXPECT_EQ(LocationDocumentAddress(page, PageKind::Tmall), "");
  EXPECT_EQ(LocationDocumentAddress(page, PageKind::Alibaba1688), "");
  EXPECT_EQ(LocationDocumentAddress("no address", PageKind::Taobao), "");
}

TEST(SplitLocationTest, FourBytesEachWay) {
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"浙江杭州", "浙江", "杭州"},
      {"上海市", "上海", "海市"},
      {"北京", "北京", "北京"},
      {"广东 深圳", "广东", "深圳"},
      {"", "", ""},
  };
  for (const auto& [location, province, city] : cases) {
    const ProvinceAndCity split = SplitLocation(Gbk(location));
    EXPECT_EQ(split.province, Gbk(province)) << location;
    EXPECT_EQ(split.city, Gbk(city)) << location;
  }
}

struct PriceCase {
  PageKind kind;
  std::string page;
  std::string price;
};

TEST(ItemPriceTest, LowerEndOfARange) {
  const std::vector<PriceCase> cases = {
      {PageKind::Tmall, "<span>&yen;99.00 - 199.00</span>", "99.00"},
      // Without blanks too: the field takes a number, not a range.
      {PageKind::Tmall, "<span>&yen;99.00-199.00</span>", "99.00"},
      {PageKind::Tmall, "<span>&yen;1 - 2 - 3</span>", "1"},
      {PageKind::Tmall, "<span>&yen; - 5</span>", ""},
      {PageKind::Tmall, "<span>no price</span>", ""},
      {PageKind::Taobao, "<em class=\"tb-rmb-num\">35.00</em>", "35.00"},
      {PageKind::Taobao, "<em class=\"tb-rmb-num\">35.00 - 40.00</em>", "35.00"},
      {PageKind::Alibaba1688, "<span class=\"price\">8.80 - 9.90</span>", "8.80"},
      {PageKind::Alibaba1688, "<span class=\"value\">8.80</span>", "0"},
      {PageKind::Alibaba1688, "<span class=\"price\"></span>", ""},
      // The order summary's 0.00 is no price: the ladder's lowest step is.
      {PageKind::Alibaba1688,
       "<span class=\"price\">0.00</span> priceRange:[[2, 80.00], [10, 70.00]]", "70.00"},
      {PageKind::Tmall, "<span>&yen;0.00</span> <em class=\"tm-price\">12.00</em>", "12.00"},
  };
  for (const PriceCase& c : cases) {
    EXPECT_EQ(ItemPrice(c.page, c.kind), c.price) << c.page;
  }
}

struct PropertyCase {
  std::string description;
  std::string page;  // ")" already turned into "\""
  std::string values;
  std::string aliases;
  std::vector<std::pair<std::string, std::string>> pictures;
};

TEST(ReadPropertiesTest, ValuesAliasesAndPictures) {
  const std::vector<PropertyCase> cases = {
      {"no entries", "<ul><li>x</li></ul>", "0:0", "", {}},
      {"title and no name",
       "<li data-value=\"20:1\" title=\"黑色\"><a></a></li><li data-value=\"20:2\"><a></a></li>",
       "20:2;20:1;",
       "20:1:黑色;",
       {}},
      {"span name loses its quotes",
       "<li data-value=\"1:1\"><span>\"大\"号</span></li>",
       "1:1;",
       "1:1:大号;",
       {}},
      {"title before span",
       "<li data-value=\"1:1\" title=\"红\"><span>赤</span></li>",
       "1:1;",
       "1:1:红;",
       {}},
      {"title= without a quote takes no span",
       "<li data-value=\"1:1\" data-title=x><span>赤</span></li>",
       "1:1;",
       "",
       {}},
      {"picture with 30x30 suffix",
       "<li data-value=\"1:1\"><a style=\"background:url(http://p.test/a.jpg_30x30.jpg\" >"
       "</a></li>",
       "1:1;",
       "",
       {{"1:1", "http://p.test/a.jpg"}}},
      {"picture with 30x30q90 suffix",
       "<li data-value=\"1:2\"><a style=\"background:url(http://p.test/b.jpg_30x30q90.jpg\">",
       "1:2;",
       "",
       {{"1:2", "http://p.test/b.jpg"}}},
      {"picture without suffix, several entries in order",
       "<li data-value=\"1:1\" style=\"background:url(//p.test/a.png\"><li data-value=\"1:2\">"
       "<li data-value=\"1:3\" style=\"background:url(//p.test/c.png\">",
       "1:3;1:2;1:1;",
       "",
       {{"1:1", "//p.test/a.png"}, {"1:3", "//p.test/c.png"}}},
      {"empty picture address",
       "<li data-value=\"1:1\" style=\"background:url(\"\">",
       "1:1;",
       "",
       {}},
      {"marker at the very end", "<ul><li data-value=\"", "", "", {}},
      {"repeated marker", "<li data-value=\"<li data-value=\"5:5\">", "5:5;;", "", {}},
      {"cut-off title", "<li data-value=\"7:7\" title=\"", "7:7;", "", {}},
      {"cut-off picture", "<li data-value=\"7:7\" style=\"background:url(", "7:7;", "", {}},
      {"title=; dropped from the values",
       "<li data-value=\"title=\"><li data-value=\"2:2\">",
       "2:2;",
       "title=:>;",
       {}},
  };
  for (const PropertyCase& c : cases) {
    const PropertyFacts facts = ReadProperties(Gbk(c.page));
    EXPECT_EQ(facts.values, Gbk(c.values)) << c.description;
    EXPECT_EQ(facts.aliases, Gbk(c.aliases)) << c.description;
    std::vector<std::pair<std::string, std::string>> pictures;
    for (const PropertyPicture& picture : facts.pictures) {
      pictures.emplace_back(picture.valueId, picture.address);
    }
    EXPECT_EQ(pictures, c.pictures) << c.description;
  }
}

TEST(SaleCombinationsTest, NewestFirstWithPriceStockAndKey) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"no map here", ""},
      {"\"skuMap\":{\";20:1;\":{\"price\":\"99.00\",\"stock\":5}}}, \"u\":\"http://x",
       "99.00:5::20:1;"},
      {"skuMap:{\";20:1;\":{\"price\":\"99.00\",\"stock\":\"5\"}}", "99.00:\"5\"::20:1;"},
      {"skuMap : {\";1:1;2:2;\" : {\"price\" : \"5.00\", \"stock\" : 2},\r\n"
       " \";1:3;2:2;\":{\"price\":\"6.00\",\"stock\":0}}}\";\r\nHub.config.set(\"x\", "
       "{u: 'http://a.test/'",
       "6.00:0::1:3;2:2;5.00:2::1:1;2:2;"},
      {"skuMap", ""},
      {"x skuMap{\";1:1;\":{\"pri", ":::1:1;"},
      {"skuMap{\";\";\";1:1;\":{}", ":::1:1;:::;:::;"},
  };
  for (const auto& [page, combinations] : cases) {
    EXPECT_EQ(SaleCombinations(page), combinations) << page;
  }
}

TEST(BrandAndModelTest, DecodesReferencesAndJoinsTheModel) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"<li>品牌:&nbsp;&#20013;&#22269;</li>", "中国"},
      {"<li>品牌:&nbsp;Acme </li>", "Acme"},
      {"<li>品牌:　Acme　</li>", "Acme"},
      {"<li>品牌:Apple&#33529;</li>", ""},
      {"<li>品牌:&#33529;abc</li>", "苹"},
      {"<li>型号:&nbsp;X1</li>", ";型号;X1;"},
      {"<li>品牌:Acme</li><li>型号:&nbsp;X1</li>", "Acme;型号;X1;"},
      {"<li>品牌:Acme</li><li>型号:&#65;&#66;</li>", "Acme;型号;AB;"},
      {"<li>品牌:Acme</li><li>型号:&nbsp; </li>", "Acme"},
      {"<li>品牌:&#99999999999999999;&#-20013;&#abc;&#x4E2D;&#65;</li>", "A"},
      {"<li>品牌:&#128512;&#20013;</li>", "?中"},
      {"<li>品牌:", ""},
      {"<li>型号:", ""},
      {"nothing", ""},
  };
  for (const auto& [page, expected] : cases) {
    EXPECT_EQ(BrandAndModel(Gbk(page)), Gbk(expected)) << page;
  }
  // The markers are GBK bytes: a UTF-8 page names no brand.
  EXPECT_EQ(BrandAndModel("<li>品牌:Acme</li>"), "");
}

}  // namespace
}  // namespace kelvrane
