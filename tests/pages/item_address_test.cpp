// What a typed, pasted or listed text names: every form of an address the marketplaces' apps,
// chats and sheets hand out, and the texts that name nothing.
#include "pages/item_address.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/codepage.h"

namespace kelvrane::test {
namespace {

constexpr const char* kNoBlock = "";

struct FormCase {
  std::string text;  // UTF-8
  AddressKind kind;
  std::string address;
  std::string block;  // the block's name; empty for other sites
  std::optional<std::string> id;
};

const AddressSettings kSettings{.itemHost1688 = "detail.1688.com"};

void ExpectForms(const std::vector<FormCase>& cases, const AddressSettings& settings) {
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.text);
    const ItemAddress item = ReadItemAddress(Utf8ToGbk(c.text), settings);
    EXPECT_EQ(item.kind, c.kind);
    EXPECT_EQ(GbkToUtf8(item.address), c.address);
    EXPECT_EQ(item.marketplace == nullptr ? "" : std::string(item.marketplace->name), c.block);
    EXPECT_EQ(item.itemId, c.id);
    EXPECT_EQ(item.problem.empty(), c.kind != AddressKind::NotAnAddress);
  }
}

TEST(ItemAddressTest, ItemPagesOfEveryFormBecomeTheDesktopPage) {
  const AddressKind page = AddressKind::ItemPage;
  ExpectForms(
      {
          // The desktop pages keep their scheme and lose everything but the id.
          {"item.taobao.com/item.htm?id=605", page, "http://item.taobao.com/item.htm?id=605",
           "taobao", "605"},
          {"https://item.taobao.com/item.htm?spm=a1z10.1&id=605&ns=1&abbucket=3#detail", page,
           "https://item.taobao.com/item.htm?id=605", "taobao", "605"},
          {"https://item.taobao.com/item.htm?skuId=77&id=88", page,
           "https://item.taobao.com/item.htm?id=88", "taobao", "88"},
          {"HTTPS://ITEM.TAOBAO.COM/item.htm?id=9", page, "HTTPS://item.taobao.com/item.htm?id=9",
           "taobao", "9"},
          {"https://detail.tmall.com/item.htm?id=7&scm=1007.1", page,
           "https://detail.tmall.com/item.htm?id=7", "tmall", "7"},
          {"https://detail.tmall.com/item_o.htm?id=7", page,
           "https://detail.tmall.com/item.htm?id=7", "tmall", "7"},
          {"https://detail.1688.com/offer/620123456.html?spm=a26", page,
           "https://detail.1688.com/offer/620123456.html", "alibaba1688", "620123456"},
          // Mobile, international and other item pages are read as the desktop page.
          {"https://h5.m.taobao.com/awp/core/detail.htm?id=11&ft=t", page,
           "https://item.taobao.com/item.htm?id=11", "taobao", "11"},
          {"https://a.m.taobao.com/i12.htm?sourceType=item", page,
           "https://item.taobao.com/item.htm?id=12", "taobao", "12"},
          {"https://m.intl.taobao.com/detail/detail.html?id=13", page,
           "https://item.taobao.com/item.htm?id=13", "taobao", "13"},
          {"https://world.taobao.com/item/14.htm?spm=x", page,
           "https://item.taobao.com/item.htm?id=14", "taobao", "14"},
          {"https://detail.m.tmall.com/item.htm?id=21", page,
           "https://detail.tmall.com/item.htm?id=21", "tmall", "21"},
          {"https://detail.tmall.hk/hk/item.htm?id=22", page,
           "https://detail.tmall.com/item.htm?id=22", "tmall", "22"},
          {"https://chaoshi.detail.tmall.com/item.htm?id=23", page,
           "https://detail.tmall.com/item.htm?id=23", "tmall", "23"},
          {"https://m.1688.com/offer/31.html?x=1", page, "https://detail.1688.com/offer/31.html",
           "alibaba1688", "31"},
          {"https://detail.m.1688.com/page/index.html?offerId=32&spm=a", page,
           "https://detail.1688.com/offer/32.html", "alibaba1688", "32"},
          // A 1688 page on the item host without an offer id is harvested as it is.
          {"http://detail.1688.com/offer/62a.html", page, "http://detail.1688.com/offer/62a.html",
           "alibaba1688", std::nullopt},
      },
      kSettings);
}

TEST(ItemAddressTest, TextAroundTheAddressIsCleanedAway) {
  const AddressKind page = AddressKind::ItemPage;
  ExpectForms(
      {
          {"  item.taobao.com/item.htm?id=605 ", page, "http://item.taobao.com/item.htm?id=605",
           "taobao", "605"},
          {"\t item.taobao.com/item.htm?id=605\r\n", page, "http://item.taobao.com/item.htm?id=605",
           "taobao", "605"},
          {"\u3000https://item.taobao.com/item.htm?id=605\u3000", page,
           "https://item.taobao.com/item.htm?id=605", "taobao", "605"},
          // Full-width ASCII after a Chinese input method.
          {"https://item.taobao.com/item.htm？id＝605", page,
           "https://item.taobao.com/item.htm?id=605", "taobao", "605"},
          {"ｈｔｔｐｓ：／／detail．tmall．com/item.htm?id=8", page,
           "https://detail.tmall.com/item.htm?id=8", "tmall", "8"},
          // An address inside a chat line.
          {"看看这个 https://detail.tmall.com/item.htm?id=8&spm=1 很好", page,
           "https://detail.tmall.com/item.htm?id=8", "tmall", "8"},
          {"链接：https://item.taobao.com/item.htm?id=5「宝贝」", page,
           "https://item.taobao.com/item.htm?id=5", "taobao", "5"},
      },
      kSettings);
}

TEST(ItemAddressTest, ShareTextsAndShortLinks) {
  const AddressKind link = AddressKind::ShortLink;
  ExpectForms(
      {
          {"【淘宝】https://m.tb.cn/h.5abc?tk=xyz CZ321 「宝贝标题」点击链接直接打开", link,
           "https://m.tb.cn/h.5abc?tk=xyz", "taobao", std::nullopt},
          {"【天猫】https://e.tb.cn/h.6def?tk=uvw MF8 「宝贝」点击链接直接打开", link,
           "https://e.tb.cn/h.6def?tk=uvw", "taobao", std::nullopt},
          {"我在阿里巴巴发现了一个好货，快来查看：https://qr.1688.com/s/AbC12", link,
           "https://qr.1688.com/s/AbC12", "alibaba1688", std::nullopt},
          {"m.tb.cn/h.5abc", link, "http://m.tb.cn/h.5abc", "taobao", std::nullopt},
      },
      kSettings);
}

TEST(ItemAddressTest, PicturesAndOtherSitesKeepTheirAddress) {
  const AddressKind page = AddressKind::ItemPage;
  const AddressKind picture = AddressKind::SinglePicture;
  ExpectForms(
      {
          {"img.alicdn.com/a.jpg", picture, "http://img.alicdn.com/a.jpg", kNoBlock, std::nullopt},
          {"https://img.alicdn.com/a.jpg_.webp", picture, "https://img.alicdn.com/a.jpg_.webp",
           kNoBlock, std::nullopt},
          {"http://a.b/c.gif", picture, "http://a.b/c.gif", kNoBlock, std::nullopt},
          {"http://a.b/c.png", picture, "http://a.b/c.png", kNoBlock, std::nullopt},
          // Letter case counts for the endings.
          {"http://a.b/c.JPG", page, "http://a.b/c.JPG", kNoBlock, std::nullopt},
          {"http://a.b/c.jpeg", page, "http://a.b/c.jpeg", kNoBlock, std::nullopt},
          // Other sites: the box's "http://" rule, and the id as the job folder takes it.
          {"a.b/c.htm?id=1", page, "http://a.b/c.htm?id=1", kNoBlock, "1"},
          {"x.cn/?u=http://y.cn", page, "http://x.cn/?u=y.cn", kNoBlock, std::nullopt},
          {"http://https://a.b", page, "https://a.b", kNoBlock, std::nullopt},
          {"http://a.b/item.htm?spm=a1&id=123&ns=1", page, "http://a.b/item.htm?spm=a1&id=123&ns=1",
           kNoBlock, "123"},
          {"http://a.b/item.htm?skuid=77&id=88", page, "http://a.b/item.htm?skuid=77&id=88",
           kNoBlock, "77"},
          {"http://a.b/item.htm?id=", page, "http://a.b/item.htm?id=", kNoBlock, ""},
          {"http://a.b/item.htm?id=id=5", page, "http://a.b/item.htm?id=id=5", kNoBlock, ""},
          {"http://m.test/x/offer/5/offer/6.html", page, "http://m.test/x/offer/5/offer/6.html",
           kNoBlock, "6"},
          {"http://a.b/go?to=/offer/62.html", page, "http://a.b/go?to=/offer/62.html", kNoBlock,
           std::nullopt},
          {"http://127.0.0.1:8080/c/item.htm?id=5", page, "http://127.0.0.1:8080/c/item.htm?id=5",
           kNoBlock, "5"},
          // Shops and searches of the marketplaces are other pages, not their item hosts.
          {"https://shop1.taobao.com/", page, "https://shop1.taobao.com/", kNoBlock, std::nullopt},
      },
      kSettings);
}

TEST(ItemAddressTest, TextsThatNameNoItemAreRefused) {
  const AddressKind none = AddressKind::NotAnAddress;
  const std::vector<FormCase> cases = {
      {"", none, "", kNoBlock, std::nullopt},
      {"   ", none, "", kNoBlock, std::nullopt},
      {"请粘贴淘宝、天猫、阿里巴巴宝贝详情页的网址", none, "", kNoBlock, std::nullopt},
      {"abc", none, "", kNoBlock, std::nullopt},
      {"宝贝.标题", none, "", kNoBlock, std::nullopt},
      {"a.test/x y", none, "", kNoBlock, std::nullopt},
      {"http://", none, "", kNoBlock, std::nullopt},
      // A 淘宝 or 天猫 page that names no item.
      {"https://item.taobao.com/item.htm?spm=a1", none, "", "taobao", std::nullopt},
      {"https://item.taobao.com/item.htm?id=abc", none, "", "taobao", std::nullopt},
      {"https://detail.tmall.com/", none, "", "tmall", std::nullopt},
      {"https://a.m.taobao.com/ix.htm", none, "", "taobao", std::nullopt},
  };
  ExpectForms(cases, kSettings);
  EXPECT_EQ(GbkToUtf8(ReadItemAddress("", kSettings).problem), "宝贝链接还未输入！");
  EXPECT_EQ(GbkToUtf8(ReadItemAddress(Utf8ToGbk("宝贝.标题"), kSettings).problem),
            "没有找到网址，请粘贴淘宝、天猫或1688宝贝详情页的网址");
  EXPECT_EQ(GbkToUtf8(ReadItemAddress("https://detail.tmall.com/", kSettings).problem),
            "这个网址没有指向宝贝页面，请打开宝贝详情页后复制它的网址");
}

TEST(ItemAddressTest, HostSettingsDecideTheHostsOfTheBuild) {
  const Text shortLinks[] = {"127.0.0.1:9"};
  const AddressSettings settings{.itemHost1688 = "127.0.0.1:8", .shortLinkHosts = shortLinks};
  ExpectForms(
      {
          {"http://127.0.0.1:8/offer/5.html?spm=1", AddressKind::ItemPage,
           "http://127.0.0.1:8/offer/5.html", "alibaba1688", "5"},
          {"https://m.1688.com/offer/6.html", AddressKind::ItemPage,
           "https://127.0.0.1:8/offer/6.html", "alibaba1688", "6"},
          {"http://127.0.0.1:9/h.x", AddressKind::ShortLink, "http://127.0.0.1:9/h.x", kNoBlock,
           std::nullopt},
          // The build's own item host is no longer the 1688 item host.
          {"http://detail.1688.com/offer/7.html", AddressKind::ItemPage,
           "http://detail.1688.com/offer/7.html", kNoBlock, "7"},
      },
      settings);
  ExpectForms({{"https://m.1688.com/offer/6.html", AddressKind::ItemPage,
                "https://m.1688.com/offer/6.html", "alibaba1688", "6"}},
              AddressSettings{});
}

TEST(ItemAddressTest, AnAddressIsReadTheSameWhenReadAgain) {
  for (const char* text :
       {"https://h5.m.taobao.com/awp/core/detail.htm?id=11", "item.taobao.com/item.htm?id=605",
        "x.cn/?u=http://y.cn", "【淘宝】https://m.tb.cn/h.5abc?tk=xyz CZ321",
        "https://m.1688.com/offer/31.html"}) {
    const ItemAddress once = ReadItemAddress(Utf8ToGbk(text), kSettings);
    const ItemAddress twice = ReadItemAddress(once.address, kSettings);
    EXPECT_EQ(twice.address, once.address) << text;
    EXPECT_EQ(twice.kind, once.kind) << text;
  }
}

TEST(ItemAddressTest, SeveralAddressesInOneText) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"https://item.taobao.com/item.htm?id=1\nhttps://detail.tmall.com/item.htm?id=2\r\n"
       "m.1688.com/offer/3.html",
       {"https://item.taobao.com/item.htm?id=1", "https://detail.tmall.com/item.htm?id=2",
        "http://detail.1688.com/offer/3.html"}},
      {"a.b/1.jpg a.b/2.jpg", {"http://a.b/1.jpg", "http://a.b/2.jpg"}},
      {"【淘宝】https://m.tb.cn/h.5abc?tk=xyz CZ321 「宝贝标题」点击链接直接打开",
       {"https://m.tb.cn/h.5abc?tk=xyz"}},
      {"宝贝 标题", {}},
  };
  for (const auto& [text, expected] : cases) {
    std::vector<std::string> found;
    for (const Text& address : AddressesIn(Utf8ToGbk(text), kSettings)) {
      found.push_back(GbkToUtf8(address));
    }
    EXPECT_EQ(found, expected) << text;
  }
}

TEST(ItemAddressTest, ShortLinkPageNamesItsTarget) {
  EXPECT_EQ(ShortLinkTarget("<script>var url = 'https://a.m.taobao.com/i5.htm?x=1';</script>"),
            "https://a.m.taobao.com/i5.htm?x=1");
  EXPECT_EQ(ShortLinkTarget("var url='http://127.0.0.1/c/item.htm?id=5'"),
            "http://127.0.0.1/c/item.htm?id=5");
  EXPECT_EQ(ShortLinkTarget("<html>no script</html>"), "");
  EXPECT_EQ(ShortLinkTarget("var url = ''"), "");
  EXPECT_EQ(ShortLinkTarget("var url = 'never closed"), "");
}

TEST(ItemAddressTest, HostDecidesTheBlock) {
  EXPECT_EQ(MarketplaceOfAddress("https://detail.tmall.com/item.htm?id=1", ""),
            &MarketplaceOf(PageKind::Tmall));
  EXPECT_EQ(MarketplaceOfAddress("https://x.detail.tmall.com/item.htm", ""),
            &MarketplaceOf(PageKind::Tmall));
  EXPECT_EQ(MarketplaceOfAddress("https://h5.m.taobao.com/awp/core/detail.htm?id=1", ""),
            &MarketplaceOf(PageKind::Taobao));
  EXPECT_EQ(MarketplaceOfAddress("http://detail.1688.com/offer/1.html", "detail.1688.com"),
            &MarketplaceOf(PageKind::Alibaba1688));
  EXPECT_EQ(MarketplaceOfAddress("http://detail.1688.com/offer/1.html", ""), nullptr);
  EXPECT_EQ(MarketplaceOfAddress("http://item.taobao.com.evil.test/item.htm?id=1", ""), nullptr);
  EXPECT_EQ(MarketplaceOfAddress("http://evildetail.tmall.com/item.htm?id=1", ""), nullptr);
}

}  // namespace
}  // namespace kelvrane::test
