// The facts on each page form of today's marketplaces, one small page of our own per form
// (fixtures/forms/<name>.html), read as the harvest reads it: declared UTF-8 it becomes GBK,
// and every ")" a double quote. Then the forms one by one, and outside input that must give
// no fact.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "base/text.h"
#include "page_fixture.h"
#include "pages/item_facts.h"
#include "settings.h"

namespace kelvrane {
namespace {

struct FormPage {
  std::string name;
  PageKind kind;
  std::string title;  // UTF-8, like the rest
  std::string category;
  std::string price;
  std::string province;
  std::string city;
};

Text FormPageText(std::string_view name) {
  return TextReplace(
      test::FixturePageText(std::filesystem::path("forms") / (std::string(name) + ".html")), ")",
      "\"");
}

struct Facts {
  std::string title;
  std::string category;
  std::string price;
  std::string province;
  std::string city;
  bool operator==(const Facts&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Facts& facts) {
  return out << facts.title << " | " << facts.category << " | " << facts.price << " | "
             << facts.province << " | " << facts.city;
}

Facts ReadFacts(std::string_view page, PageKind kind) {
  const Text suffix = Utf8ToGbk(settings::kTmallTitleSuffix);
  const ProvinceAndCity place = ItemPlace(page, kind, "");
  return {GbkToUtf8(ItemTitle(page, kind, suffix)),
          GbkToUtf8(ItemCategoryAndShop(page, kind).category), GbkToUtf8(ItemPrice(page, kind)),
          GbkToUtf8(place.province), GbkToUtf8(place.city)};
}

TEST(FactFormsTest, EveryFormPageGivesItsFacts) {
  const std::vector<FormPage> pages = {
      // The d-title beats the shortened <title> and its {{...}} copy; the ladder's lowest
      // step; the seller's place, not the visitor's <meta name="location">.
      {"alibaba1688_2018_ladder", PageKind::Alibaba1688, "示例保温杯-304不锈钢 大容量 & 提绳", "0",
       "70.00", "浙江", "金华"},
      // Only a template copy of the d-title: the <title> without its suffix; refPrice.
      {"alibaba1688_2018_single", PageKind::Alibaba1688, "示例收纳筐 塑料", "0", "12.00", "广东",
       "深圳"},
      // The JSON of today's offers; "价格" is a word, not the price.
      {"alibaba1688_2024_json", PageKind::Alibaba1688, "示例收纳盒 加厚款 家用", "0", "3.80",
       "浙江", "金华"},
      // The setup data: categoryId, not rootCatId nor a "5f" of the description address; the
      // low end of defaultItemPrice; the ")" of the title kept.
      {"tmall_setup", PageKind::Tmall, "示例连衣裙(夏季) 新款", "162401", "276.00", "广东", "深圳"},
      // g_config's title decoded into GBK, cid not rcid.
      {"taobao_g_config", PageKind::Taobao, "【示例】保温杯 500毫升", "201778401", "39.90", "浙江",
       "杭州"},
      // The data of the pages rendered on the server: the shown price, not the coupon's; the
      // place the item ships from, not the buyer's region; no category, only the root one.
      {"rendered_2025", PageKind::Taobao, "示例拖鞋(冬季) 长毛款", "", "129", "浙江", "金华"},
      {"rendered_2025", PageKind::Tmall, "示例拖鞋(冬季) 长毛款", "", "129", "浙江", "金华"},
  };
  for (const FormPage& form : pages) {
    SCOPED_TRACE(form.name);
    const Text page = FormPageText(form.name);
    ASSERT_FALSE(page.empty()) << "no page for the form";
    EXPECT_EQ(ReadFacts(page, form.kind),
              (Facts{form.title, form.category, form.price, form.province, form.city}));
  }
}

struct PriceCase {
  std::string description;
  PageKind kind;
  std::string page;  // UTF-8, ")" already a double quote
  std::string price;
};

TEST(FactFormsTest, PricesAreDecimalNumbersOrNone) {
  const std::vector<PriceCase> cases = {
      {"ladder cells, escaped", PageKind::Alibaba1688,
       R"(<td data-range="{&quot;begin&quot;:&quot;1&quot;,&quot;price&quot;:&quot;9.50&quot;}">)",
       "9.50"},
      {"ladder cells come before the ladder script", PageKind::Alibaba1688,
       R"(<td data-range='{"price":"9.00"}'> priceRange:[[1, 8.00]])", "9.00"},
      {"the lowest step of the ladder script", PageKind::Alibaba1688,
       "priceRange:[[2, 80.00], [4, 75.00], [12, 70.00]]", "70.00"},
      {"the ladder's steps compare as numbers", PageKind::Alibaba1688,
       "priceRange:[[1, 9.5], [10, 10.00]]", "9.5"},
      {"the low end of a scale", PageKind::Alibaba1688, R"({"skuPriceScale":"3.80-8.20"})", "3.80"},
      {"a scale with currency signs", PageKind::Alibaba1688, R"({"skuPriceScale":"￥4.0-￥2.5"})",
       "2.5"},
      {"a price with its unit", PageKind::Alibaba1688, R"({"refPrice":"12.00元"})", "12.00"},
      {"天猫's reservePrice last", PageKind::Tmall,
       R"(TShop.Setup({"itemDO":{"reservePrice":"99.00"}}))", "99.00"},
      {"1e999 is no number", PageKind::Alibaba1688, R"({"price":"1e999"})", "0"},
      {"NaN is no number", PageKind::Alibaba1688, R"({"price":"NaN","refPrice":"Infinity"})", "0"},
      {"a bare 1e999 is no number", PageKind::Alibaba1688, R"({"price":1e999})", "0"},
      {"a negative price is none", PageKind::Alibaba1688, R"({"price":"-5"})", "0"},
      {"a range with a word is none", PageKind::Alibaba1688, R"({"price":"3.80-面议"})", "0"},
      {"no number after the key's value is found", PageKind::Alibaba1688, R"({"price":"12.50)",
       "0"},
      {"a word after the price marker", PageKind::Alibaba1688,
       R"(<od-text i18n="price">价格</od-text>)", ""},
      {"the word, then the JSON", PageKind::Alibaba1688,
       R"(<od-text i18n="price">价格</od-text> {"price":"4.20"})", "4.20"},
      {"the cut keeps its place before the forms", PageKind::Tmall,
       R"(<span>&yen;99.00</span> TShop.Setup({"detail":{"defaultItemPrice":"88.00"}})", "99.00"},
      {"combination prices, the lowest", PageKind::Tmall,
       R"(TShop.Setup({"skuMap":{";1:1;":{"price":"30.00"},";1:2;":{"price":"25.00"}}})", "25.00"},
      {"a setup that never closes gives no combination price", PageKind::Tmall,
       R"(TShop.Setup({"skuMap":{";1:1;":{"price":"30.00"})", ""},
      {"g_config's empty price is none", PageKind::Taobao, "g_config = { price: '' }", ""},
      {"淘宝 combination prices", PageKind::Taobao,
       R"(g_config = { price: '' } skuMap:{";1:1;":{"price":"7.00"},";1:2;":{"price":"6.50"}})",
       "6.50"},
      {"a price of 0 is none", PageKind::Alibaba1688,
       R"({"price":"0.00"},{"price":"5.00"},{"price":"0"})", "5.00"},
      {"today's current prices before the scale", PageKind::Alibaba1688,
       R"({"currentPrices":[{"price":"2.10"},{"price":"1.90"}],"skuPriceScale":"1.00-3.00"})",
       "1.90"},
      {"a single offer price in the page's meta", PageKind::Alibaba1688,
       R"(<meta property="og:product:price" content="15.00"/>)", "15.00"},
  };
  for (const PriceCase& c : cases) {
    EXPECT_EQ(ItemPrice(Gbk(c.page), c.kind), Gbk(c.price)) << c.description;
  }
}

struct FactCase {
  std::string description;
  PageKind kind;
  std::string page;  // UTF-8
  std::string expected;
};

TEST(FactFormsTest, TitlesWithoutSuffixMarkupOrPlaceholders) {
  const std::vector<FactCase> cases = {
      {"the d-title's markup goes", PageKind::Alibaba1688,
       "<h1 class=\"d-title\"><span>示例</span>  <b>杯</b>\n</h1>", "示例 杯"},
      {"references decoded", PageKind::Alibaba1688,
       "<h1 class=\"d-title\">A&#x4E2D;&#25991;&lt;</h1>", "A中文<"},
      {"a reference start without its end is text", PageKind::Alibaba1688,
       "<h1 class=\"d-title\">&#&#20013;&#123456789;&#65</h1>", "&#中&#123456789;&#65"},
      {"a copy with placeholders is skipped", PageKind::Alibaba1688,
       "<h1 class=\"d-title\">{{t}}</h1><h1 class=\"d-title\">真标题</h1>", "真标题"},
      {"the subject when no d-title", PageKind::Alibaba1688,
       R"(<title>短 - 阿里巴巴</title> {"subject":"完整标题"})", "完整标题"},
      {"a subject that never ends: the <title>", PageKind::Alibaba1688,
       "<title>短 - 阿里巴巴</title> {\"subject\":\"完整", "短"},
      {"the suffix goes from every form", PageKind::Alibaba1688,
       "<h1 class=\"d-title\">杯 - 阿里巴巴</h1>", "杯"},
      {"offerTitle after the subject", PageKind::Alibaba1688,
       R"({"tempModel":{"offerTitle":"报价标题"}})", "报价标题"},
      {"the productTitle's title", PageKind::Alibaba1688,
       R"({"productTitle":{"fields":{"title":"新标题"}}})", "新标题"},
      {"天猫's item title before other titles", PageKind::Tmall,
       R"(TShop.Setup({"tag":{"title":"标签"},"itemDO":{"title":"宝贝"}}))", "宝贝"},
      {"淘宝's suffix with blanks", PageKind::Taobao, "<title>杯子 - 淘宝网</title>", "杯子"},
      {"天猫's suffix written the other way", PageKind::Tmall, "<title>裙子-天猫Tmall.com</title>",
       "裙子"},
      {"a suffix's words inside the title stay", PageKind::Taobao,
       "<title>淘宝网 - 同款-淘宝网</title>", "淘宝网 - 同款"},
      {"<title> first on 淘宝", PageKind::Taobao,
       "<title>页面标题-淘宝网</title> g_config = { title: 'x' }", "页面标题"},
      {"the item's title of a mobile page's data, not an evaluation's", PageKind::Tmall,
       "{\"evaluates\": [{\"title\": \"宝贝描述\"}], \"item\": {\"itemId\": 5, \"title\": \"裙 "
       "884445-500\"}}",
       "裙 884445-500"},
      {"g_config when the <title> is empty", PageKind::Taobao,
       "<title></title> g_config = { title: '\\u676f-\\u5b50' }", "杯-子"},
      {"a title outside g_config is not read", PageKind::Taobao, "var t = { title: 'x' }", ""},
      {"a <title> of markup alone is none", PageKind::Tmall, "<title><b></b></title>", ""},
  };
  const Text suffix = Utf8ToGbk(settings::kTmallTitleSuffix);
  for (const FactCase& c : cases) {
    EXPECT_EQ(GbkToUtf8(ItemTitle(Gbk(c.page), c.kind, suffix)), c.expected) << c.description;
  }
}

TEST(FactFormsTest, CategoriesAreDigits) {
  const std::vector<FactCase> cases = {
      {"the item's own categoryId first", PageKind::Tmall,
       R"(TShop.Setup({"x":{"categoryId":"7"},"itemDO":{"categoryId":"162401"}}))", "162401"},
      {"categoryId, not rootCatId", PageKind::Tmall,
       R"(TShop.Setup({"rootCatId":"16","categoryId":"162401"}))", "162401"},
      {"categoryId before a 5f cut", PageKind::Tmall,
       R"(descUrl=a5f99&b TShop.Setup({"categoryId":"162401"}))", "162401"},
      {"the category key first", PageKind::Tmall,
       R"(category=item%5f50012654& TShop.Setup({"categoryId":"1"}))", "50012654"},
      {"a 5f cut that is not digits is none", PageKind::Tmall, "sign=c5fab&x", ""},
      {"a 5f cut of digits stays", PageKind::Taobao, "cat=5f1623&", "1623"},
      {"cid, not rcid", PageKind::Taobao, "g_config = { rcid: '16', cid: '201778401' }",
       "201778401"},
      {"a cid of letters is none", PageKind::Taobao, "g_config = { cid: 'abc' }", ""},
      {"1688 pages: 0", PageKind::Alibaba1688, R"({"categoryId":"5"})", "0"},
      {"the item's categoryId of a mobile page's data", PageKind::Tmall,
       "var _DATA_Detail = {\"item\": {\"categoryId\": \"50010850\", \"rootCategoryId\": \"16\"}}",
       "50010850"},
  };
  for (const FactCase& c : cases) {
    EXPECT_EQ(ItemCategoryAndShop(Gbk(c.page), c.kind).category, Gbk(c.expected)) << c.description;
  }
}

TEST(FactFormsTest, PlacesAreNamesNeverMarkup) {
  const std::vector<FactCase> cases = {
      {"the seller's place", PageKind::Alibaba1688, "<span class=\"disc\">浙江 金华</span>",
       "浙江/金华"},
      {"a three-character city keeps its characters", PageKind::Alibaba1688,
       "<span class=\"disc\">黑龙江 哈尔滨</span>", "黑龙江/哈尔滨"},
      {"the visitor's place is never read", PageKind::Alibaba1688,
       "<meta name=\"location\" content=\"province=北京;city=北京\">", "/"},
      {"markup in the location cut is none", PageKind::Alibaba1688,
       "<span class=\"delivery-addr\"><em class=\"x\">a</em></span>", "/"},
      {"markup in the cut, the disc after it", PageKind::Alibaba1688,
       "<div class=\"delivery-addr\"><span class=\"v\">山东 济宁</span> <span "
       "class=\"disc\">山东 济宁</span>",
       "山东/济宁"},
      {"the JSON location, 省 and 市 dropped", PageKind::Alibaba1688,
       R"({"location":"浙江省金华市"})", "浙江/金华"},
      {"a JSON location that is not a name", PageKind::Alibaba1688, R"({"location":"abc"})", "/"},
      {"the delivery address first", PageKind::Alibaba1688,
       "<span class=\"delivery-addr\">浙江 义乌</span><span class=\"disc\">广东 深圳</span>",
       "浙江/义乌"},
      {"天猫's region", PageKind::Tmall, "region\" value=\"广东深圳\"", "广东/深圳"},
      {"a mobile page's delivery from, after an empty copy", PageKind::Tmall,
       "{\"delivery\": {\"from\": null}} {\"delivery\": {\"areaId\": 1, \"from\": \"广东东莞\"}}",
       "广东/东莞"},
      {"a location that names its 省 and 市", PageKind::Alibaba1688,
       "<span class=\"delivery-addr\">浙江省 金华市</span>", "浙江/金华"},
      {"a location that names its 市", PageKind::Tmall, "region\" value=\"浙江金华市\"",
       "浙江/金华"},
      {"上海市 splits as before", PageKind::Alibaba1688,
       "<span class=\"delivery-addr\">上海市</span>", "上海/海市"},
      {"天猫's region of markup", PageKind::Tmall, "region\" value=\"<b>\"", "/"},
      {"天猫's setup data names the province alone", PageKind::Tmall,
       R"(TShop.Setup({"itemDO":{"title":"t","prov":"上海","quantity":2}});)", "上海/"},
      {"its 省 dropped", PageKind::Tmall, R"(TShop.Setup({"itemDO":{"prov":"浙江省"}});)", "浙江/"},
      {"a province of markup is none", PageKind::Tmall,
       R"(TShop.Setup({"itemDO":{"prov":"<b>"}});)", "/"},
      {"the region before the setup data", PageKind::Tmall,
       R"(region" value="广东深圳" TShop.Setup({"itemDO":{"prov":"上海"}});)", "广东/深圳"},
      {"a prov outside the setup data is not the seller's", PageKind::Tmall,
       R"({"itemDO":{"prov":"上海"}})", "/"},
  };
  for (const FactCase& c : cases) {
    const ProvinceAndCity place = ItemPlace(Gbk(c.page), c.kind, "");
    EXPECT_EQ(GbkToUtf8(place.province) + "/" + GbkToUtf8(place.city), c.expected) << c.description;
  }
}

}  // namespace
}  // namespace kelvrane
