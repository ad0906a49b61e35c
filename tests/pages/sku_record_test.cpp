// The item's SKUs in each form pages state them, the three SKU fields made from them, and
// SKU data that is outside input: keys that are no pairs, prices that are no prices, names
// with markup, maps too large to keep.
#include "pages/sku_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "page_fixture.h"

namespace kelvrane {
namespace {

// The page as the phases read it: GBK, every ")" turned into a double quote.
Text PhasesText(const std::string& utf8) {
  // The conversion comes first; the byte of ")" is 0x29, below the range of a GBK second byte, so
  // the replacement cannot damage a Chinese character.
  Text text = Gbk(utf8);
  std::replace(text.begin(), text.end(), ')', '"');
  return text;
}

// One page form with the three fields expected from it. The fields name a value by its pair of
// ids, such as 1627207:28320, and end each entry with ";".
struct FormCase {
  std::string form;
  PageKind kind;
  std::string page;          // UTF-8
  // Pairs in page order, or "0:0" when the page gives no pair, as with 1688 values that have names
  // but no ids.
  std::string values;        // 宝贝属性
  // Each entry is price, stock and pair, as in 75.00:2::1627207:28320; with the price written to
  // at least two decimals, so 80 becomes 80.00.
  std::string combinations;  // 销售属性组合 (item price 50.00)
  std::string aliases;       // 销售属性别名, UTF-8
};

TEST(SkuRecordTest, EachFormGivesTheThreeFields) {
  // In the first case the memo 黑色（加厚） wins over the list's 黑色, and 减1 is left out because its
  // data-value is no pair. In the mobile case each skuId finds its entry in sku2info: 401 takes
  // 146.00 and 4729, while entry '0' belongs to no SKU and is not used. In the context object SKU
  // 9 takes price, 1490, and not subPrice, 1308; SKU 8 has no entry and falls back to the item's
  // 50.00 and 1000.
  const std::vector<FormCase> cases = {
      {"淘宝 Hub.config skuMap with the <li data-value> list", PageKind::Taobao,
       "<ul data-property=\"颜色分类\"><li data-value=\"1627207:28320\" title=\"红色\">"
       "<a style=\"background:url(//img.example/r.jpg_30x30.jpg) center\"><span>红色</span>"
       "</a></li><li data-value=\"1627207:28341\"><a><span>黑色</span></a></li></ul>"
       "<dl class=\"tb-amount\"><li data-value=\"减1\"><span>减1</span></li></dl>"
       "<script>Hub.config.set('sku', {valItemInfo: {skuMap: {"
       "\";1627207:28320;\":{\"price\":\"75.00\",\"stock\":\"2\",\"skuId\":\"11\"},"
       "\";1627207:28341;\":{\"price\":\"80\",\"stock\":\"0\",\"skuId\":\"12\"}},"
       "propertyMemoMap: {\"1627207:28341\": \"黑色（加厚）\"}}});</script>",
       "1627207:28320;1627207:28341;", "75.00:2::1627207:28320;80.00:0::1627207:28341;",
       "1627207:28320:红色;1627207:28341:黑色（加厚）;"},
      {"天猫 TShop.Setup valItemInfo skuMap, stock a bare number, propertyPics", PageKind::Tmall,
       "<li data-value=\"20509:28314\"><a><span>M</span></a></li>"
       "TShop.Setup({\"valItemInfo\":{\"skuList\":[{\"names\":\"M \",\"pvs\":\"20509:28314\"}],"
       "\"skuMap\":{\";20509:28314;\":{\"price\":\"699.00\",\"priceCent\":69900,"
       "\"stock\":37}}},\"propertyPics\":{\";20509:28314;\":[\"//img.example/m.jpg\"]},"
       "\"itemDO\":{\"title\":\"杯(大号)\"}});",
       "20509:28314;", "699.00:37::20509:28314;", "20509:28314:M;"},
      {"天猫 mobile _DATA_Detail skuBase with _DATA_Mdskip sku2info", PageKind::Tmall,
       "var _DATA_Detail = {item: {title: '裙'}, skuBase: {props: [{pid: '20509', name: '尺码',"
       " values: [{vid: '28314', name: 'S'}, {vid: '28315', name: 'M'}]}], skus: ["
       "{propPath: '20509:28314', skuId: '401'}, {propPath: '20509:28315', skuId: '402'}]}};\n"
       "var _DATA_Mdskip = {skuCore: {sku2info: {'0': {price: {priceText: '1'}},"
       " '401': {price: {priceText: '146.00'}, quantity: '4729'},"
       " '402': {price: {priceText: '146'}, quantity: 9}}}, systemTime: +new Date};",
       "20509:28314;20509:28315;", "146.00:4729::20509:28314;146.00:9::20509:28315;",
       "20509:28314:S;20509:28315:M;"},
      {"the page app's context object, a SKU without a stated price or stock", PageKind::Taobao,
       "window.__ICE_APP_CONTEXT__ = {\"loaderData\":{\"home\":{\"data\":{\"res\":{"
       "\"skuBase\":{\"props\":[{\"pid\":\"1627207\",\"name\":\"颜色分类\",\"values\":["
       "{\"vid\":\"1\",\"name\":\"蓝色\\/Blue\",\"image\":\"https://img.example/b.jpg\"},"
       "{\"vid\":\"2\",\"name\":\"5=欧码36\"}]}],\"skus\":["
       "{\"propPath\":\"1627207:1\",\"skuId\":\"9\"},{\"propPath\":\"1627207:2\",\"skuId\":\"8\"}]}"
       ","
       "\"skuCore\":{\"sku2info\":{\"9\":{\"quantity\":3,\"price\":{\"priceText\":\"1490\"},"
       "\"subPrice\":{\"priceText\":\"1308\"}}}}}}}}};",
       "1627207:1;1627207:2;", "1490.00:3::1627207:1;50.00:1000::1627207:2;",
       "1627207:1:蓝色/Blue;1627207:2:5=欧码36;"},
      {"a <li data-value> list without SKU data", PageKind::Taobao,
       "<li data-value=\"20509:28314\" class=\"tb-selected\"><a><span>S</span></a></li>"
       "<li data-value=\"1627207:6594326\"><a> <span>图片色</span> </a></li>",
       "20509:28314;1627207:6594326;", "", "20509:28314:S;1627207:6594326:图片色;"},
      {"1688 iDetailData: values by name, no ids", PageKind::Alibaba1688,
       "var iDetailData = {sku: {skuProps: [{prop: '颜色', value: [{name: '红色', imageUrl: "
       "'https://cbu.example/r.jpg'}, {name: '白色'}]}], skuMap: {'红色': {canBookCount: 5,"
       " price: '3.80'}, '白色': {canBookCount: 0, discountPrice: '3.50', price: '4.00'}}}};",
       "0:0", "", ""},
      {"no SKU data at all", PageKind::Taobao, "<title>杯</title>", "0:0", "", ""},
  };
  for (const FormCase& c : cases) {
    const SkuRecord record = ReadSkuRecord(PhasesText(c.page), c.kind);
    EXPECT_EQ(PropertyValuesField(record), c.values) << c.form;
    // The stock "1000" and the item price "50.00" fill in only for a SKU that states none; a
    // stated stock of 0 stays 0.
    EXPECT_EQ(SaleCombinationsField(record, "1000", "50.00"), c.combinations) << c.form;
    EXPECT_EQ(PropertyAliasesField(record), Gbk(c.aliases)) << c.form;
  }
}

TEST(SkuRecordTest, OfferSkusKeepTheirNamesPricesAndPictures) {
  // A SKU key joins the value names with an escaped ">", so 红色&gt;M has to be split and each part
  // found among the values of skuProps. The second SKU has no price and a stock that is no number;
  // it stays, with both left unset.
  const SkuRecord record = ReadSkuRecord(
      PhasesText("window.__INIT_DATA = {skuModel: {skuProps: [{prop: '颜色', value: ["
                 "{name: '红色', imageUrl: 'https://cbu.example/r.jpg'}, {name: '白色'}]},"
                 " {prop: '尺码', value: [{name: 'M'}]}], skuInfoMap: {"
                 "'红色&gt;M': {skuId: 1, price: '3.80', canBookCount: 12},"
                 "'白色&gt;M': {skuId: 2, canBookCount: 'x'}, '蓝色&gt;M': {price: '1'}}}};"),
      PageKind::Alibaba1688);
  // The sizes are asserted before the indexing, here and for the SKUs below, so a short record
  // fails the test instead of reading past the end.
  ASSERT_EQ(record.properties.size(), 2u);
  EXPECT_EQ(record.properties[0].name, Gbk("颜色"));
  EXPECT_EQ(record.properties[0].values[0].picture, "https://cbu.example/r.jpg");
  ASSERT_EQ(record.skus.size(), 2u);  // 蓝色 is no value of the offer
  EXPECT_EQ(record.skus[0].price, "3.80");
  EXPECT_EQ(record.skus[0].stock, std::optional<Text>("12"));
  EXPECT_EQ(record.skus[1].price, "");
  // An unusable stock is absent, not zero: zero would mean sold out, while an absent one lets the
  // field writer use its fallback.
  EXPECT_EQ(record.skus[1].stock, std::nullopt);
}

TEST(SkuRecordTest, OutsideInputGivesWellFormedFields) {
  struct BadCase {
    std::string description;
    std::string map;  // the skuMap object
    std::string combinations;
  };
  // A bad key costs the SKU, a bad price or stock only that value. So ;abc; disappears, while
  // 1e999, NaN, -1 and 0.00 all become the item price 50.00. The stock that runs on into skuId is
  // no number and becomes 1000, but its price 9.00 stays. Of two equal keys the first wins, giving
  // 1.00 and not 2.00.
  const std::vector<BadCase> cases = {
      {"a key that is no pair", R"({";abc;":{"price":"1.00","stock":1},";1:2;":{"price":"2"}})",
       "2.00:1000::1:2;"},
      {"huge, NaN, negative and zero prices",
       R"({";1:1;":{"price":"1e999"},";1:2;":{"price":"NaN"},";1:3;":{"price":"-1"},)"
       R"(";1:4;":{"price":"0.00"}})",
       "50.00:1000::1:1;50.00:1000::1:2;50.00:1000::1:3;50.00:1000::1:4;"},
      {"a stock written as the old cut read it",
       R"({";1:1;":{"price":"9.00","stock":"2\",\"skuId\":\"5"}})", "9.00:1000::1:1;"},
      {"duplicated keys count once", R"({";1:1;":{"price":"1"},";1:1;":{"price":"2"}})",
       "1.00:1000::1:1;"},
      {"an object that never ends", R"({";1:1;":{"price":"1")", ""},
  };
  for (const BadCase& c : cases) {
    // The bare key in front is enough for the reader to find the map; no surrounding page is
    // needed.
    const SkuRecord record = ReadSkuRecord(PhasesText("skuMap:" + c.map), PageKind::Taobao);
    EXPECT_EQ(SaleCombinationsField(record, "1000", "50.00"), c.combinations) << c.description;
  }
}

// A page of every kind of bad SKU data (fixtures/sku_outside_input.html, a seed of the page
// rules' fuzz target too): the first form that gives a SKU is read, and what it cannot use is
// left out.
TEST(SkuRecordTest, APageOfBadSkuDataGivesBoundedFields) {
  const Text page = test::FixturePageText("sku_outside_input.html");
  const SkuRecord record = ReadSkuRecord(page, PageKind::Taobao);
  // skuBase: a path with a piece that is no pair is no SKU, "Infinity" no price, eleven digits
  // no stock, a name with a control character no name.
  EXPECT_EQ(PropertyValuesField(record), "20509:3;");
  // Both numbers are the fallbacks, since the page's own price and stock are unusable.
  EXPECT_EQ(SaleCombinationsField(record, "1000", "50.00"), "50.00:1000::20509:3;");
  EXPECT_EQ(PropertyAliasesField(record), "20509:3:M L;");
  // Checked access: an empty property list raises an exception that fails the test, where plain
  // indexing would be undefined.
  EXPECT_EQ(record.properties.at(0).name, "");
  // The page is read as each kind in turn, because the bounds on the fields have to hold whichever
  // kind a caller passes.
  for (PageKind kind : {PageKind::Tmall, PageKind::Taobao, PageKind::Alibaba1688}) {
    const SkuRecord read = ReadSkuRecord(page, kind);
    for (const Text& field : {PropertyValuesField(read), SaleCombinationsField(read, "1000", ""),
                              PropertyAliasesField(read)}) {
      // Markup, line breaks and tabs from the page must not reach a field.
      EXPECT_EQ(field.find_first_of("<>\r\n\t"), Text::npos) << field;
    }
  }
}

TEST(SkuRecordTest, NamesWithMarkupOrControlsAreNoNames) {
  const SkuRecord record = ReadSkuRecord(
      PhasesText("<li data-value=\"1:1\" title=\"黑色&quot;&gt;\"><a><span>黑色\">\n<a href=</span>"
                 "</a></li><li data-value=\"1:2\"><span>白&amp;灰</span></li>"
                 "<li data-value=\"1:3\"><span>a;b</span></li>"),
      PageKind::Taobao);
  // Losing its name does not cost a value its place: all three pairs stay.
  EXPECT_EQ(PropertyValuesField(record), "1:1;1:2;1:3;");
  // Only 白&amp;灰 is a name once its entity is decoded. The first value has markup in both its
  // title and its span, and the ";" in the third would end its entry early.
  EXPECT_EQ(PropertyAliasesField(record), Gbk("1:2:白&灰;"));
}

TEST(SkuRecordTest, AnItemKeepsAtMostItsCap) {
  std::string map = "skuMap:{";
  for (int i = 0; i < 1500; ++i) {
    // Each entry ends with a comma, the last one too, so the map is a script literal that strict
    // JSON would refuse.
    map += "\";1:" + std::to_string(i) + ";\":{\"price\":\"1.00\",\"stock\":1},";
  }
  map += "}";
  const SkuRecord record = ReadSkuRecord(map, PageKind::Taobao);
  EXPECT_EQ(record.skus.size(), kMostSkus);
  // 1500 SKUs less the 1000 kept.
  EXPECT_EQ(record.leftOut, 500u);
}

// A map of more SKUs than its reader keeps: the first ones are the item's, the rest counted.
TEST(SkuRecordTest, AHugeMapKeepsItsFirstSkus) {
  std::string map = "skuMap:{";
  // Far more entries than the cap, so the count has to cover those that the object reader itself
  // skipped as well as those cut afterwards.
  for (int i = 0; i < 20000; ++i) {
    map += "\";1:" + std::to_string(i) + ";\":{\"price\":\"1.00\",\"stock\":1},";
  }
  map += "}";
  const SkuRecord record = ReadSkuRecord(map, PageKind::Taobao);
  ASSERT_EQ(record.skus.size(), kMostSkus);
  EXPECT_EQ(record.leftOut, 19000u);
  // The first 18 characters hold the whole entry of 1:0, twelve long, and the start of the next,
  // which shows that page order is kept. The empty item price does not matter, as each SKU states
  // its own.
  EXPECT_EQ(SaleCombinationsField(record, "1000", "").substr(0, 18), "1.00:1::1:0;1.00:1");
}

TEST(SkuRecordTest, PricesAsTheCsvTakesThem) {
  // Blanks are trimmed and decimals filled up to two, so " 3.8 " becomes 3.80, but a third decimal
  // is kept and not rounded. Zero counts as no price. A point needs digits after it, and the ten
  // digits of 1234567890 are too many.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"75.00", "75.00"},   {"1490", "1490.00"},     {" 3.8 ", "3.80"},
      {"0.005", "0.005"},   {"0", std::nullopt},     {"0.00", std::nullopt},
      {"-1", std::nullopt}, {"1e999", std::nullopt}, {"NaN", std::nullopt},
      {"", std::nullopt},   {"1.", std::nullopt},    {"1234567890", std::nullopt},
  };
  for (const auto& [price, expected] : cases) {
    EXPECT_EQ(PlainPrice(price), expected) << price;
  }
}

}  // namespace
}  // namespace kelvrane
