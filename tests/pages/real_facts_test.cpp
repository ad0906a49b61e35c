// Item facts on the page forms that the marketplaces serve today: the page kind by the item
// host, prices without the old markers, the category after its own key, the locations that
// 淘宝 and 1688 pages state in the page and the 1688 title suffix. Pages are written in UTF-8
// and compared as GBK.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/codepage.h"
#include "pages/item_facts.h"
#include "settings.h"

namespace kelvrane {
namespace {

TEST(PageKindByHostTest, TheItemHostDecidesBeforeTheMarkers) {
  const Text itemHost1688 = Utf8ToGbk(settings::k1688ItemHost);
  const std::string both = "descUrl g_config.dynamicScript(";
  const std::vector<std::tuple<std::string, std::string, PageKind>> cases = {
      {"http://item.taobao.com/item.htm?id=1", both, PageKind::Taobao},
      {"https://ITEM.TAOBAO.COM:443/item.htm?id=1", both, PageKind::Taobao},
      {"http://detail.tmall.com/item.htm?id=1", "g_config.dynamicScript(", PageKind::Tmall},
      {"http://chaoshi.detail.tmall.com/item.htm?id=1", "", PageKind::Tmall},
      {"http://xdetail.tmall.com/item.htm?id=1", both, PageKind::Tmall},  // markers decide
      {"http://detail.1688.com/offer/1.html", both, PageKind::Alibaba1688},
      {"http://item.taobao.com.evil.test/?id=1", both, PageKind::Tmall},
      {"http://127.0.0.1:8080/item.htm?id=1", "g_config.dynamicScript(", PageKind::Taobao},
      {"", "", PageKind::Alibaba1688},
  };
  for (const auto& [address, page, kind] : cases) {
    EXPECT_EQ(PageKindOf(address, page, itemHost1688), kind) << address;
  }
}

TEST(RealPriceTest, FirstNumberAfterAMarkerWhenTheCutGivesNone) {
  const std::vector<std::tuple<std::string, PageKind, std::string>> cases = {
      {"<span class=\"tm-price\">469.00</span>", PageKind::Tmall, "469.00"},
      {"<span class=\"tm-price\">5499.00-6799.00</span>", PageKind::Tmall, "5499.00"},
      {"<span class=\"tm-price\">&yen;268.00 - 368.00</span>", PageKind::Tmall, "268.00"},
      {"<em class=\"tb-rmb-num\">75.00</em>", PageKind::Taobao, "75.00"},
      {"<od-text i18n=\"price\">价格</od-text><span class=\"price\"> ￥ 12.5</span>",
       PageKind::Alibaba1688, "12.5"},
      {"<span class=\"price\">12.50 - 18.00</span>", PageKind::Alibaba1688, "12.50"},
      {"<span class=\"tm-price\">面议</span>", PageKind::Tmall, ""},
      {"<b class=\"price\">x</b>", PageKind::Alibaba1688, ""},  // a word is no price
  };
  for (const auto& [page, kind, price] : cases) {
    EXPECT_EQ(ItemPrice(Gbk(page), kind), Gbk(price)) << page;
  }
}

TEST(RealCategoryTest, CutAfterTheCategoryKey) {
  const std::string page = "a.js?h=9f5fab&x exparams=\"category=item%5f50012654&userid=\"";
  for (PageKind kind : {PageKind::Tmall, PageKind::Taobao}) {
    EXPECT_EQ(ItemCategoryAndShop(page, kind).category, "50012654");
  }
  // Without the key the first "5f" decides, as before.
  EXPECT_EQ(ItemCategoryAndShop("cat=5f1623&", PageKind::Taobao).category, "1623");
}

TEST(RealLocationTest, StatedInThePageWhenTheMarkersGiveNone) {
  EXPECT_EQ(
      ItemLocation(Gbk("<span class=\"location\">山东 济宁</span>"), PageKind::Alibaba1688, ""),
      Gbk("山东济宁"));
  EXPECT_EQ(ItemLocation(Gbk("<span class=\"delivery-addr\">浙江杭州</span><span "
                             "class=\"location\">山东济宁</span>"),
                         PageKind::Alibaba1688, ""),
            Gbk("浙江杭州"));
  EXPECT_EQ(ItemLocation(Gbk("<span id=\"J-From\">浙江金华</span>"), PageKind::Taobao, ""),
            Gbk("浙江金华"));
}

TEST(RealTitleTest, AlibabaSuffixGoes) {
  const Text suffix = Gbk("-tmall.com天猫");
  EXPECT_EQ(ItemTitle(Gbk("<title>不锈钢保温杯 - 阿里巴巴</title>"), suffix), Gbk("不锈钢保温杯"));
  EXPECT_EQ(ItemTitle(Gbk("<title>保温杯-阿里巴巴</title>"), suffix), Gbk("保温杯"));
}

}  // namespace
}  // namespace kelvrane
